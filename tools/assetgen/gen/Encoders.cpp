// WAV, Ogg Vorbis and MP3 writers, all to memory, all deterministic (fixed
// Ogg serial numbers, no dates in any header).

#include "Assets.hpp"
#include "Synth.hpp"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace wf::gen
{
// Each end is shaped with half a raised cosine, so the gain starts at exactly 0 on the outermost
// sample: a fade of 4 samples uses 0, 0.146, 0.5 and 0.854. Both lengths are capped at the sound's
// length, and where the fades overlap the two gains multiply. A length of 0 skips its loop, so
// nothing is divided by zero.
void fadeEnds(std::vector<float>& s, float fadeInSeconds, float fadeOutSeconds)
{
    const std::size_t in  = std::min(samplesFor(fadeInSeconds), s.size());
    const std::size_t out = std::min(samplesFor(fadeOutSeconds), s.size());
    for (std::size_t i = 0; i < in; ++i)
        s[i] *= 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / static_cast<float>(in));
    for (std::size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(3.14159265f * static_cast<float>(i) / static_cast<float>(out));
}

// Finds the largest absolute sample and scales everything by one factor, so a maximum of 0.25 with
// a peak of 0.9 gives a gain of 3.6.
void normalise(std::vector<float>& s, float peak)
{
    float m = 0.f;
    for (float v : s)
        m = std::max(m, std::abs(v));
    // Silent or empty input has no level to scale from, and dividing by it would fill the buffer
    // with NaN.
    if (m <= 0.f)
        return;
    for (float& v : s)
        v *= peak / m;
}

void finishSound(std::vector<float>& s, float fadeIn, float fadeOut, float peak)
{
    // Remove any offset first so the faded ends really reach zero.
    double mean = 0.0;
    // Summed in double so that rounding does not build up over a long sound.
    for (float v : s)
        mean += v;
    // The lower bound of 1 keeps an empty vector from dividing zero by zero.
    mean /= static_cast<double>(std::max<std::size_t>(s.size(), 1));
    for (float& v : s)
        v -= static_cast<float>(mean);
    fadeEnds(s, fadeIn, fadeOut);
    // Has to come last, since removing the offset and fading both change the peak. Scaling leaves
    // the zeroed ends at zero.
    normalise(s, peak);
}

namespace
{
// Low byte first, as RIFF wants whatever the host's byte order: 0x1234 is stored as 34 12. put32
// builds on this by writing its low half first.
void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Copies exactly four characters and no terminator, so the tag must be at least that long; "fmt "
// needs its trailing space.
void putTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::int16_t toPcm16(float v)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
}
} // namespace

Bytes encodeWav(const std::vector<float>& mono)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(mono.size() * 2);
    Bytes               b;
    b.reserve(44 + dataBytes);
    putTag(b, "RIFF");
    // This size counts what follows the field: 4 bytes for WAVE, 24 for the fmt chunk and 8 for
    // the data header, then the samples. 100 samples give 200 data bytes, 236 here and a file of
    // 244 bytes.
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, 1); // mono
    put32(b, static_cast<std::uint32_t>(sampleRate));
    // Bytes per second, then bytes per sample frame and bits per sample. All three follow from
    // 16-bit mono and must change together if the format does.
    put32(b, static_cast<std::uint32_t>(sampleRate) * 2);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (float v : mono)
        put16(b, static_cast<std::uint16_t>(toPcm16(v)));
    return b;
}

// Returns an empty buffer if the encoder rejects the settings. The caller supplies the stream
// serial number, which keeps repeated runs identical. Empty input still goes through the loop once
// to end the stream properly.
Bytes encodeOgg(const std::vector<float>& mono, int serial)
{
    Bytes            out;
    vorbis_info      vi;
    vorbis_comment   vc;
    vorbis_dsp_state vd;
    vorbis_block     vb;
    ogg_stream_state os;
    ogg_page         og;
    ogg_packet       op;

    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, sampleRate, 0.6f) != 0)
    {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment_init(&vc);
    // The order matters: the analysis state is built on vi, and the block on the analysis state.
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&os, serial);

    auto writePage = [&](const ogg_page& page)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces out even a part-filled page, so the audio packets start on a fresh page as
    // the Vorbis mapping requires.
    while (ogg_stream_flush(&os, &og) != 0)
        writePage(og);

    bool              eos   = false;
    std::size_t       pos   = 0;
    const std::size_t chunk = 1024;
    // Runs until the page marked as end of stream has been written, not merely until the input is
    // used up, because the encoder still holds samples at that point.
    while (!eos)
    {
        const std::size_t n = std::min(chunk, mono.size() - pos);
        // Submitting zero samples tells the library that the input has ended; it then releases its
        // last blocks and marks the final packet.
        if (n == 0)
            vorbis_analysis_wrote(&vd, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], mono.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0)
            {
                ogg_stream_packetin(&os, &op);
                // Unlike the flush used for the headers, this gives a page only once enough data
                // has gathered or the stream ends, which keeps page overhead low.
                while (!eos && ogg_stream_pageout(&os, &og) != 0)
                {
                    writePage(og);
                    if (ogg_page_eos(&og) != 0)
                        eos = true;
                }
            }
        }
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

namespace
{
// CRC-16 as the LAME tag uses it (polynomial 0x8005, reflected, start 0).
std::uint16_t crc16(const std::uint8_t* data, std::size_t n)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Reflected form: the byte enters at the low end and bits leave to the right, so the
        // polynomial appears bit-reversed as 0xA001.
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Adds `extra` samples to the encoder delay and padding recorded in the
// LAME tag frame, so a gapless decoder also drops the context we encoded
// round the loop. Checks the tag's own CRC first: if the layout is not the
// one expected, nothing is changed and false is returned.
bool extendGaplessTrim(std::uint8_t* frame, std::size_t size, int extraDelay, int extraPadding)
{
    std::size_t xing = 0;
    for (; xing + 4 <= size; ++xing)
        if (std::memcmp(frame + xing, "Info", 4) == 0 || std::memcmp(frame + xing, "Xing", 4) == 0)
            break;
    const std::size_t lame = xing + 120; // tag, flags, frames, bytes, TOC, quality
    // The first test also catches a search that ran off the end. The size tests stand before
    // memcmp so that it never reads past the frame, and the 36 bytes reach to the end of the CRC.
    if (xing + 4 > size || lame + 36 > size || std::memcmp(frame + lame, "LAME", 4) != 0)
        return false;
    const std::size_t   crcAt  = lame + 34;
    const std::uint16_t stored = static_cast<std::uint16_t>((frame[crcAt] << 8) | frame[crcAt + 1]);
    if (crc16(frame, crcAt) != stored)
        return false;

    // Two 12-bit numbers share three bytes. A delay of 576 and a padding of 600, each raised by
    // 1152, become 0x6C0 and 0x6D8, stored as 6C 06 D8.
    std::uint8_t* dp      = frame + lame + 21;
    int           delay   = (dp[0] << 4) | (dp[1] >> 4);
    int           padding = ((dp[1] & 0x0f) << 8) | dp[2];
    delay += extraDelay;
    padding += extraPadding;
    // Larger values would spill out of their 12 bits. Nothing has been written yet, so the frame
    // is still intact on this return.
    if (delay > 4095 || padding > 4095)
        return false;
    dp[0] = static_cast<std::uint8_t>(delay >> 4);
    dp[1] = static_cast<std::uint8_t>(((delay & 0x0f) << 4) | (padding >> 8));
    dp[2] = static_cast<std::uint8_t>(padding & 0xff);

    // The edited bytes lie inside the range the CRC covers, so it is computed again and stored
    // high byte first, as it was read.
    const std::uint16_t crc = crc16(frame, crcAt);
    frame[crcAt]            = static_cast<std::uint8_t>(crc >> 8);
    frame[crcAt + 1]        = static_cast<std::uint8_t>(crc & 0xff);
    return true;
}
} // namespace

Bytes encodeMp3Loop(const std::vector<float>& stereo)
{
    // Encode the loop with one frame of its own end before it and of its
    // start after it: the codec then sees the signal continue across the
    // seam, and the tag tells the decoder to drop both extra frames.
    const std::size_t frames  = stereo.size() / 2;
    const std::size_t context = 1152;
    // A shorter loop cannot supply a whole frame of context from either end.
    if (frames < context)
        return {};
    std::vector<float> input;
    input.reserve((frames + 2 * context) * 2);
    // Offsets count floats, two per stereo frame. A loop of 10000 frames becomes 12304: 1152 from
    // the end, the loop itself, then 1152 from the start.
    input.insert(input.end(), stereo.end() - static_cast<std::ptrdiff_t>(context * 2), stereo.end());
    input.insert(input.end(), stereo.begin(), stereo.end());
    input.insert(input.end(), stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(context * 2));

    lame_t gf = lame_init();
    if (!gf)
        return {};
    lame_set_in_samplerate(gf, sampleRate);
    lame_set_out_samplerate(gf, sampleRate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_brate(gf, 160);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0)
    {
        lame_close(gf);
        return {};
    }

    Bytes                      out;
    // LAME's worst case for one call is 1.25 times the samples plus 7200 bytes, here 17440; the
    // buffer holds twice that.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * 8192 + 7200) * 2);
    const std::size_t          step = 8192;
    for (std::size_t pos = 0; pos < input.size() / 2; pos += step)
    {
        const int n       = static_cast<int>(std::min(step, input.size() / 2 - pos));
        const int written = lame_encode_buffer_interleaved_ieee_float(gf, input.data() + pos * 2, n, buffer.data(),
                                                                      static_cast<int>(buffer.size()));
        if (written < 0)
        {
            lame_close(gf);
            return {};
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    // Drains the frames LAME still holds. It must precede the tag request, since the tag describes
    // the finished stream.
    const int flushed = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (flushed < 0)
    {
        lame_close(gf);
        return {};
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);

    // The first frame was reserved for the tag; fill it in now.
    const std::size_t tagSize = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
    // The tag is already copied into buffer, so the encoder can be closed before the checks below
    // and no return path leaks it.
    lame_close(gf);
    if (tagSize == 0 || tagSize > out.size())
        return {};
    if (!extendGaplessTrim(buffer.data(), tagSize, static_cast<int>(context), static_cast<int>(context)))
    {
        std::fprintf(stderr, "unexpected LAME tag layout\n");
        return {};
    }
    // Overwrites in place without moving the audio; the size check above keeps the copy inside
    // out.
    std::memcpy(out.data(), buffer.data(), tagSize);
    return out;
}
} // namespace wf::gen
