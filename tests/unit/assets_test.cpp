// The generated resources: that every file decodes with the library the
// game loads it with, has the size and length the game's numbers expect,
// fits the atlas, and is free of the faults that show or sound wrong in
// play (dark fringes, hard-cut borders, clicks, clipping, a seam in the
// music loop). Also that the generator is deterministic.

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>
#include <mpg123.h>
#include <stb_rect_pack.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path binaryDir()
{
    const char* dir = std::getenv("WF_BINARY_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path resourceDir()
{
    return binaryDir() / "resources";
}

fs::path generatorPath()
{
    return binaryDir() / "tools" / "assetgen" / "wf_assetgen";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int runGenerator(const fs::path& outDir, const std::vector<std::string>& names)
{
    std::string command = "'" + generatorPath().string() + "' '" + outDir.string() + "'";
    for (const std::string& n : names)
        command += " " + n;
    command += " 2>/dev/null";
    return std::system(command.c_str());
}

struct TempDir
{
    fs::path path;
    explicit TempDir(const std::string& tag)
    {
        path = fs::temp_directory_path() /
               ("wf_assets_" + tag + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

const std::array<const char*, 31> allResources{
    "dailybubble.ttf", "hibiscus.mp3",  "pop.wav",         "shine.ogg",     "click2.wav",       "purrmeow.ogg",
    "grab.ogg",        "drop.ogg",      "scratch.ogg",     "buy.ogg",       "explosion.ogg",    "makebomb.ogg",
    "hex.ogg",         "bubble2.png",   "bubble3.png",     "cat.png",       "unicat.png",       "devilcat.png",
    "catpaw.png",      "unicatpaw.png", "devilcatpaw.png", "particle.png",  "starparticle.png", "fireparticle.png",
    "hexparticle.png", "witchcat.png",  "witchcatpaw.png", "astromeow.png", "bomb.png",         "logo.png",
    "background.png"};

// ------------------------------------------------------------------ images

struct GeneratedImage
{
    const char* name;
    unsigned    width;
    unsigned    height;
    bool        sprite; // packed into the atlas
};

// Bubbles share one size because bubble2's width sizes every bubble; cats
// are drawn at 0.2, paws at 0.1, particles from 0.02 to 0.8.
const std::array<GeneratedImage, 18> images{{
    {"bubble2.png", 512, 512, true},
    {"bubble3.png", 512, 512, true},
    {"cat.png", 512, 512, true},
    {"unicat.png", 512, 512, true},
    {"devilcat.png", 512, 512, true},
    {"catpaw.png", 256, 256, true},
    {"unicatpaw.png", 256, 256, true},
    {"devilcatpaw.png", 256, 256, true},
    {"particle.png", 128, 128, true},
    {"starparticle.png", 128, 128, true},
    {"fireparticle.png", 128, 128, true},
    {"hexparticle.png", 128, 128, true},
    {"witchcat.png", 512, 512, true},
    {"witchcatpaw.png", 256, 256, true},
    {"astromeow.png", 512, 512, true},
    {"bomb.png", 512, 512, true},
    {"logo.png", 1024, 460, false},
    {"background.png", 13660, 768, false},
}};

sf::Image loadImage(const char* name)
{
    sf::Image image;
    EXPECT_TRUE(image.loadFromFile((resourceDir() / name).string())) << name;
    return image;
}

std::uint8_t alphaAt(const sf::Image& image, unsigned x, unsigned y)
{
    return image.getPixel(x, y).a;
}

TEST(GeneratedImages, ExistDecodeAndHaveTheirSizesWithAnAlphaChannel)
{
    for (const char* name : allResources)
        EXPECT_TRUE(fs::is_regular_file(resourceDir() / name)) << name << " missing from " << resourceDir();
    EXPECT_TRUE(fs::is_regular_file(resourceDir() / "dailybubble-OFL.txt")) << "the font's licence must ship beside it";

    for (const GeneratedImage& expected : images)
    {
        SCOPED_TRACE(expected.name);
        const std::vector<std::uint8_t> bytes = readBytes(resourceDir() / expected.name);
        ASSERT_GT(bytes.size(), 33u);
        // PNG colour type 6: RGBA, stored with its own alpha channel.
        EXPECT_EQ(bytes[25], 6) << "not an RGBA PNG";

        const sf::Image image = loadImage(expected.name);
        EXPECT_EQ(image.getSize().x, expected.width);
        EXPECT_EQ(image.getSize().y, expected.height);
    }
}

TEST(GeneratedImages, BackdropIsOpaqueAndChangesAlongTheWorld)
{
    const sf::Image bg = loadImage("background.png");
    ASSERT_EQ(bg.getSize().x, 13660u);
    // Opaque everywhere (sampled on a grid), and not one picture repeated:
    // column averages at several places along x differ, so scrolling shows.
    std::vector<std::array<double, 3>> columnMeans;
    for (unsigned x = 0; x < bg.getSize().x; x += 61)
    {
        std::array<double, 3> sum{};
        for (unsigned y = 0; y < bg.getSize().y; y += 7)
        {
            const sf::Color c = bg.getPixel(x, y);
            ASSERT_EQ(c.a, 255) << "at " << x << ", " << y;
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
        columnMeans.push_back(sum);
    }
    double largest = 0.0;
    for (std::size_t i = 0; i < columnMeans.size(); ++i)
        for (std::size_t j = i + 1; j < columnMeans.size(); j += 7)
            for (int k = 0; k < 3; ++k)
                largest = std::max(largest, std::abs(columnMeans[i][k] - columnMeans[j][k]) / 110.0);
    EXPECT_GT(largest, 10.0) << "the backdrop looks the same all along the world";
}

// Every sprite keeps a fully transparent border: atlas neighbours are
// packed without margins, so a visible edge pixel would bleed into the
// next image under linear filtering, and would show as a hard cut.
TEST(GeneratedImages, SpritesAndLogoHaveTransparentBordersAndVisibleContent)
{
    for (const GeneratedImage& expected : images)
    {
        if (std::string(expected.name) == "background.png")
            continue;
        SCOPED_TRACE(expected.name);
        const sf::Image image = loadImage(expected.name);
        const unsigned  w     = image.getSize().x;
        const unsigned  h     = image.getSize().y;
        ASSERT_GT(w, 0u);
        unsigned edgeMax = 0;
        for (unsigned x = 0; x < w; ++x)
            edgeMax = std::max({edgeMax, unsigned{alphaAt(image, x, 0)}, unsigned{alphaAt(image, x, h - 1)}});
        for (unsigned y = 0; y < h; ++y)
            edgeMax = std::max({edgeMax, unsigned{alphaAt(image, 0, y)}, unsigned{alphaAt(image, w - 1, y)}});
        EXPECT_EQ(edgeMax, 0u);

        unsigned opaqueish = 0;
        for (unsigned y = 0; y < h; y += 2)
            for (unsigned x = 0; x < w; x += 2)
                opaqueish += alphaAt(image, x, y) >= 128;
        EXPECT_GT(opaqueish, (w / 2) * (h / 2) / 50) << "next to nothing visible";
    }
}

// A transparent pixel's colour still shows through linear filtering at the
// edge of a sprite. It must be the colour of the sprite beside it, not
// black, or every sprite gets a dark fringe.
TEST(GeneratedImages, TransparentPixelsCarryTheirNeighboursColour)
{
    for (const GeneratedImage& expected : images)
    {
        if (std::string(expected.name) == "background.png")
            continue;
        SCOPED_TRACE(expected.name);
        const sf::Image image   = loadImage(expected.name);
        const int       w       = static_cast<int>(image.getSize().x);
        const int       h       = static_cast<int>(image.getSize().y);
        int             worst   = 0;
        int             checked = 0;
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x)
            {
                const sf::Color c = image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                if (c.a != 0)
                    continue;
                int  best    = 1 << 30;
                bool visible = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const sf::Color n = image.getPixel(static_cast<unsigned>(x + dx), static_cast<unsigned>(y + dy));
                        if (n.a == 0)
                            continue;
                        visible = true;
                        best    = std::min(best, std::abs(n.r - c.r) + std::abs(n.g - c.g) + std::abs(n.b - c.b));
                    }
                if (visible)
                {
                    ++checked;
                    worst = std::max(worst, best);
                }
            }
        EXPECT_GT(checked, 0);
        EXPECT_LE(worst, 24) << "a transparent pixel beside the sprite has a colour unlike any visible neighbour";
    }
}

// The game pops a bubble within (width x 0.5 x scale) of its centre: the
// drawn bubble must fill its image, round, or clicks would miss what the
// player sees (and the bomb and star bubble must match it).
TEST(GeneratedImages, BubblesFillTheirImageAsADisc)
{
    for (const char* name : {"bubble2.png", "bubble3.png"})
    {
        SCOPED_TRACE(name);
        const sf::Image image = loadImage(name);
        const float     half  = static_cast<float>(image.getSize().x) * 0.5f;
        for (int k = 0; k < 16; ++k)
        {
            const float angle = static_cast<float>(k) * 0.3926991f;
            auto        alpha = [&](float r) {
                return alphaAt(image, static_cast<unsigned>(half + std::cos(angle) * r),
                                      static_cast<unsigned>(half + std::sin(angle) * r));
            };
            // The rim is the most visible part, just inside the edge...
            EXPECT_GE(alpha(half * 0.92f), 90) << "rim at angle " << angle;
            // ...and nothing is drawn outside the circle.
            EXPECT_EQ(alpha(half * 0.995f), 0) << "outside at angle " << angle;
        }
    }
    // The bomb's ball is centred in the same square: its middle is solid.
    const sf::Image bomb = loadImage("bomb.png");
    EXPECT_EQ(bomb.getSize(), loadImage("bubble2.png").getSize());
    EXPECT_EQ(alphaAt(bomb, bomb.getSize().x / 2, bomb.getSize().y / 2), 255);
}

TEST(GeneratedImages, SpritesFitTheAtlasWithRoomForGlyphs)
{
    // The game packs the white dot and then the 16 sprite images one at a
    // time into a 4096 x 4096 skyline, later the glyphs; do the same, with
    // a generous set of glyph boxes (three sizes of printable ASCII, with
    // outlines) that must fit after the images.
    constexpr int           atlas = 4096;
    std::vector<stbrp_node> nodes(2048);
    stbrp_context           context;
    stbrp_init_target(&context, atlas, atlas, nodes.data(), static_cast<int>(nodes.size()));
    auto pack = [&](int w, int h)
    {
        stbrp_rect r{};
        r.w = w;
        r.h = h;
        stbrp_pack_rects(&context, &r, 1);
        return r.was_packed != 0;
    };

    ASSERT_TRUE(pack(1, 1));
    long long area = 0;
    for (const GeneratedImage& expected : images)
    {
        if (!expected.sprite)
            continue;
        const sf::Image image = loadImage(expected.name);
        area += static_cast<long long>(image.getSize().x) * image.getSize().y;
        EXPECT_TRUE(pack(static_cast<int>(image.getSize().x), static_cast<int>(image.getSize().y))) << expected.name;
    }
    EXPECT_LT(area, 8'000'000) << "sprites take too much of the atlas";
    for (int size : {20, 32, 48})
        for (int glyph = 0; glyph < 95; ++glyph)
            ASSERT_TRUE(pack(size, size + size / 3)) << "no room for glyphs of " << size;
}

// ------------------------------------------------------------------ icons

// Average premultiplied colour, and the centre of the alpha, as fractions
// of the image's size.
struct IconMeasure
{
    std::array<double, 4> mean{};
    double                centreX = 0.0;
    double                centreY = 0.0;
};

IconMeasure measureIcon(const sf::Image& image)
{
    IconMeasure    m;
    const unsigned w        = image.getSize().x;
    const unsigned h        = image.getSize().y;
    double         alphaSum = 0.0;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
        {
            const sf::Color c = image.getPixel(x, y);
            const double    a = c.a / 255.0;
            m.mean[0] += c.r * a;
            m.mean[1] += c.g * a;
            m.mean[2] += c.b * a;
            m.mean[3] += c.a;
            alphaSum += a;
            m.centreX += (x + 0.5) * a;
            m.centreY += (y + 0.5) * a;
        }
    for (double& v : m.mean)
        v /= static_cast<double>(w) * h;
    m.centreX /= alphaSum * w;
    m.centreY /= alphaSum * h;
    return m;
}

// The desktop's icons are one picture shrunk to each size: the same average
// colour and the same centre at every size, a round badge with transparent
// corners and an opaque middle.
TEST(GeneratedIcons, EverySizeIsTheSamePictureAsARoundBadge)
{
    const fs::path iconDir = binaryDir() / "icons";
    auto           load    = [&](int size)
    {
        sf::Image image;
        EXPECT_TRUE(image.loadFromFile((iconDir / ("whiskerfoam-" + std::to_string(size) + ".png")).string())) << size;
        return image;
    };
    const IconMeasure largest = measureIcon(load(256));
    for (const int size : {16, 32, 48, 64, 128, 256})
    {
        SCOPED_TRACE(size);
        const sf::Image image = load(size);
        const unsigned  n     = static_cast<unsigned>(size);
        ASSERT_EQ(image.getSize(), sf::Vector2u(n, n));
        for (const auto& [x, y] : {std::pair{0u, 0u}, {n - 1, 0u}, {0u, n - 1}, {n - 1, n - 1}})
            EXPECT_EQ(alphaAt(image, x, y), 0) << "corner " << x << ", " << y;
        EXPECT_EQ(alphaAt(image, n / 2, n / 2), 255);

        const IconMeasure m = measureIcon(image);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(m.mean[c], largest.mean[c], 0.25) << "channel " << c;
        EXPECT_NEAR(m.centreX, largest.centreX, 0.1 / size);
        EXPECT_NEAR(m.centreY, largest.centreY, 0.1 / size);
    }
}

// ------------------------------------------------------------------ sounds

struct GeneratedSound
{
    const char* name;
    float       minSeconds;
    float       maxSeconds;
};

const std::array<GeneratedSound, 11> sounds{{
    {"pop.wav", 0.06f, 0.2f},
    {"shine.ogg", 0.3f, 1.5f},
    {"click2.wav", 0.02f, 0.1f},
    {"purrmeow.ogg", 0.7f, 1.3f},
    {"grab.ogg", 0.05f, 1.5f},
    {"drop.ogg", 0.05f, 1.5f},
    {"scratch.ogg", 0.2f, 1.5f},
    {"buy.ogg", 0.2f, 1.5f},
    {"explosion.ogg", 1.f, 1.5f},
    {"makebomb.ogg", 0.3f, 1.5f},
    {"hex.ogg", 0.3f, 1.5f},
}};

TEST(GeneratedSounds, DecodeWithTheirLengthsNoClippingAndQuietEnds)
{
    for (const GeneratedSound& expected : sounds)
    {
        SCOPED_TRACE(expected.name);
        sf::SoundBuffer buffer;
        ASSERT_TRUE(buffer.loadFromFile((resourceDir() / expected.name).string()));
        EXPECT_EQ(buffer.getSampleRate(), 44100u);
        EXPECT_EQ(buffer.getChannelCount(), 1u);
        const float seconds = buffer.getDuration().asSeconds();
        EXPECT_GE(seconds, expected.minSeconds);
        EXPECT_LE(seconds, expected.maxSeconds);

        const sf::Int16*  s = buffer.getSamples();
        const std::size_t n = static_cast<std::size_t>(buffer.getSampleCount());
        ASSERT_GT(n, 64u);
        int peak = 0;
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        // Audible, and below full scale with headroom (lossy decoding can
        // overshoot the encoded peak a little).
        EXPECT_GT(peak, 32768 / 4);
        EXPECT_LT(peak, 31130) << "peak within 0.45 dB of full scale";

        // No click: the very first and last samples are near zero and the
        // first and last eight stay well below the peak.
        EXPECT_LT(std::abs(static_cast<int>(s[0])), 330);
        EXPECT_LT(std::abs(static_cast<int>(s[n - 1])), 330);
        int edge = 0;
        for (std::size_t i = 0; i < 8; ++i)
            edge = std::max({edge, std::abs(static_cast<int>(s[i])), std::abs(static_cast<int>(s[n - 1 - i]))});
        EXPECT_LT(edge, peak / 8);
    }
}

// The pop is pitched up with the combo (up to twice and more): its body
// must sit low enough to stay sweet there.
TEST(GeneratedSounds, PopSitsInAMidRegisterAndSoundsAreDistinct)
{
    sf::SoundBuffer pop;
    ASSERT_TRUE(pop.loadFromFile((resourceDir() / "pop.wav").string()));
    const sf::Int16*  s     = pop.getSamples();
    const std::size_t n     = static_cast<std::size_t>(pop.getSampleCount());
    const std::size_t from  = n / 5;
    const std::size_t to    = n * 4 / 5;
    int               zeros = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        zeros += (s[i - 1] < 0) != (s[i] < 0);
    const double hz = zeros / 2.0 / (static_cast<double>(to - from) / 44100.0);
    EXPECT_GT(hz, 300.0);
    EXPECT_LT(hz, 1600.0);

    // No two effects are the same recording.
    std::vector<std::vector<sf::Int16>> decoded;
    for (const GeneratedSound& expected : sounds)
    {
        sf::SoundBuffer b;
        ASSERT_TRUE(b.loadFromFile((resourceDir() / expected.name).string()));
        decoded.emplace_back(b.getSamples(), b.getSamples() + b.getSampleCount());
    }
    for (std::size_t i = 0; i < decoded.size(); ++i)
        for (std::size_t j = i + 1; j < decoded.size(); ++j)
            EXPECT_NE(decoded[i], decoded[j]) << sounds[i].name << " and " << sounds[j].name;
}

// ------------------------------------------------------------------ music

struct Decoded
{
    long               rate     = 0;
    int                channels = 0;
    std::vector<short> samples; // interleaved
};

// Decodes the way the game's stream does: libmpg123 with its default
// (gapless) settings, signed 16-bit.
Decoded decodeMp3(const fs::path& path)
{
    Decoded out;
    mpg123_init();
    int            error  = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return out;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK)
    {
        mpg123_format_none(handle);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        int encoding = 0;
        if (mpg123_getformat(handle, &out.rate, &out.channels, &encoding) == MPG123_OK)
        {
            std::vector<unsigned char> buffer(65536);
            while (true)
            {
                std::size_t done   = 0;
                const int   result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
                const auto* s      = reinterpret_cast<const short*>(buffer.data());
                out.samples.insert(out.samples.end(), s, s + done / sizeof(short));
                if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT))
                    break;
            }
        }
        mpg123_close(handle);
    }
    mpg123_delete(handle);
    return out;
}

double rms(const std::vector<short>& s, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

TEST(GeneratedMusic, IsALongStereoLoopWithHeadroomAndNoSeam)
{
    const Decoded music = decodeMp3(resourceDir() / "hibiscus.mp3");
    ASSERT_EQ(music.rate, 44100);
    ASSERT_EQ(music.channels, 2);
    const std::size_t frames = music.samples.size() / 2;
    EXPECT_GE(static_cast<double>(frames) / 44100.0, 20.0);
    ASSERT_GT(frames, 44100u);

    int peak = 0;
    for (short v : music.samples)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    const double peakDb = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GT(peakDb, -9.0);
    EXPECT_LT(peakDb, -3.0) << "music must leave room for the effects";

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch == 0 ? "left" : "right");
        std::vector<short> mono(frames);
        for (std::size_t i = 0; i < frames; ++i)
            mono[i] = music.samples[2 * i + static_cast<std::size_t>(ch)];

        // No gap at either end: encoder priming or padding left in would
        // show as near-silence at the start or the end of the stream.
        const std::size_t window = 441; // 10 ms
        const double      head   = rms(mono, 0, window);
        const double      tail   = rms(mono, frames - window, window);
        const double      body   = rms(mono, frames / 2, 44100);
        EXPECT_GT(head, body * 0.1);
        EXPECT_GT(tail, body * 0.1);
        EXPECT_LT(std::max(head, tail) / std::min(head, tail), 3.0);

        // Across the seam the wave goes on as smoothly as anywhere: the
        // error of a linear prediction over the join is within what the
        // stream shows in its ordinary run.
        std::vector<int> errors;
        errors.reserve(frames);
        for (std::size_t i = 2; i < frames; ++i)
            errors.push_back(std::abs(mono[i] - 2 * mono[i - 1] + mono[i - 2]));
        const auto rank = errors.begin() + static_cast<std::ptrdiff_t>(errors.size() * 999 / 1000);
        std::nth_element(errors.begin(), rank, errors.end());
        const int typicalMax = *rank;
        const int joinA      = std::abs(mono[0] - 2 * mono[frames - 1] + mono[frames - 2]);
        const int joinB      = std::abs(mono[1] - 2 * mono[0] + mono[frames - 1]);
        EXPECT_LE(joinA, typicalMax);
        EXPECT_LE(joinB, typicalMax);
    }
}

// ------------------------------------------------------------------ generator

TEST(AssetGenerator, IsDeterministicAndMakesOnlyWhatIsAsked)
{
    // One of each encoder and a few painters; the backdrop is left out
    // for time.
    const std::vector<std::string> names{"pop.wav", "hex.ogg", "hibiscus.mp3", "cat.png", "bomb.png", "logo.png"};
    TempDir                        first("first");
    TempDir                        second("second");
    ASSERT_EQ(runGenerator(first.path, names), 0) << generatorPath();
    ASSERT_EQ(runGenerator(second.path, names), 0);

    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(first.path))
    {
        ++files;
        EXPECT_NE(std::find(names.begin(), names.end(), entry.path().filename().string()), names.end())
            << "unrequested " << entry.path().filename();
    }
    EXPECT_EQ(files, names.size());
    for (const std::string& n : names)
    {
        const std::vector<std::uint8_t> a = readBytes(first.path / n);
        EXPECT_FALSE(a.empty()) << n;
        EXPECT_EQ(a, readBytes(second.path / n)) << n << " differs between two runs";
    }

    // An unknown name is an error, not silently skipped.
    TempDir third("third");
    EXPECT_NE(runGenerator(third.path, {"nosuchfile.png"}), 0);
}
} // namespace
