// One picture drawn twice: once through the batch in a single draw, once
// object by object with SFML's sprite and vertex runs and Text::draw. The
// two read-backs must agree up to rasterisation noise at the edges.
#include "gl/gfx_fixture.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/IndexedDraw.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/Text.hpp"

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>

namespace
{
// Background of both pictures. compare() counts a pixel as drawn when it differs from this colour.
const sf::Color clearColor(157, 171, 191, 255);

// A soft disc with a highlight, a little like a bubble.
sf::Image discImage(unsigned int size, sf::Color tint)
{
    sf::Image image;
    image.create(size, size, sf::Color::Transparent);
    // The centre lies at half the size and pixels are measured from their own centres, hence the
    // 0.5 below. Dividing by the radius makes d run from 0 in the middle to 1 at the rim, and
    // corners beyond that stay transparent.
    const float radius = static_cast<float>(size) / 2.f;
    for (unsigned int y = 0; y < size; ++y)
        for (unsigned int x = 0; x < size; ++x)
        {
            const float dx = static_cast<float>(x) + 0.5f - radius, dy = static_cast<float>(y) + 0.5f - radius;
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d > 1.f)
                continue;
            // Brightest at a point 0.4 radii up and left of the centre, fading to zero one radius
            // away from it. For size 48 that point is (14.4, 14.4).
            const float light = std::max(0.f, 1.f - std::hypot(dx + radius * 0.4f, dy + radius * 0.4f) / radius);
            // Clamped before the cast, because a sum above 255 does not fit in a byte: a channel
            // of 220 at half light would give 347.
            auto        mix   = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::min(255.f, c + 255.f * light)); };
            // Alpha falls from 255 in the middle to 255 x 0.4 = 102 at the rim, so overlapping
            // discs depend on the drawing order.
            image.setPixel(x, y,
                           {mix(tint.r), mix(tint.g), mix(tint.b), static_cast<std::uint8_t>(255.f * (1.f - d * d * 0.6f))});
        }
    return image;
}

// Bars of four colours: any wrong texture coordinate shows.
sf::Image stripesImage(unsigned int width, unsigned int height)
{
    const sf::Color colours[] = {sf::Color::Red, sf::Color::Green, sf::Color::Blue, sf::Color::Yellow};
    sf::Image       image;
    image.create(width, height);
    // Integer division picks the colour. At 40 x 24 each bar is 10 pixels wide, and from row 12
    // down the colours move on by one, so (0, 0) is red and (0, 12) is green. Flips in either
    // direction therefore show.
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            image.setPixel(x, y, colours[(x * 4 / width + y * 2 / height) % 4]);
    return image;
}

// Places the two rows of the affine transform in SFML's row-by-row 3 x 3 constructor and fills in
// the constant last row.
sf::Transform toSfml(const wf::Transform& t)
{
    return {t.a00, t.a01, t.a02, t.a10, t.a11, t.a12, 0.f, 0.f, 1.f};
}

// Holds one scene and two ways to draw it into the same target. Both read the same sprites, shapes
// and texts, so a difference between the pictures comes from the drawing.
class BatchScreenshotTest : public gfxtest::GlTest
{
protected:
    // The atlas is declared before the font because the font is opened with it. The rectangles
    // must be in place before buildScene() runs, since it copies them into the sprites and takes a
    // remainder by their count.
    BatchScreenshotTest() :
    m_atlas(gfxtest::makeAtlas(1024)),
    m_font(wf::test::openGameFont(m_atlas))
    {
        sf::Image dot;
        dot.create(1, 1, sf::Color::White);
        m_whiteDot = *m_atlas.add(dot);
        m_rects.push_back(*m_atlas.add(discImage(48, {40, 120, 220, 255})));
        m_rects.push_back(*m_atlas.add(discImage(32, {230, 190, 30, 255})));
        m_rects.push_back(*m_atlas.add(stripesImage(40, 24)));
        EXPECT_TRUE(m_target.create(480, 320));
        buildScene();
    }

    void buildScene()
    {
        constexpr float pi = std::numbers::pi_v<float>;
        // 36 sprites in 4 rows of 9, spaced 52 by 60 pixels, with the images taking turns.
        for (int i = 0; i < 36; ++i)
        {
            wf::Sprite sprite;
            sprite.textureRect = m_rects[static_cast<std::size_t>(i) % m_rects.size()];
            // Mirroring starts at the right edge and uses a negative width: left 100 and width 32
            // become left 132 and width -32. This applies to sprites 3, 10, 17, 24 and 31.
            if (i % 7 == 3) // mirrored
                sprite.textureRect = {sprite.textureRect.left + sprite.textureRect.width, sprite.textureRect.top,
                                      -sprite.textureRect.width, sprite.textureRect.height};
            sprite.position        = {20.f + static_cast<float>(i % 9) * 52.f, 30.f + static_cast<float>(i / 9) * 60.f};
            // The width of a mirrored rectangle is negative, so its absolute value is needed to
            // keep the origin in the middle of the sprite.
            sprite.origin          = {std::abs(sprite.textureRect.width) / 2.f, sprite.textureRect.height / 2.f};
            sprite.scale           = {0.6f + 0.1f * static_cast<float>(i % 5), 0.6f + 0.1f * static_cast<float>(i % 5)};
            sprite.rotationRadians = static_cast<float>(i) * 0.37f - pi;
            // Both casts stay within a byte: at i = 35 green is 255 - 175 = 80 and alpha is 120 +
            // 105 = 225.
            sprite.color           = {255, static_cast<std::uint8_t>(255 - 5 * i), 255, static_cast<std::uint8_t>(120 + 3 * i)};
            m_sprites.push_back(sprite);
        }

        // Only the outline of the ring is visible. It samples the white dot, so the outline colour
        // comes out unchanged, and an origin equal to the radius makes the position its centre.
        m_ring.setPointCount(32);
        m_ring.setFillColor(sf::Color::Transparent);
        m_ring.setTextureRect({0.f, 0.f, 0.f, 0.f});
        m_ring.setOutlineTextureRect(m_whiteDot);
        m_ring.setOutlineColor({255, 0, 0, 128});
        m_ring.setOutlineThickness(1.f);
        m_ring.setRadius(70.f);
        m_ring.setOrigin({70.f, 70.f});
        m_ring.setPosition({240.f, 160.f});

        m_box.setSize({90.f, 16.f});
        m_box.setTextureRect(m_whiteDot);
        m_box.setOutlineTextureRect(m_whiteDot);
        // A translucent fill under an opaque outline, so blending and the order of the two runs
        // both matter.
        m_box.setFillColor({255, 255, 255, 75});
        m_box.setOutlineColor({0, 0, 255, 255});
        m_box.setOutlineThickness(2.f);
        m_box.setPosition({350.f, 280.f});
        m_box.setRotation(-0.2f);

        struct Label
        {
            const char*  string;
            unsigned int size;
            float        outline;
            sf::Vector2f position;
            float        rotation;
        };
        for (const Label& label :
             {Label{"Whiskerfoam", 32, 2.f, {30.f, 250.f}, 0.f}, Label{"+$1,250", 16, 1.f, {300.f, 40.f}, 0.3f},
              Label{"x12 combo", 24, 1.5f, {200.f, 120.f}, -0.15f}})
        {
            wf::Text text(m_font, label.string, label.size);
            text.setOutlineThickness(label.outline);
            text.setOutlineColor({50, 84, 135, 255});
            text.setPosition(label.position);
            text.setRotation(label.rotation);
            // Measured once the string, size and outline are set. Half the bounds as origin makes
            // the label turn about its middle and not its corner.
            text.setOrigin({text.getLocalBounds().width / 2.f, text.getLocalBounds().height / 2.f});
            m_texts.push_back(std::move(text));
        }
    }

    [[nodiscard]] sf::RenderStates atlasStates() const
    {
        sf::RenderStates states;
        states.texture = &m_atlas.getTexture();
        return states;
    }

    // Adds sprites, ring, box and texts in the order drawOneByOne() draws them. Much of the scene
    // is translucent, so another order would blend to other colours. The clear comes first because
    // both methods share one target.
    sf::Image drawBatched()
    {
        m_target.clear(clearColor);
        wf::CPUDrawableBatch batch;
        for (const wf::Sprite& sprite : m_sprites)
            batch.add(sprite);
        batch.add(m_ring);
        batch.add(m_box);
        for (const wf::Text& text : m_texts)
            batch.add(text);
        wf::draw(m_target, batch, atlasStates());
        m_target.display();
        return m_target.getTexture().copyToImage();
    }

    void drawRun(const wf::Shape& shape, const std::vector<sf::Vertex>& run, sf::PrimitiveType type)
    {
        // A fan or strip needs at least three vertices for its first triangle.
        if (run.size() < 3)
            return;
        sf::RenderStates states = atlasStates();
        // The shape's vertices are in local coordinates here, so its placement has to be passed
        // along as the transform.
        states.transform =
            toSfml(wf::makeTransform(shape.getPosition(), shape.getScale(), shape.getOrigin(), shape.getRotation()));
        m_target.draw(run.data(), run.size(), type, states);
    }

    // Produces the reference picture with a separate draw for each sprite, each vertex run and
    // each text.
    sf::Image drawOneByOne()
    {
        m_target.clear(clearColor);
        for (const wf::Sprite& sprite : m_sprites)
        {
            // Atlas rectangles lie on whole pixels, so the casts lose nothing. The negative width
            // of a mirrored sprite is passed on, and SFML flips the image for it.
            sf::Sprite sfSprite(m_atlas.getTexture(),
                                sf::IntRect(static_cast<int>(sprite.textureRect.left), static_cast<int>(sprite.textureRect.top),
                                            static_cast<int>(sprite.textureRect.width),
                                            static_cast<int>(sprite.textureRect.height)));
            sfSprite.setColor(sprite.color);
            sf::RenderStates states;
            // The whole placement goes in through the states and the SFML sprite keeps its default
            // position, so its own angle in degrees is never involved.
            states.transform = toSfml(wf::makeTransform(sprite.position, sprite.scale, sprite.origin, sprite.rotationRadians));
            m_target.draw(sfSprite, states);
        }
        // The casts give both pointers one type, which the braced list needs for the loop to
        // compile.
        for (const wf::Shape* shape : {static_cast<const wf::Shape*>(&m_ring), static_cast<const wf::Shape*>(&m_box)})
        {
            drawRun(*shape, shape->getFillVertices(), sf::TriangleFan);
            drawRun(*shape, shape->getOutlineVertices(), sf::TriangleStrip);
        }
        for (const wf::Text& text : m_texts)
            text.draw(m_target);
        m_target.display();
        return m_target.getTexture().copyToImage();
    }

    wf::TextureAtlas           m_atlas;
    wf::Font                   m_font;
    sf::FloatRect              m_whiteDot;
    std::vector<sf::FloatRect> m_rects;
    sf::RenderTexture          m_target;
    std::vector<wf::Sprite>    m_sprites;
    wf::CircleShape            m_ring;
    wf::RectangleShape         m_box;
    std::vector<wf::Text>      m_texts;
};

struct Difference
{
    std::size_t differing{0}; // pixels off by more than the tolerance
    std::size_t drawn{0};     // pixels that are not the clear colour
};

// Compares the pictures over the first one's size, so the second must be at least as large. The
// drawn count looks only at the first picture.
Difference compare(const sf::Image& a, const sf::Image& b, int tolerance)
{
    Difference result;
    for (unsigned int y = 0; y < a.getSize().y; ++y)
        for (unsigned int x = 0; x < a.getSize().x; ++x)
        {
            const sf::Color p = a.getPixel(x, y), q = b.getPixel(x, y);
            // Takes the largest difference among red, green and blue and leaves alpha out. A
            // difference equal to the tolerance is still accepted.
            const int       d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            result.differing += d > tolerance;
            result.drawn += p != clearColor;
        }
    return result;
}

// Writes the picture only when the environment variable names a directory. The result of saving is
// ignored, so an unwritable directory does not fail the test.
void saveForInspection(const sf::Image& image, const std::string& name)
{
    if (const char* dir = std::getenv("WF_BINARY_DIR"))
        image.saveToFile((std::filesystem::path(dir) / name).string());
}

TEST_F(BatchScreenshotTest, OneBatchedDrawLooksLikeDrawingEachObject)
{
    // Drawn once, before the loop changes the strategy, and used as the reference for every
    // strategy.
    const sf::Image reference = drawOneByOne();
    saveForInspection(reference, "gfx_screenshot_one_by_one.png");

    const wf::IndexedDrawStrategy previous = wf::getIndexedDrawStrategy();
    for (const auto strategy : {wf::IndexedDrawStrategy::StreamingBuffers, wf::IndexedDrawStrategy::ClientArrays,
                                wf::IndexedDrawStrategy::ExpandedTriangles})
    {
        SCOPED_TRACE(static_cast<int>(strategy));
        wf::setIndexedDrawStrategy(strategy);
        const sf::Image batched = drawBatched();
        // Saves just the picture made with the strategy that was active at the start, so one file
        // is written and not overwritten by the others.
        if (strategy == previous)
            saveForInspection(batched, "gfx_screenshot_batched.png");

        const Difference difference = compare(batched, reference, 24);
        // The scene covers a good part of the picture...
        EXPECT_GT(difference.drawn, 480u * 320u / 5u);
        // ...and the two ways differ only where a float rounding moved an
        // edge across a pixel centre.
        EXPECT_LT(difference.differing, 480u * 320u / 1000u) << difference.differing << " pixels differ";
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so this line is reached
    // even when a strategy fails.
    wf::setIndexedDrawStrategy(previous);
}

TEST_F(BatchScreenshotTest, ComparisonNoticesAMissingObject)
{
    // The tolerance above must not hide a whole object: drop one sprite from
    // the batched picture and the difference has to show.
    const sf::Image reference = drawOneByOne();
    // Sprite 10 is a hard case: the 32-pixel disc at the smallest scale, 0.6, is about 19 pixels
    // across. That is roughly 290 pixels, still well above the limit of 153.
    m_sprites.erase(m_sprites.begin() + 10);
    const sf::Image batched = drawBatched();
    EXPECT_GT(compare(batched, reference, 24).differing, 480u * 320u / 1000u);
}
} // namespace
