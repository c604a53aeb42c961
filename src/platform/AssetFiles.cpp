/*
 * Judges from its structure whether an image, sound, music or font file is whole before a decoder
 * gets it. checkAssetFile reads the file into memory, findAssetDefect picks the routine for the
 * kind, and that routine steps through chunks, pages, frames or table records, holding the
 * declared lengths against the bytes present. A null result means no defect was found; otherwise
 * the result is a string literal giving the reason, which goes to sf::err(). Sound and pixels are
 * not decoded and checksums are not compared, so a loader can still refuse a file that passes.
 */
#include "platform/AssetFiles.hpp"

#include <SFML/System/Err.hpp>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace wf
{
namespace
{
// A read-only cursor over the file's bytes; every read is bounds-checked so
// that a lying length field cannot take us past the end.
struct Bytes
{
    const unsigned char* data;
    std::size_t          size;

    // Comparing with size - offset instead of adding offset and count avoids wraparound, and the
    // first test keeps that subtraction from going below zero. With size 10, has(8, 2) holds and
    // has(8, 3) does not.
    [[nodiscard]] bool has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
    [[nodiscard]] bool tagAt(std::size_t offset, const char* tag) const
    {
        const std::size_t length = std::strlen(tag);
        return has(offset, length) && std::memcmp(data + offset, tag, length) == 0;
    }
    // Like the other integer readers here, this does no bounds check of its own: the caller must
    // first establish with has that the bytes exist.
    [[nodiscard]] std::uint32_t be32(std::size_t o) const
    {
        return (std::uint32_t{data[o]} << 24) | (std::uint32_t{data[o + 1]} << 16) | (std::uint32_t{data[o + 2]} << 8) |
               std::uint32_t{data[o + 3]};
    }
    [[nodiscard]] std::uint16_t be16(std::size_t o) const { return static_cast<std::uint16_t>((data[o] << 8) | data[o + 1]); }
    [[nodiscard]] std::uint32_t le32(std::size_t o) const
    {
        return std::uint32_t{data[o]} | (std::uint32_t{data[o + 1]} << 8) | (std::uint32_t{data[o + 2]} << 16) |
               (std::uint32_t{data[o + 3]} << 24);
    }
    [[nodiscard]] std::uint16_t le16(std::size_t o) const { return static_cast<std::uint16_t>(data[o] | (data[o + 1] << 8)); }
};

const char* findPngDefect(const Bytes& b)
{
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!b.has(0, 8) || std::memcmp(b.data, signature, 8) != 0)
        return "not a PNG image (no PNG signature)";

    std::size_t offset  = 8;
    bool        first   = true;
    bool        hasData = false;
    while (true)
    {
        if (!b.has(offset, 8))
            return "PNG image is truncated (chunk header past the end of the file)";
        const std::uint32_t length = b.be32(offset);
        // The length counts the payload alone; the extra 4 bytes are the checksum that follows it.
        if (!b.has(offset + 8, std::size_t{length} + 4))
            return "PNG image is truncated (chunk runs past the end of the file)";

        const bool isHeader = b.tagAt(offset + 4, "IHDR");
        // PNG requires IHDR first, with a payload of exactly 13 bytes. Later chunks skip this test
        // because first is cleared below.
        if (first && (!isHeader || length != 13))
            return "PNG image does not start with its header chunk";
        first = false;
        hasData |= b.tagAt(offset + 4, "IDAT");

        const bool isEnd = b.tagAt(offset + 4, "IEND");
        // A chunk takes 12 bytes besides its payload: length, type and checksum, 4 each. The
        // 13-byte header chunk at offset 8 thus ends at 33. The offset moves even for IEND, so
        // that after the loop it can be compared with the file size.
        offset += 12 + std::size_t{length};
        if (isEnd)
            break;
    }
    if (!hasData)
        return "PNG image has no pixel data";
    if (offset != b.size)
        return "PNG image has bytes after its end chunk";
    return nullptr;
}

const char* findWavDefect(const Bytes& b)
{
    // The overall size stored at offset 4 is not consulted; the chunks are measured against the
    // real file length instead.
    if (!b.tagAt(0, "RIFF") || !b.tagAt(8, "WAVE"))
        return "not a WAV file (no RIFF/WAVE header)";

    bool        hasFormat  = false;
    std::size_t blockAlign = 0;
    std::size_t offset     = 12;
    while (b.has(offset, 8))
    {
        const std::uint32_t length = b.le32(offset + 4);
        const std::size_t   body   = offset + 8;
        if (b.tagAt(offset, "fmt "))
        {
            // The basic format fields fill 16 bytes; longer format chunks are accepted and their
            // extra bytes skipped below.
            if (length < 16 || !b.has(body, 16))
                return "WAV file has a broken format chunk";
            hasFormat  = true;
            blockAlign = b.le16(body + 12);
            // These are the channel count and the bytes per sample frame. Zero in either leaves no
            // meaningful frame to play.
            if (b.le16(body + 2) == 0 || blockAlign == 0)
                return "WAV file has a broken format chunk";
        }
        else if (b.tagAt(offset, "data"))
        {
            if (!hasFormat)
                return "WAV file has its samples before its format chunk";
            if (length == 0)
                return "WAV file has no samples";
            if (!b.has(body, length))
                return "WAV file is truncated (fewer samples than its header says)";
            // With 16-bit stereo a frame is 4 bytes, so 3 bytes of data hold nothing playable. A
            // partial frame after whole ones is accepted.
            if (length < blockAlign)
                return "WAV file has no whole sample frame";
            // The first data chunk settles the matter, and whatever follows it is not examined.
            return nullptr;
        }
        // RIFF chunks are padded to an even length without counting the pad byte: a length of 5
        // occupies 6 bytes after the 8-byte chunk header.
        if (!b.has(body, std::size_t{length} + (length & 1u)))
            return "WAV file is truncated (chunk runs past the end of the file)";
        offset = body + length + (length & 1u);
    }
    // Reached when fewer than 8 bytes remain, too few for another chunk header, and no data chunk
    // has turned up.
    return hasFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
}

const char* findOggDefect(const Bytes& b)
{
    if (!b.tagAt(0, "OggS"))
        return "not an Ogg file (no Ogg page at the start)";

    std::size_t offset = 0;
    std::size_t pages  = 0;
    bool        ended  = false;
    while (offset < b.size)
    {
        // Tested at the top of the next round, so a page marked last must end exactly at the end
        // of the file. A second stream chained behind the first is refused as well.
        if (ended)
            return "Ogg file has bytes after its last page";
        // 27 bytes is the fixed part of a page header; its last byte says how many segment sizes
        // follow.
        if (!b.tagAt(offset, "OggS") || !b.has(offset, 27))
            return "Ogg file is truncated or corrupt (broken page header)";
        const unsigned char headerType   = b.data[offset + 5];
        const std::size_t   segmentCount = b.data[offset + 26];
        if (!b.has(offset + 27, segmentCount))
            return "Ogg file is truncated (page header past the end of the file)";
        // The body length is not stored directly but is the sum of the one-byte segment sizes:
        // 255, 255 and 10 make 520 bytes.
        std::size_t bodySize = 0;
        for (std::size_t i = 0; i < segmentCount; ++i)
            bodySize += b.data[offset + 27 + i];
        if (!b.has(offset + 27 + segmentCount, bodySize))
            return "Ogg file is truncated (page runs past the end of the file)";
        // Flag 0x02 marks the first page of a stream and 0x04, read next, the last.
        if (pages == 0 && (headerType & 0x02u) == 0)
            return "Ogg file does not begin a stream";
        ended = (headerType & 0x04u) != 0;
        offset += 27 + segmentCount + bodySize;
        ++pages;
    }
    // An encoder marks the final page; a file cut on a page boundary lacks it.
    if (!ended)
        return "Ogg file is truncated (its last page does not end the stream)";
    // In Ogg Vorbis the first header has a page to itself and sound starts on a new page after the
    // remaining headers, so two pages cannot contain any.
    if (pages < 3)
        return "Ogg file has no audio pages";
    return nullptr;
}

// Length in bytes of the MPEG audio frame whose header starts at offset, or
// 0 when the four bytes there are not a frame header we can play.
std::size_t mpegFrameLength(const Bytes& b, std::size_t offset)
{
    if (!b.has(offset, 4))
        return 0;
    const std::uint32_t header = b.be32(offset);
    // A frame header opens with 11 set bits.
    if ((header >> 21) != 0x7FFu)
        return 0;
    const unsigned version      = (header >> 19) & 3u; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer        = (header >> 17) & 3u; // 1: III, 2: II, 3: I
    const unsigned bitrateIndex = (header >> 12) & 15u;
    const unsigned rateIndex    = (header >> 10) & 3u;
    const unsigned padding      = (header >> 9) & 1u;
    // Turns away reserved values and the free-format bitrate, whose frame length cannot be
    // computed from the header. It also keeps the lookups below inside their tables and the
    // divisor rate above zero.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;

    static constexpr std::array<std::array<unsigned, 15>, 5> kbps{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2 and 2.5, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2 and 2.5, II and III
    }};
    static constexpr std::array<std::array<unsigned, 3>, 4>  rates{
        {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};

    const bool     mpeg1      = version == 3;
    const unsigned layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    const unsigned table      = mpeg1 ? layerIndex : (layerIndex == 0 ? 3u : 4u);
    const unsigned bitrate    = kbps[table][bitrateIndex] * 1000u;
    const unsigned rate       = rates[version][rateIndex];

    if (layerIndex == 0)
        return (12u * bitrate / rate + padding) * 4u;
    // Layer III below MPEG-1 carries 576 samples per frame instead of 1152, hence half the factor
    // used below.
    if (layerIndex == 2 && !mpeg1)
        return 72u * bitrate / rate + padding;
    // Integer division drops the fraction: MPEG-1 Layer III at 128 kbit/s and 44100 Hz gives
    // 18432000 / 44100 = 417 bytes, or 418 with padding.
    return 144u * bitrate / rate + padding;
}

// Works in three steps: skip a leading ID3 tag, note the totals an information frame may declare,
// then walk the frames and compare their number with the declared one.
const char* findMp3Defect(const Bytes& b)
{
    std::size_t offset = 0;
    if (b.tagAt(0, "ID3"))
    {
        if (!b.has(0, 10))
            return "MP3 file is truncated (inside its ID3 tag)";
        // Each size byte carries 7 bits, so 0, 0, 2, 1 means 2 * 128 + 1 = 257. The size leaves
        // out the 10-byte header and the optional 10-byte footer, so without a footer sound starts
        // at 267.
        const std::size_t tagSize = (std::size_t{b.data[6] & 0x7Fu} << 21) | (std::size_t{b.data[7] & 0x7Fu} << 14) |
                                    (std::size_t{b.data[8] & 0x7Fu} << 7) | std::size_t{b.data[9] & 0x7Fu};
        const std::size_t footer = (b.data[5] & 0x10u) != 0 ? 10 : 0;
        offset                   = 10 + tagSize + footer;
        if (!b.has(0, offset))
            return "MP3 file is truncated (inside its ID3 tag)";
    }
    const std::size_t audioStart = offset;

    // An encoder's information frame ("Xing" or "Info" right after the first
    // frame's side information) may say how many frames and bytes follow:
    // the only way to tell a file cut between two frames from a short song.
    std::uint32_t declaredFrames = 0;
    std::uint32_t declaredBytes  = 0;
    if (mpegFrameLength(b, offset) != 0)
    {
        const std::uint32_t header   = b.be32(offset);
        const bool          mpeg1    = ((header >> 19) & 3u) == 3u;
        const bool          mono     = ((header >> 6) & 3u) == 3u;
        // The bit is inverted: clear means that a 2-byte checksum follows the frame header.
        const bool          crc      = ((header >> 16) & 1u) == 0u;
        const std::size_t   sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        // For MPEG-1 stereo without a checksum the mark sits 4 + 32 = 36 bytes into the frame.
        const std::size_t   tag      = offset + 4 + (crc ? 2 : 0) + sideInfo;
        if ((b.tagAt(tag, "Xing") || b.tagAt(tag, "Info")) && b.has(tag, 8))
        {
            const std::uint32_t flags = b.be32(tag + 4);
            std::size_t         field = tag + 8;
            // The optional fields are packed in order, so field advances only if the frame count
            // is present; otherwise the byte count takes its place.
            if ((flags & 1u) != 0 && b.has(field, 4))
            {
                declaredFrames = b.be32(field);
                field += 4;
            }
            if ((flags & 2u) != 0 && b.has(field, 4))
                declaredBytes = b.be32(field);
        }
    }
    // An undeclared count stays 0 and passes. The comparison uses the whole file, tags included.
    if (declaredBytes > b.size)
        return "MP3 file is truncated (shorter than its header says)";

    // Every byte up to `end` must belong to a frame. Counts the frames.
    const auto walkFrames = [&b, audioStart](std::size_t end, std::size_t& frames) -> const char*
    {
        std::size_t at = audioStart;
        frames         = 0;
        while (at < end)
        {
            const std::size_t length = mpegFrameLength(b, at);
            if (length == 0)
                return frames == 0 ? "not an MP3 file (no MPEG audio frame at the start)"
                                   : "MP3 file is corrupt (garbage between its frames)";
            // Here at is below end, so the subtraction cannot wrap.
            if (length > end - at)
                return "MP3 file is truncated (its last frame runs past the end of the file)";
            at += length;
            ++frames;
        }
        return nullptr;
    };
    std::size_t frames = 0;
    if (const char* defect = walkFrames(b.size, frames); defect != nullptr)
    {
        // The last 128 bytes may be an ID3v1 tag rather than sound.
        const bool hasId3v1 = b.size >= audioStart + 128 && b.tagAt(b.size - 128, "TAG");
        // The second walk starts the count afresh, so frames then describes the range without the
        // tag. If it fails too, the defect from the first walk is reported.
        if (!hasId3v1 || walkFrames(b.size - 128, frames) != nullptr)
            return defect;
    }
    // One frame may be the encoder's information frame, which holds no sound
    // and is not counted in the frames it declares.
    if (frames < 2)
        return "MP3 file has no audio frames";
    // At least two frames are known here, so frames - 1 cannot wrap. A file declaring 100 frames
    // needs 101 walked, counting the information frame; more are accepted.
    if (declaredFrames != 0 && frames - 1 < declaredFrames)
        return "MP3 file is truncated (fewer frames than its header says)";
    return nullptr;
}

const char* findTrueTypeDefect(const Bytes& b)
{
    if (!b.has(0, 12))
        return "not a TrueType font (too short for a table directory)";
    const std::uint32_t version = b.be32(0);
    // The accepted marks are version 1.0, Apple's "true" and "OTTO", which OpenType uses for fonts
    // with CFF outlines.
    if (version != 0x00010000u && !b.tagAt(0, "true") && !b.tagAt(0, "OTTO"))
        return "not a TrueType font (unknown font file signature)";

    const std::size_t tableCount = b.be16(4);
    if (tableCount == 0)
        return "TrueType font has no tables";
    // Each directory record is 16 bytes: tag, checksum, offset and length, 4 bytes apiece.
    if (!b.has(12, tableCount * 16))
        return "TrueType font is truncated (inside its table directory)";

    bool hasCmap = false, hasHead = false, hasHhea = false, hasHmtx = false, hasMaxp = false, hasOutlines = false;
    for (std::size_t i = 0; i < tableCount; ++i)
    {
        const std::size_t record = 12 + i * 16;
        // Applies to every table listed, not just the required ones checked after the loop.
        if (!b.has(b.be32(record + 8), b.be32(record + 12)))
            return "TrueType font is truncated (a table runs past the end of the file)";
        hasCmap |= b.tagAt(record, "cmap");
        hasHead |= b.tagAt(record, "head");
        hasHhea |= b.tagAt(record, "hhea");
        hasHmtx |= b.tagAt(record, "hmtx");
        hasMaxp |= b.tagAt(record, "maxp");
        // Either outline format will do. Tags are four characters long, so the space in "CFF " is
        // part of the name.
        hasOutlines |= b.tagAt(record, "glyf") || b.tagAt(record, "CFF ");
    }
    if (!(hasCmap && hasHead && hasHhea && hasHmtx && hasMaxp && hasOutlines))
        return "TrueType font lacks a required table";
    return nullptr;
}

const char* kindName(AssetKind kind)
{
    switch (kind)
    {
        case AssetKind::Png: return "image";
        case AssetKind::Wav:
        case AssetKind::Ogg: return "sound";
        case AssetKind::Mp3: return "music";
        case AssetKind::TrueType: return "font";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return "file";
}
} // namespace

const char* findAssetDefect(AssetKind kind, const unsigned char* data, std::size_t size)
{
    // Answered before data is touched, so data may be null when size is 0.
    if (size == 0)
        return "the file is empty";
    const Bytes bytes{data, size};
    switch (kind)
    {
        case AssetKind::Png: return findPngDefect(bytes);
        case AssetKind::Wav: return findWavDefect(bytes);
        case AssetKind::Ogg: return findOggDefect(bytes);
        case AssetKind::Mp3: return findMp3Defect(bytes);
        case AssetKind::TrueType: return findTrueTypeDefect(bytes);
    }
    return "unknown kind of file";
}

std::optional<std::vector<unsigned char>> readFileBytes(const std::string& path)
{
    // Only a regular file (or a link to one) is read: a directory opens as a
    // stream, then reports an absurd size or throws on the first read.
    std::error_code error;
    // Passing an error code makes a missing or unreachable path come back as false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;

    // One read of the whole file: the 3 MB background read a character at a
    // time through stream iterators cost start-up several milliseconds.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return std::nullopt;
    // The stream was opened at its end, so the position is the file size; the seek below goes back
    // to the start before reading.
    const std::streamoff size = file.tellg();
    if (size < 0)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    // A short read counts as failure, so a partly filled buffer is never returned. An empty file
    // succeeds with no bytes, which lets findAssetDefect report it as empty rather than
    // unopenable.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

bool checkAssetFile(const std::string& path, AssetKind kind)
{
    // The bytes serve the check alone and are dropped on return; a loader given the path reads the
    // file again.
    const auto bytes = readFileBytes(path);
    if (!bytes.has_value())
    {
        sf::err() << "Failed to load " << kindName(kind) << " \"" << path << "\": cannot open the file" << std::endl;
        return false;
    }
    if (const char* defect = findAssetDefect(kind, bytes->data(), bytes->size()); defect != nullptr)
    {
        sf::err() << "Failed to load " << kindName(kind) << " \"" << path << "\": " << defect << std::endl;
        return false;
    }
    return true;
}

bool loadImageFile(sf::Image& image, const std::string& path)
{
    if (!checkAssetFile(path, AssetKind::Png))
        return false;
    // The check above does not decode pixels, so the decoder can still fail. An image without
    // width or height is refused as well.
    if (!image.loadFromFile(path) || image.getSize().x == 0 || image.getSize().y == 0)
    {
        sf::err() << "Failed to load image \"" << path << "\"" << std::endl;
        return false;
    }
    return true;
}
} // namespace wf
