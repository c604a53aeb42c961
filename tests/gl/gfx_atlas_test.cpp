// The atlas on a real GL texture: placement, uploads, copies and failures.
#include "gl/gfx_fixture.hpp"

#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Image.hpp>

#include <vector>

namespace
{
using gfxtest::ErrCapture;
using AtlasTest = gfxtest::GlTest;

// Makes a 1 x 1 white texture with the default load settings. The check is an EXPECT because
// gtest's ASSERT macros only work in functions that return void. If loading fails, the failure is
// recorded and an empty texture comes back, so the empty optional is never dereferenced.
sf::Texture whiteDot()
{
    sf::Image image;
    image.create(1, 1, sf::Color::White);
    std::optional<sf::Texture> texture = wf::loadTextureFromImage(image, {});
    EXPECT_TRUE(texture.has_value());
    return texture ? *texture : sf::Texture{};
}

TEST_F(AtlasTest, WhiteDotFirstThenImagesBesideIt)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(4096);
    EXPECT_EQ(atlas.getRectPacker().getSize(), sf::Vector2u(4096, 4096));

    const sf::Texture dot = whiteDot();
    // The first rectangle takes the corner and later ones follow with no gap: the dot ends at x =
    // 1, the 3-wide image at 1 + 3 = 4, and the raw pixels start there.
    EXPECT_EQ(atlas.add(dot), sf::FloatRect(0.f, 0.f, 1.f, 1.f));

    sf::Image image;
    image.create(3, 2, sf::Color(10, 20, 30, 40));
    // Marks the far corner of the 3 x 2 image. It must turn up at (1 + 2, 0 + 1) = (3, 1), which
    // fails if rows are swapped or the upload is cut short.
    image.setPixel(2, 1, sf::Color(200, 100, 50, 255));
    EXPECT_EQ(atlas.add(image), sf::FloatRect(1.f, 0.f, 3.f, 2.f));

    // Four bytes per pixel in RGBA order, so the 2 x 1 size below reads exactly these eight bytes.
    const std::vector<unsigned char> raw = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(atlas.add(raw.data(), {2, 1}), sf::FloatRect(4.f, 0.f, 2.f, 1.f));

    // What each add wrote is where its rectangle says.
    const sf::Image pixels = atlas.getTexture().copyToImage();
    EXPECT_EQ(pixels.getPixel(0, 0), sf::Color::White);
    EXPECT_EQ(pixels.getPixel(1, 0), sf::Color(10, 20, 30, 40));
    EXPECT_EQ(pixels.getPixel(3, 1), sf::Color(200, 100, 50, 255));
    EXPECT_EQ(pixels.getPixel(4, 0), sf::Color(1, 2, 3, 4));
    EXPECT_EQ(pixels.getPixel(5, 0), sf::Color(5, 6, 7, 8));
}

TEST_F(AtlasTest, FailuresWriteThePackerLineThenTheAtlasLine)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(64);
    // One pixel wider than the atlas, the smallest width that cannot fit.
    sf::Image        tooWide;
    tooWide.create(65, 1, sf::Color::Red);
    {
        // Each case captures in its own scope, so the exact comparison sees only the lines of that
        // one add, in the order they were written.
        ErrCapture err;
        EXPECT_FALSE(atlas.add(tooWide).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {65, 1}: no room to pack\n"
                              "Failed to pack pixel array rectangle for texture atlas\n");
    }
    {
        ErrCapture err;
        // The null pointer goes with a zero width. The expected text is the packer's, so the size
        // is refused before pixels are needed.
        EXPECT_FALSE(atlas.add(nullptr, {0, 4}).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {0, 4}: zero-sized coordinate\n"
                              "Failed to pack pixel array rectangle for texture atlas\n");
    }
    {
        // Created before the capture starts, so that only the failed add can contribute to the
        // compared text.
        std::optional<sf::Texture> big = wf::createTexture({128, 8}, {});
        ASSERT_TRUE(big.has_value());
        ErrCapture err;
        EXPECT_FALSE(atlas.add(*big).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {128, 8}: no room to pack\n"
                              "Failed to pack texture rectangle for texture atlas\n");
    }
    {
        const sf::Texture never; // no GL texture, size 0 x 0
        ErrCapture        err;
        EXPECT_FALSE(atlas.add(never).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {0, 0}: zero-sized coordinate\n"
                              "Failed to pack texture rectangle for texture atlas\n");
    }

    // Nothing above took space: a later request still gets the corner.
    sf::Image fits;
    // Exactly the size of the atlas: a single pixel still reserved by one of the failed adds would
    // leave no room for it.
    fits.create(64, 64, sf::Color::Blue);
    EXPECT_EQ(atlas.add(fits), sf::FloatRect(0.f, 0.f, 64.f, 64.f));
}

TEST_F(AtlasTest, TextureCopyLandsAtTheReservedPlace)
{
    wf::TextureAtlas atlas = gfxtest::makeAtlas(256);
    sf::Image        image;
    image.create(5, 7, sf::Color(9, 99, 199, 255));
    // Marks the last pixel. After the second add it is expected at (5 + 4, 0 + 6) = (9, 6), which
    // checks the extent of the texture copy as well as its start.
    image.setPixel(4, 6, sf::Color(1, 2, 3, 255));
    ASSERT_TRUE(atlas.add(image).has_value()); // 5 x 7 at the corner

    std::optional<sf::Texture> source = wf::loadTextureFromImage(image, {});
    ASSERT_TRUE(source.has_value());
    const std::optional<sf::FloatRect> rect = atlas.add(*source);
    ASSERT_TRUE(rect.has_value());
    // 5 rounds up to the packer's alignment while searching, but the first
    // rectangle occupies exactly 5 columns.
    EXPECT_EQ(*rect, sf::FloatRect(5.f, 0.f, 5.f, 7.f));

    const sf::Image pixels = atlas.getTexture().copyToImage();
    EXPECT_EQ(pixels.getPixel(5, 0), sf::Color(9, 99, 199, 255));
    EXPECT_EQ(pixels.getPixel(9, 6), sf::Color(1, 2, 3, 255));
}

TEST_F(AtlasTest, MovingAnAtlasKeepsTextureAndReservations)
{
    wf::TextureAtlas first  = gfxtest::makeAtlas(128);
    // The native handle identifies the GL texture, so finding it unchanged after a move shows the
    // texture was handed over and not recreated.
    const unsigned   handle = first.getTexture().getNativeHandle();
    sf::Image        image;
    // Fills the full width and 100 of 128 rows, leaving only the strip from y = 100. A packer that
    // lost its state in the move would offer (0, 0) instead.
    image.create(128, 100, sf::Color::Green);
    ASSERT_TRUE(first.add(image).has_value());

    wf::TextureAtlas second(std::move(first));
    EXPECT_EQ(second.getTexture().getNativeHandle(), handle);
    EXPECT_EQ(second.getTexture().getSize(), sf::Vector2u(128, 128));
    sf::Image small;
    small.create(4, 4, sf::Color::Red);
    EXPECT_EQ(second.add(small), sf::FloatRect(0.f, 100.f, 4.f, 4.f));

    // The target of the assignment already has a smaller texture and packer of its own, and both
    // must be replaced. The place (4, 100) is outside 16 x 16 and lies just right of the square
    // added through the second atlas.
    wf::TextureAtlas third = gfxtest::makeAtlas(16);
    third                  = std::move(second);
    EXPECT_EQ(third.getTexture().getNativeHandle(), handle);
    EXPECT_EQ(third.add(small), sf::FloatRect(4.f, 100.f, 4.f, 4.f));
}

TEST_F(AtlasTest, TextureSettingsMapOntoSfml)
{
    // All four combinations are tried. The two mixed ones would fail if the flags were swapped on
    // their way to SFML.
    struct Case
    {
        bool sRgb, smooth;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        std::optional<sf::Texture> created = wf::createTexture({8, 4}, {.sRgb = c.sRgb, .smooth = c.smooth});
        ASSERT_TRUE(created.has_value());
        EXPECT_EQ(created->getSize(), sf::Vector2u(8, 4));
        EXPECT_EQ(created->isSrgb(), c.sRgb);
        EXPECT_EQ(created->isSmooth(), c.smooth);
    }
    // A zero in either dimension gives an empty optional, not an empty texture.
    EXPECT_FALSE(wf::createTexture({0, 4}, {}).has_value());
    EXPECT_FALSE(wf::createTexture({4, 0}, {}).has_value());

    sf::Image image;
    image.create(6, 6, sf::Color::Black);
    // The area below starts at (2, 2), so this pixel becomes (3 - 2, 2 - 2) = (1, 0) in the part.
    image.setPixel(3, 2, sf::Color::Yellow);
    std::optional<sf::Texture> part = wf::loadTextureFromImage(image, {.sRgb = false, .area = {2, 2, 3, 3}, .smooth = true});
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->getSize(), sf::Vector2u(3, 3));
    EXPECT_TRUE(part->isSmooth());
    EXPECT_EQ(part->copyToImage().getPixel(1, 0), sf::Color::Yellow);

    // With default settings the whole image is loaded and smoothing stays off.
    std::optional<sf::Texture> whole = wf::loadTextureFromImage(image, {});
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->getSize(), sf::Vector2u(6, 6));
    EXPECT_FALSE(whole->isSmooth());

    ErrCapture err; // SFML explains the missing file itself
    EXPECT_FALSE(wf::loadTextureFromFile("/nonexistent/whiskerfoam.png", {}).has_value());
    // Looks only for the path, so the test does not depend on the rest of SFML's message.
    EXPECT_NE(err.text().find("/nonexistent/whiskerfoam.png"), std::string::npos);
}
} // namespace
