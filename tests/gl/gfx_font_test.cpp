// Glyphs rasterised into the shared atlas: reservation with margins, the
// cache, the fallback atlas, metrics, and loading failures.
#include "gl/gfx_fixture.hpp"

#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Font.hpp>
#include <SFML/System/FileInputStream.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using gfxtest::ErrCapture;

// Gives the tests a font opened from the game's font file. Every test builds its own atlas, so the
// packer starts empty and positions such as (0, 0) or (14, 0) can be written down as exact
// numbers. Where a font uses an atlas, the atlas is declared before it and so destroyed after it;
// keep that order, since the font goes on reserving space there long after opening.
class FontTest : public gfxtest::GlTest
{
protected:
    // A null atlas is allowed and leaves the font with a texture of its own. The return value
    // rules out an ASSERT macro, which can only return from a void function, so a failed open
    // records the failure and aborts instead of dereferencing an empty optional.
    wf::Font open(wf::TextureAtlas* atlas)
    {
        std::optional<wf::Font> font = wf::Font::openFromFile(gfxtest::gameFontPath(), atlas);
        if (!font)
        {
            ADD_FAILURE() << "cannot open " << gfxtest::gameFontPath();
            std::abort();
        }
        return std::move(*font);
    }
};

TEST_F(FontTest, GlyphReservesTwoPixelsOfMarginOnEverySide)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(4096);
    wf::Font         font  = open(&atlas);

    // In this font 'x' at 21 pixels is a 10 x 12 bitmap.
    const wf::Glyph& glyph = font.getGlyph(U'x', 21, false);
    // These two are ASSERTs because the literal numbers below are worked out from a 10 x 12 bitmap
    // and mean nothing for another size.
    ASSERT_EQ(glyph.bounds.width, 10.f);
    ASSERT_EQ(glyph.bounds.height, 12.f);
    // textureRect leaves the margin out: the reservation is at (0, 0), the bitmap two pixels in.
    EXPECT_EQ(glyph.textureRect, sf::FloatRect(2.f, 2.f, 10.f, 12.f));

    // The reservation was 14 x 16: the next rectangle starts at x = 14, and
    // a full-width one has to go below y = 16.
    EXPECT_EQ(atlas.getRectPacker().pack({1, 1}), sf::Vector2u(14, 0));
    // A rectangle as wide as the atlas fits beside nothing, so its y shows the full height
    // reserved, 2 + 12 + 2 = 16. The 1 x 1 probe packed before it lies within those rows and does
    // not change the answer.
    EXPECT_EQ(atlas.getRectPacker().pack({4096, 1}), sf::Vector2u(0, 16));

    // The margin is transparent white; inside, white with the coverage as
    // alpha, some of it fully covered.
    const sf::Image pixels     = atlas.getTexture().copyToImage();
    int             opaqueSeen = 0;
    for (unsigned int y = 0; y < 16; ++y)
        for (unsigned int x = 0; x < 14; ++x)
        {
            const sf::Color p      = pixels.getPixel(x, y);
            // Half-open ranges: columns 2 to 11 and rows 2 to 13 hold the bitmap, the rest of the
            // 14 x 16 block is margin.
            const bool      inside = x >= 2 && x < 12 && y >= 2 && y < 14;
            EXPECT_EQ(p.r, 255);
            EXPECT_EQ(p.g, 255);
            EXPECT_EQ(p.b, 255);
            if (!inside)
            {
                EXPECT_EQ(p.a, 0) << x << "," << y;
            }
            opaqueSeen += p.a == 255;
        }
    EXPECT_GT(opaqueSeen, 10);
}

TEST_F(FontTest, GlyphsMatchSfmlsRasterisationOfTheSameFont)
{
    // SFML 2.5 rasterises with the same FreeType settings into pages of its
    // own: bitmaps and advances must come out identical. Its bounds come
    // from the unstroked metrics, so they only agree for plain glyphs; ours
    // are the bitmap's, which is what the quads must cover.
    sf::Font reference;
    ASSERT_TRUE(reference.loadFromFile(gfxtest::gameFontPath()));
    wf::TextureAtlas atlas = gfxtest::makeAtlas(1024);
    wf::Font         font  = open(&atlas);

    struct Case
    {
        std::uint32_t codePoint;
        unsigned int  size;
        bool          bold;
        float         outline;
    };
    const Case cases[] = {{U'x', 24, false, 0.f}, {U'1', 24, false, 1.5f}, {U'$', 32, false, 2.f}, {U'W', 16, true, 0.f},
                          {U'g', 16, false, 1.f}, {U'@', 32, true, 2.f},   {U'Q', 32, false, 0.f}, {U'j', 16, false, 0.f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "U+" << c.codePoint << " size " << c.size << " bold " << c.bold << " outline "
                                        << c.outline);
        // Both glyphs have to be requested before the textures are copied below, because
        // requesting a glyph is what puts its pixels there.
        const wf::Glyph& ours   = font.getGlyph(c.codePoint, c.size, c.bold, c.outline);
        const sf::Glyph& theirs = reference.getGlyph(c.codePoint, c.size, c.bold, c.outline);
        EXPECT_EQ(ours.advance, theirs.advance);
        if (!c.bold && c.outline == 0.f)
        {
            EXPECT_EQ(ours.bounds, theirs.bounds);
        }
        else
        {
            // For bold or stroked glyphs SFML's bounds are no reference, so ours are checked
            // against the size of the bitmap itself.
            EXPECT_EQ(ours.bounds.width, ours.textureRect.width);
            EXPECT_EQ(ours.bounds.height, ours.textureRect.height);
        }
        // The pixel loop walks SFML's rectangle in both images, so a size mismatch has to stop the
        // test before it reads outside our glyph.
        ASSERT_EQ(ours.textureRect.width, static_cast<float>(theirs.textureRect.width));
        ASSERT_EQ(ours.textureRect.height, static_cast<float>(theirs.textureRect.height));

        const sf::Image ourPixels   = font.getTexture().copyToImage();
        const sf::Image theirPixels = reference.getTexture(c.size).copyToImage();
        int             differing   = 0;
        for (int y = 0; y < theirs.textureRect.height; ++y)
            for (int x = 0; x < theirs.textureRect.width; ++x)
            {
                // The same glyph sits at different places in the two textures, so x and y are
                // offsets from each glyph's own corner.
                const sf::Color a = gfxtest::pixelAt(ourPixels, ours.textureRect.left + static_cast<float>(x),
                                                     ours.textureRect.top + static_cast<float>(y));
                const sf::Color b = theirPixels.getPixel(static_cast<unsigned int>(theirs.textureRect.left + x),
                                                         static_cast<unsigned int>(theirs.textureRect.top + y));
                // Only alpha is compared, since it carries the coverage; the bool adds 0 or 1.
                differing += a.a != b.a;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(FontTest, CacheHandsOutTheSameGlyphAndPacksNothingTwice)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(512);
    wf::Font         font  = open(&atlas);

    // This reference is still read after more glyphs are requested, so the cache must not move its
    // entries when it grows.
    const wf::Glyph&   first = font.getGlyph(U'A', 24, false, 1.5f);
    // A one-pixel probe that records where the packer stands after the first glyph.
    const sf::Vector2u next  = *atlas.getRectPacker().pack({1, 1});

    const wf::Glyph& again = font.getGlyph(U'A', 24, false, 1.5f);
    EXPECT_EQ(&first, &again);
    // If the second request had reserved space, this probe would not land right beside the first
    // one. With the first at (30, 0), for example, it must be at (31, 0).
    EXPECT_EQ(atlas.getRectPacker().pack({1, 1}), sf::Vector2u(next.x + 1, next.y));

    // Size, boldness and outline are all part of the key.
    const wf::Glyph* variants[] = {&font.getGlyph(U'A', 24, false, 0.f), &font.getGlyph(U'A', 24, true, 1.5f),
                                   &font.getGlyph(U'A', 16, false, 1.5f), &font.getGlyph(U'A', 24, false, 2.f)};
    for (const wf::Glyph* variant : variants)
    {
        // A different address shows a separate cache entry, a different rectangle a separate
        // reservation.
        EXPECT_NE(variant, &first);
        EXPECT_NE(variant->textureRect, first.textureRect);
    }
    // Bold is one pixel wider in advance; an outline only widens the bitmap.
    EXPECT_EQ(font.getGlyph(U'A', 24, true).advance, font.getGlyph(U'A', 24, false).advance + 1.f);
    EXPECT_EQ(first.advance, font.getGlyph(U'A', 24, false).advance);
    EXPECT_GT(first.bounds.width, font.getGlyph(U'A', 24, false).bounds.width);
}

TEST_F(FontTest, SpaceHasAnAdvanceAndNoAtlasSpace)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(256);
    wf::Font         font  = open(&atlas);

    // The stroked case is tried too, as an outline must not give a blank glyph a bitmap.
    for (const float outline : {0.f, 1.f})
    {
        const wf::Glyph& space = font.getGlyph(U' ', 24, false, outline);
        EXPECT_GT(space.advance, 0.f);
        EXPECT_EQ(space.textureRect, sf::FloatRect());
        EXPECT_EQ(space.bounds, sf::FloatRect());
    }
    // Even an empty bitmap with its margins would have taken 4 x 4 pixels and pushed this probe
    // off the origin.
    EXPECT_EQ(atlas.getRectPacker().pack({1, 1}), sf::Vector2u(0, 0));
}

TEST_F(FontTest, WithoutAnAtlasGlyphsGoToTheFontsOwnTexture)
{
    // A control that is never handed to the font: its handle must differ and its packer must still
    // be empty at the end.
    wf::TextureAtlas shared = gfxtest::makeAtlas(256);
    wf::Font         font   = open(nullptr);

    EXPECT_EQ(font.getTexture().getSize(), sf::Vector2u(1024, 1024));
    EXPECT_TRUE(font.getTexture().isSmooth());
    EXPECT_NE(font.getTexture().getNativeHandle(), shared.getTexture().getNativeHandle());

    const wf::Glyph& glyph = font.getGlyph(U'Q', 32, false);
    EXPECT_EQ(glyph.textureRect.left, 2.f);
    EXPECT_EQ(glyph.textureRect.top, 2.f);
    const sf::Image pixels = font.getTexture().copyToImage();
    int             inked  = 0;
    // The counters are floats to match pixelAt's coordinates; whole numbers this small are exact,
    // so the loop runs once per pixel.
    for (float y = 0; y < glyph.textureRect.height; ++y)
        for (float x = 0; x < glyph.textureRect.width; ++x)
            inked += gfxtest::pixelAt(pixels, 2.f + x, 2.f + y).a > 0;
    EXPECT_GT(inked, 20);

    // The moved font still writes into its own texture.
    wf::Font moved = std::move(font);
    // A font that owns its texture has to keep reaching it after a move, rather than refer back to
    // the object it was moved from.
    EXPECT_EQ(moved.getTexture().getSize(), sf::Vector2u(1024, 1024));
    EXPECT_EQ(moved.getGlyph(U'R', 32, false).textureRect.top, 2.f);
    EXPECT_EQ(shared.getRectPacker().pack({1, 1}), sf::Vector2u(0, 0));
}

TEST_F(FontTest, SetSmoothSwitchesTheAtlasFiltering)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(64);
    wf::Font         font  = open(&atlas);
    EXPECT_TRUE(font.isSmooth());
    font.setSmooth(false);
    EXPECT_FALSE(font.isSmooth());
    // Smoothing is a property of the texture, so switching it through one font affects whatever
    // else is drawn from that atlas.
    EXPECT_FALSE(atlas.getTexture().isSmooth());
    font.setSmooth(true);
    EXPECT_TRUE(atlas.getTexture().isSmooth());
}

TEST_F(FontTest, MetricsMatchSfmlsFont)
{
    sf::Font reference;
    ASSERT_TRUE(reference.loadFromFile(gfxtest::gameFontPath()));
    wf::TextureAtlas atlas = gfxtest::makeAtlas(64);
    wf::Font         font  = open(&atlas);

    EXPECT_EQ(font.getInfo().family, reference.getInfo().family);
    for (const unsigned int size : {16u, 24u, 32u, 57u})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(font.getLineSpacing(size), reference.getLineSpacing(size));
        EXPECT_EQ(font.getUnderlinePosition(size), reference.getUnderlinePosition(size));
        EXPECT_EQ(font.getUnderlineThickness(size), reference.getUnderlineThickness(size));
    }
    // Code point 0 on either side gives no kerning, even when the other side is a real character.
    EXPECT_EQ(font.getKerning(0, U'A', 24), 0.f);
    EXPECT_EQ(font.getKerning(U'A', 0, 24), 0.f);
}

TEST_F(FontTest, KerningIsWholePixelsIncludingHintingDeltas)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(256);
    wf::Font         font  = open(&atlas);
    // The hinting deltas of 'A' (right) and 'V' (left) at 24 px move the pair
    // closer by a whole pixel, which plain kerning tables miss.
    const wf::Glyph& a = font.getGlyph(U'A', 24, false);
    const wf::Glyph& v = font.getGlyph(U'V', 24, false);
    const float      k = font.getKerning(U'A', U'V', 24);
    EXPECT_EQ(k, -1.f);
    // The deltas are in 64ths of a pixel, and rounding may shift the result by up to one pixel.
    // With a difference of -40, for example, -40 / 64 is -0.625, which is 0.375 away from -1 and
    // passes.
    EXPECT_LE(std::abs(k - static_cast<float>(v.lsbDelta - a.rsbDelta) / 64.f), 1.f);
}

TEST_F(FontTest, OpenFromMemoryAndStreamGiveTheSameGlyphs)
{
    std::ifstream           file(gfxtest::gameFontPath(), std::ios::binary);
    // The bytes and the stream are declared before the fonts opened from them, so they outlive
    // those fonts.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that cannot be opened yields an empty vector and no error, so it is caught here.
    ASSERT_FALSE(bytes.empty());
    sf::FileInputStream stream;
    ASSERT_TRUE(stream.open(gfxtest::gameFontPath()));

    wf::TextureAtlas        atlas      = gfxtest::makeAtlas(512);
    wf::Font                fromFile   = open(&atlas);
    std::optional<wf::Font> fromMemory = wf::Font::openFromMemory(bytes.data(), bytes.size(), &atlas);
    std::optional<wf::Font> fromStream = wf::Font::openFromStream(stream, &atlas);
    // Both optionals are dereferenced in the loop below, which is undefined when they are empty.
    ASSERT_TRUE(fromMemory.has_value());
    ASSERT_TRUE(fromStream.has_value());

    const wf::Glyph& a = fromFile.getGlyph(U'k', 32, false, 2.f);
    for (const wf::Font* other : {&*fromMemory, &*fromStream})
    {
        const wf::Glyph& b = other->getGlyph(U'k', 32, false, 2.f);
        EXPECT_EQ(a.bounds, b.bounds);
        EXPECT_EQ(a.advance, b.advance);
        // The three fonts share one atlas but not a cache: the same glyph has the same size in
        // each, at a different place.
        EXPECT_EQ(a.textureRect.width, b.textureRect.width);
        EXPECT_NE(a.textureRect, b.textureRect); // each font reserves its own
        EXPECT_EQ(other->getLineSpacing(32), fromFile.getLineSpacing(32));
    }
}

TEST_F(FontTest, LoadFailuresNameTheSourceAndTheReason)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(64);
    {
        // Each block has its own capture, so the exact comparison sees one failure's message and
        // any extra output breaks it.
        ErrCapture err;
        EXPECT_FALSE(wf::Font::openFromFile("/nonexistent/font.ttf", &atlas).has_value());
        EXPECT_EQ(err.text(), "Failed to load font (/nonexistent/font.ttf): failed to create the font face\n");
    }
    {
        const char garbage[] = "definitely not a font file";
        ErrCapture err;
        // sizeof counts the terminating zero, so 27 bytes are passed. With no path to name, the
        // message says "memory".
        EXPECT_FALSE(wf::Font::openFromMemory(garbage, sizeof garbage, &atlas).has_value());
        EXPECT_EQ(err.text(), "Failed to load font (memory): failed to create the font face\n");
    }
}

TEST_F(FontTest, AGlyphThatDoesNotFitEndsTheProgram)
{
    // In this style the child process runs the test binary afresh up to the statement, instead of
    // carrying on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The atlas and font are made inside the statement, so they exist only in the child. After two
    // pixels of margin on each side a 16 x 16 atlas has room for a 12 x 12 bitmap at most, too
    // small for a 'W' at 64 pixels. The text is matched against the child's error output, and the
    // child must also exit with a failure.
    EXPECT_DEATH(
        {
            wf::TextureAtlas tiny = gfxtest::makeAtlas(16);
            wf::Font         font = open(&tiny);
            (void)font.getGlyph(U'W', 64, false);
        },
        "Failed to reserve texture atlas space for a glyph");
}
} // namespace
