#include "platform/AssetFiles.hpp"
#include "platform/Mp3Music.hpp"
#include "platform/PngPreload.hpp"
#include "platform/SoundBoard.hpp"
#include "support/ErrCapture.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/System/Err.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Bytes  = std::vector<unsigned char>;

const char* const debianFont = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

using wf::test::ErrCapture;

Bytes readAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<sf::Int16> tone(std::size_t frames, unsigned channels)
{
    std::vector<sf::Int16> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<sf::Int16>(8000.0 * std::sin(static_cast<double>(i / channels) * 0.05));
    return samples;
}

// One MPEG-1 Layer III frame (128 kbit/s, 44.1 kHz, stereo) per call: a
// header and an all-zero body, which decodes to silence.
void appendMp3Frame(Bytes& bytes)
{
    const std::size_t length = 144 * 128000 / 44100;
    const std::size_t start  = bytes.size();
    bytes.resize(start + length, 0);
    bytes[start]     = 0xFF;
    bytes[start + 1] = 0xFB;
    bytes[start + 2] = 0x90;
    bytes[start + 3] = 0x00;
}

void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// frameCount frames, the first one an encoder's information frame that
// declares the others and the file's size, as LAME writes it.
Bytes mp3WithInfoFrame(std::size_t frameCount)
{
    Bytes bytes;
    for (std::size_t i = 0; i < frameCount; ++i)
        appendMp3Frame(bytes);
    std::memcpy(&bytes[4 + 32], "Info", 4); // after the stereo side information
    putBigEndian(bytes, 40, 3);             // frame and byte counts present
    putBigEndian(bytes, 44, static_cast<std::uint32_t>(frameCount - 1));
    putBigEndian(bytes, 48, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Whole, valid files of every kind, made by the libraries themselves where
// they can write the format.
class AssetFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = fs::temp_directory_path() / ("wf_platform_assets_" + std::to_string(::getpid()));
        fs::create_directories(dir);

        sf::Image image;
        image.create(40, 30, sf::Color(10, 200, 30, 128));
        for (unsigned i = 0; i < 40; ++i)
            image.setPixel(i, (i * 7) % 30, sf::Color(static_cast<sf::Uint8>(i * 6), 0, 0, 0));
        ASSERT_TRUE(image.saveToFile((dir / "whole.png").string()));

        for (const char* name : {"whole.wav", "whole.ogg"})
        {
            sf::OutputSoundFile out;
            ASSERT_TRUE(out.openFromFile((dir / name).string(), 44100, 1));
            const auto samples = tone(22050, 1);
            out.write(samples.data(), samples.size());
        }

        // An odd number of frames, so that cutting the file in half cuts a
        // frame (a cut on a frame boundary leaves a shorter, whole file).
        Bytes mp3;
        for (int i = 0; i < 41; ++i)
            appendMp3Frame(mp3);
        writeAll(dir / "whole.mp3", mp3);

        fs::copy_file(debianFont, dir / "whole.ttf", fs::copy_options::overwrite_existing);

        whole = {{wf::AssetKind::Png, readAll(dir / "whole.png")},
                 {wf::AssetKind::Wav, readAll(dir / "whole.wav")},
                 {wf::AssetKind::Ogg, readAll(dir / "whole.ogg")},
                 {wf::AssetKind::Mp3, readAll(dir / "whole.mp3")},
                 {wf::AssetKind::TrueType, readAll(dir / "whole.ttf")}};
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static const char* defect(wf::AssetKind kind, const Bytes& bytes)
    {
        return wf::findAssetDefect(kind, bytes.data(), bytes.size());
    }

    static std::string write(const std::string& name, const Bytes& bytes)
    {
        writeAll(dir / name, bytes);
        return (dir / name).string();
    }

    static inline fs::path                       dir;
    static inline std::map<wf::AssetKind, Bytes> whole;
};

const char* kindName(wf::AssetKind kind)
{
    switch (kind)
    {
        case wf::AssetKind::Png: return "png";
        case wf::AssetKind::Wav: return "wav";
        case wf::AssetKind::Ogg: return "ogg";
        case wf::AssetKind::Mp3: return "mp3";
        case wf::AssetKind::TrueType: return "ttf";
    }
    return "?";
}

TEST_F(AssetFiles, WholeFilesOfEveryKindPass)
{
    for (const auto& [kind, bytes] : whole)
    {
        ASSERT_GT(bytes.size(), 100u) << kindName(kind);
        EXPECT_EQ(defect(kind, bytes), nullptr) << kindName(kind) << ": " << defect(kind, bytes);
    }
}

// Where the last byte of data ends: a TrueType font's tables may be followed
// by padding to a four-byte boundary, which no reader needs.
std::size_t endOfData(wf::AssetKind kind, const Bytes& bytes)
{
    if (kind != wf::AssetKind::TrueType)
        return bytes.size();
    const auto be32 = [&](std::size_t at)
    {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    };
    const std::size_t tables = std::size_t{bytes[4]} << 8 | bytes[5];
    std::size_t       end    = 0;
    for (std::size_t i = 0; i < tables; ++i)
        end = std::max<std::size_t>(end, be32(12 + i * 16 + 8) + be32(12 + i * 16 + 12));
    return end;
}

TEST_F(AssetFiles, EmptyTruncatedAndWrongKindFilesAreRefused)
{
    for (const auto& [kind, bytes] : whole)
    {
        EXPECT_NE(defect(kind, {}), nullptr) << kindName(kind) << " empty";
        for (const std::size_t keep : {std::size_t{1}, std::size_t{11}, bytes.size() / 2, endOfData(kind, bytes) - 1})
        {
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_NE(defect(kind, cut), nullptr) << kindName(kind) << " cut to " << keep << " bytes";
        }
        for (const auto& [otherKind, otherBytes] : whole)
        {
            if (otherKind != kind)
            {
                EXPECT_NE(defect(kind, otherBytes), nullptr) << kindName(otherKind) << " as " << kindName(kind);
            }
        }

        Bytes         noise(4096);
        std::uint32_t state = 12345;
        for (auto& b : noise)
            b = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 24);
        EXPECT_NE(defect(kind, noise), nullptr) << kindName(kind) << " noise";
    }
}

TEST_F(AssetFiles, WavWithAHeaderButNoSamplesIsRefused)
{
    Bytes wav = whole[wf::AssetKind::Wav];
    // Find the data chunk and make it empty, as a writer that crashed would.
    std::size_t data = 12;
    while (std::memcmp(&wav[data], "data", 4) != 0)
        data += 8 + (wav[data + 4] | (wav[data + 5] << 8));
    wav.resize(data + 8);
    wav[data + 4] = wav[data + 5] = wav[data + 6] = wav[data + 7] = 0;
    EXPECT_STREQ(defect(wf::AssetKind::Wav, wav), "WAV file has no samples");

    // And a data chunk that claims more samples than the file holds.
    Bytes longer = whole[wf::AssetKind::Wav];
    longer[data + 5] ^= 0x40;
    EXPECT_NE(defect(wf::AssetKind::Wav, longer), nullptr);
}

TEST_F(AssetFiles, OggCutBetweenPagesIsRefused)
{
    // Walk the pages and cut right before the last one: every remaining
    // page is whole, but the stream never ends.
    const Bytes& ogg        = whole[wf::AssetKind::Ogg];
    std::size_t  offset     = 0;
    std::size_t  lastOffset = 0;
    while (offset < ogg.size())
    {
        lastOffset             = offset;
        const std::size_t n    = ogg[offset + 26];
        std::size_t       body = 0;
        for (std::size_t i = 0; i < n; ++i)
            body += ogg[offset + 27 + i];
        offset += 27 + n + body;
    }
    ASSERT_GT(lastOffset, 0u);
    const Bytes cut(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(lastOffset));
    EXPECT_STREQ(defect(wf::AssetKind::Ogg, cut), "Ogg file is truncated (its last page does not end the stream)");
}

TEST_F(AssetFiles, PngWithoutItsEndChunkOrWithTrailingBytesIsRefused)
{
    const Bytes& png = whole[wf::AssetKind::Png];
    const Bytes  noEnd(png.begin(), png.end() - 12);
    EXPECT_NE(defect(wf::AssetKind::Png, noEnd), nullptr);
    Bytes trailing = png;
    trailing.push_back(0);
    EXPECT_NE(defect(wf::AssetKind::Png, trailing), nullptr);
}

TEST_F(AssetFiles, Mp3WithGarbageBetweenFramesOrASingleFrameIsRefused)
{
    Bytes mp3;
    appendMp3Frame(mp3);
    EXPECT_STREQ(defect(wf::AssetKind::Mp3, mp3), "MP3 file has no audio frames");
    appendMp3Frame(mp3);
    EXPECT_EQ(defect(wf::AssetKind::Mp3, mp3), nullptr);
    mp3.insert(mp3.begin() + 417, {1, 2, 3});
    EXPECT_STREQ(defect(wf::AssetKind::Mp3, mp3), "MP3 file is corrupt (garbage between its frames)");

    // Without an information frame, a file cut exactly between two frames
    // is indistinguishable from a shorter song.
    const Bytes& whole41 = whole[wf::AssetKind::Mp3];
    const Bytes  cutOnBoundary(whole41.begin(), whole41.begin() + 417 * 20);
    EXPECT_EQ(defect(wf::AssetKind::Mp3, cutOnBoundary), nullptr);
}

TEST_F(AssetFiles, Mp3CutBetweenFramesIsCaughtByItsInformationFrame)
{
    const Bytes whole40 = mp3WithInfoFrame(40);
    EXPECT_EQ(defect(wf::AssetKind::Mp3, whole40), nullptr);
    for (const std::size_t frames : {std::size_t{39}, std::size_t{20}, std::size_t{2}})
    {
        const Bytes cut(whole40.begin(), whole40.begin() + static_cast<std::ptrdiff_t>(417 * frames));
        EXPECT_NE(defect(wf::AssetKind::Mp3, cut), nullptr) << frames << " frames kept";
    }
    // The music loader refuses it too, naming the file.
    const Bytes       cut(whole40.begin(), whole40.begin() + 417 * 20);
    const std::string path = write("cut-on-frame.mp3", cut);
    ErrCapture        err;
    EXPECT_EQ(wf::Mp3Music::openFromFile(path), nullptr);
    EXPECT_NE(err.text().find(path), std::string::npos) << err.text();

    // A leading ID3 tag and a trailing ID3v1 tag are not frames but allowed.
    Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 5, 'a', 'b', 'c', 'd', 'e'};
    appendMp3Frame(tagged);
    appendMp3Frame(tagged);
    Bytes v1(128, ' ');
    v1[0] = 'T', v1[1] = 'A', v1[2] = 'G';
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    EXPECT_EQ(defect(wf::AssetKind::Mp3, tagged), nullptr);
}

TEST_F(AssetFiles, FontWhoseTableLiesPastTheEndIsRefused)
{
    // Point the first table 1 MiB further: the directory itself stays intact.
    Bytes ttf       = whole[wf::AssetKind::TrueType];
    ttf[12 + 8 + 1] = static_cast<unsigned char>(ttf[12 + 8 + 1] + 0x10);
    EXPECT_STREQ(defect(wf::AssetKind::TrueType, ttf), "TrueType font is truncated (a table runs past the end of the file)");
}

TEST_F(AssetFiles, LoadersRefuseBrokenFilesWithALineNamingTheFile)
{
    const Bytes& wav = whole[wf::AssetKind::Wav];
    const Bytes& ogg = whole[wf::AssetKind::Ogg];
    const Bytes& png = whole[wf::AssetKind::Png];
    const Bytes& mp3 = whole[wf::AssetKind::Mp3];
    const Bytes  halfOgg(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(ogg.size() * 3 / 4));

    enum Loader
    {
        Sound,
        Image,
        Music
    };
    struct Case
    {
        const char* name;
        Bytes       bytes;
        Loader      loader;
    };
    const std::vector<Case> cases = {
        {"empty.wav", {}, Sound},
        {"half.wav", Bytes(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(wav.size() / 2)), Sound},
        {"image.wav", png, Sound},
        {"empty.ogg", {}, Sound},
        {"cut.ogg", halfOgg, Sound},
        {"image.ogg", png, Sound},
        {"empty.png", {}, Image},
        {"half.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)), Image},
        {"sound.png", wav, Image},
        {"empty.mp3", {}, Music},
        {"cut.mp3", Bytes(mp3.begin(), mp3.end() - 100), Music},
        {"image.mp3", png, Music},
        {"sound.mp3", ogg, Music},
    };
    for (const Case& c : cases)
    {
        const std::string path = write(c.name, c.bytes);
        ErrCapture        err;
        bool              loaded = true;
        switch (c.loader)
        {
            case Sound:
            {
                sf::SoundBuffer buffer;
                loaded = wf::loadSoundBuffer(buffer, path);
                break;
            }
            case Image:
            {
                sf::Image image;
                loaded = wf::loadImageFile(image, path);
                break;
            }
            case Music: loaded = wf::Mp3Music::openFromFile(path) != nullptr; break;
        }
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_NE(err.text().find("\"" + path + "\""), std::string::npos) << c.name << ": " << err.text();
    }

    ErrCapture err;
    sf::Image  image;
    EXPECT_FALSE(wf::loadImageFile(image, (dir / "missing.png").string()));
    EXPECT_NE(err.text().find("missing.png"), std::string::npos);
}

// A damaged install may hold a directory where a file belongs: reading one
// through a stream threw out of the loaders and ended start-up in an abort.
TEST_F(AssetFiles, ADirectoryInPlaceOfAFileIsRefusedWithALineNamingIt)
{
    const fs::path folder = dir / "folder.asset";
    fs::create_directories(folder / "inside");
    const std::string path = folder.string();

    EXPECT_FALSE(wf::readFileBytes(path).has_value());
    const std::vector<std::pair<const char*, std::function<bool()>>> loaders{
        {"check", [&] { return wf::checkAssetFile(path, wf::AssetKind::TrueType); }},
        {"sound",
         [&]
         {
             sf::SoundBuffer buffer;
             return wf::loadSoundBuffer(buffer, path);
         }},
        {"image",
         [&]
         {
             sf::Image image;
             return wf::loadImageFile(image, path);
         }},
        {"music", [&] { return wf::Mp3Music::openFromFile(path) != nullptr; }},
        {"preload", [&] { return wf::decodePngQuietly(path) != nullptr; }},
    };
    for (const auto& [name, load] : loaders)
    {
        ErrCapture err;
        bool       loaded = true;
        EXPECT_NO_THROW(loaded = load()) << name;
        EXPECT_FALSE(loaded) << name;
        if (std::string(name) != "preload")
        {
            EXPECT_NE(err.text().find("\"" + path + "\""), std::string::npos) << name << ": " << err.text();
        }
    }
}

TEST_F(AssetFiles, LoadersAcceptWholeFiles)
{
    for (const char* name : {"whole.wav", "whole.ogg"})
    {
        sf::SoundBuffer buffer;
        ASSERT_TRUE(wf::loadSoundBuffer(buffer, (dir / name).string())) << name;
        EXPECT_EQ(buffer.getChannelCount(), 1u);
        EXPECT_EQ(buffer.getSampleRate(), 44100u);
        // Vorbis may pad the end a little; WAV is exact.
        EXPECT_NEAR(static_cast<double>(buffer.getSampleCount()), 22050.0, 2048.0) << name;
    }
    sf::Image image;
    ASSERT_TRUE(wf::loadImageFile(image, (dir / "whole.png").string()));
    EXPECT_EQ(image.getSize(), sf::Vector2u(40, 30));
    EXPECT_EQ(image.getPixel(5, 5), sf::Color(30, 0, 0, 0));

    const auto music = wf::Mp3Music::openFromFile((dir / "whole.mp3").string());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getChannelCount(), 2u);
    EXPECT_EQ(music->getSampleRate(), 44100u);
    EXPECT_TRUE(wf::checkAssetFile((dir / "whole.ttf").string(), wf::AssetKind::TrueType));
}
// The preloaded images must be the very pixels SFML's own loading gives:
// colour kept under zero alpha, no flip, no premultiplying. The generated
// background and logo are what the game preloads; the small file has
// transparent pixels that still carry a colour.
TEST_F(AssetFiles, PreloadDecodesThePixelsSfmlWould)
{
    std::vector<std::string> paths{(dir / "whole.png").string()};
    if (const char* binaryDir = std::getenv("WF_BINARY_DIR"); binaryDir != nullptr)
        for (const char* name : {"background.png", "logo.png"})
            paths.push_back((fs::path(binaryDir) / "resources" / name).string());

    wf::PngPreload preload(paths);
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        sf::Image expected;
        ASSERT_TRUE(expected.loadFromFile(paths[i])) << paths[i];
        const std::unique_ptr<sf::Image> image = preload.take(i);
        ASSERT_NE(image, nullptr) << paths[i];
        ASSERT_EQ(image->getSize(), expected.getSize()) << paths[i];
        const std::size_t byteCount = std::size_t{4} * expected.getSize().x * expected.getSize().y;
        EXPECT_EQ(std::memcmp(image->getPixelsPtr(), expected.getPixelsPtr(), byteCount), 0) << paths[i];
        EXPECT_EQ(preload.take(i), nullptr) << "handed over twice: " << paths[i];
    }
    EXPECT_EQ(preload.take(paths.size()), nullptr);
}

// A file the preload cannot use gives no image and no message (the game
// then loads it again where the message belongs), and the files after it
// are still decoded.
TEST_F(AssetFiles, PreloadIsQuietAboutFilesItCannotUse)
{
    const Bytes& png     = whole[wf::AssetKind::Png];
    Bytes        flipped = png;
    flipped[png.size() / 2] ^= 0x5A; // inside the compressed pixels, which no longer inflate
    ASSERT_EQ(defect(wf::AssetKind::Png, flipped), nullptr) << "the decoder itself must refuse this one";
    const std::vector<std::string> paths{
        (dir / "nowhere.png").string(),
        write("preload_empty.png", {}),
        write("preload_half.png", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))),
        write("preload_sound.png", whole[wf::AssetKind::Wav]),
        write("preload_flipped.png", flipped),
        (dir / "whole.png").string(),
    };

    ErrCapture err;
    {
        wf::PngPreload preload(paths);
        for (std::size_t i = 0; i + 1 < paths.size(); ++i)
            EXPECT_EQ(preload.take(i), nullptr) << paths[i];
        const std::unique_ptr<sf::Image> last = preload.take(paths.size() - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->getSize(), sf::Vector2u(40, 30));
    }
    EXPECT_EQ(err.text(), "");

    // Left without a single take, it still ends cleanly.
    wf::PngPreload untouched(paths);
}
} // namespace
