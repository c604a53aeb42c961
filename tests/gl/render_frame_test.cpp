// Drawing a frame: what goes into the world batch, the heads-up texts and
// rectangles, and the pixels of whole frames rendered off-screen.

#include "game/Cat.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/SpriteQuad.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/FrameScene.hpp"
#include "support/GameAssets.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::packSolid;
using test::solidTexture;

[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

// The colours are far enough apart that a single pixel tells which layer was drawn there.
const sf::Color clearColor{157, 171, 191};
const sf::Color bubbleRed{255, 0, 0};
const sf::Color backgroundBlue{20, 40, 200};
const sf::Color logoRed{230, 10, 10};

// Vertices per entry in the batch.
constexpr std::size_t spriteVertices      = 4;
constexpr std::size_t ringFillVertices    = 34; // 32 points, the centre and the closing point
// Two vertices, inner and outer, for each of the 32 points and once more to close the ring: 33 * 2
// = 66.
constexpr std::size_t ringOutlineVertices = 66;

// A hidden GL context before the scene's textures.
struct HiddenContext
{
    sf::Context context;
};

// Base classes are built in the order listed here, so the GL context exists before FrameScene gets
// its textures, and it outlives them on the way down. Swapping the two would create textures
// without the fixture's context.
class FrameDrawing : public ::testing::Test, protected HiddenContext, protected test::FrameScene
{
protected:
    FrameDrawing() :
    FrameScene(solidTexture(300, 300, backgroundBlue), solidTexture(200, 100, logoRed))
    {
        // Nearly every image has a size of its own, even where the colours are equal. A mix-up of
        // two kinds then shows in the texture coordinates or in the size of the quad, as with the
        // cats at heights 80, 82, 84 and 86.
        rects.whiteDot     = packSolid(atlas, 1, 1, sf::Color::White);
        rects.bubble       = packSolid(atlas, 64, 64, bubbleRed);
        rects.starBubble   = packSolid(atlas, 60, 62, sf::Color::Yellow);
        rects.bomb         = packSolid(atlas, 70, 80, sf::Color::Black);
        rects.cat          = packSolid(atlas, 100, 80, sf::Color::Green);
        rects.unicat       = packSolid(atlas, 100, 82, sf::Color::Green);
        rects.devilcat     = packSolid(atlas, 100, 84, sf::Color::Green);
        rects.witchcat     = packSolid(atlas, 100, 86, sf::Color::Green);
        rects.catPaw       = packSolid(atlas, 20, 20, sf::Color::Green);
        rects.unicatPaw    = packSolid(atlas, 21, 20, sf::Color::Green);
        rects.devilcatPaw  = packSolid(atlas, 22, 20, sf::Color::Green);
        rects.witchcatPaw  = packSolid(atlas, 23, 20, sf::Color::Green);
        rects.particle     = packSolid(atlas, 8, 8, sf::Color::Cyan);
        rects.starParticle = packSolid(atlas, 9, 9, sf::Color::Cyan);
        rects.fireParticle = packSolid(atlas, 10, 10, sf::Color::Cyan);
        rects.hexParticle  = packSolid(atlas, 11, 11, sf::Color::Cyan);
    }

    // Builds a cat whose type, place, range offset and timer are the test's choice. The body uses
    // the plain cat image whatever the type, so a type shows only in what is drawn around it. The
    // origin (50, 40) is half of that 100 x 80 image, and the paw is a copy of the body with
    // another image.
    Cat makeTestCat(CatType type, sf::Vector2f position, sf::Vector2f rangeOffset, float cooldownTimer)
    {
        Sprite body;
        body.position    = position;
        body.scale       = {0.2f, 0.2f};
        body.textureRect = rects.cat;
        body.origin      = {50.f, 40.f};
        Sprite paw       = body;
        paw.textureRect  = rects.catPaw;
        return Cat{type, position, rangeOffset, 0.f, body, paw, cooldownTimer, Text(font, "Ciccio", 24), Text(font, "0 pops", 16),
                   0.f,  0.f,      0.f,         0};
    }

    // This refers to the live storage of the batch, so the next fillWorldBatch() changes what it
    // shows. A test that compares two fills has to copy the first one.
    [[nodiscard]] const TrivialVector<sf::Vertex>& vertices() const { return batch.getStorage().vertices; }

    // Centre and radius span of the ring of the cat whose entries start at `first`.
    struct Ring
    {
        sf::Vector2f centre;
        float        innerRadius;
        float        outerRadius;
        sf::Color    outlineColor;
        bool         outlineOnWhiteDot;
        bool         fillInvisible;
    };
    // Measures a ring from its raw vertices. For the first cat, body and paw take entries 0 to 7,
    // the fill 8 to 41 and the outline 42 to 107. This holds only for a batch filled with
    // DrawPath::Literal, as the lean path leaves the fill out and shifts everything after it.
    Ring ringAt(std::size_t first) const
    {
        const auto&       v       = vertices();
        const std::size_t fill    = first + 2 * spriteVertices;
        const std::size_t outline = fill + ringFillVertices;
        // The start values are chosen to be overruled: any real distance is below 1e9 and above 0,
        // and the two flags stay true until one vertex breaks them. The first fill vertex is the
        // centre of the fan.
        Ring              ring{v[fill].position, 1e9f, 0.f, v[outline].color, true, true};
        for (std::size_t i = fill; i < outline; ++i)
            ring.fillInvisible = ring.fillInvisible && v[i].color.a == 0;
        for (std::size_t i = outline; i < outline + ringOutlineVertices; ++i)
        {
            const sf::Vector2f d = v[i].position - ring.centre;
            const float        r = std::sqrt(d.x * d.x + d.y * d.y);
            ring.innerRadius     = std::min(ring.innerRadius, r);
            ring.outerRadius     = std::max(ring.outerRadius, r);
            // An outline has no image of its own. Pointing all its vertices at the white dot lets
            // it share the atlas, and so the batch, with the sprites.
            ring.outlineOnWhiteDot =
                ring.outlineOnWhiteDot && v[i].texCoords == sf::Vector2f(rects.whiteDot.left, rects.whiteDot.top);
            EXPECT_EQ(v[i].color, ring.outlineColor) << "outline vertex " << i - outline;
        }
        return ring;
    }
};

TEST_F(FrameDrawing, AnEmptyWorldLeavesTheBatchEmpty)
{
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    EXPECT_EQ(vertices().size(), 0u);
    EXPECT_EQ(batch.getStorage().indices.size(), 0u);

    // Filling again after a busy frame clears what was there.
    state.bubbles.push_back(Bubble{{100.f, 100.f}, {0.f, 0.f}, 0.1f, 3.2f, 0.f, BubbleType::Normal});
    // One bubble is one quad, so exactly four vertices prove that it was added once; the last
    // fill, after the bubble is gone, has to bring the count back to zero.
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    EXPECT_EQ(vertices().size(), spriteVertices);
    state.bubbles.clear();
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    EXPECT_EQ(vertices().size(), 0u);
}

struct RingCase
{
    CatType      type;
    sf::Vector2f rangeOffset;
    float        cooldownTimer;
    sf::Color    expected;
};

TEST_F(FrameDrawing, RangeRingsShowTheCooldownInTheirKindsColour)
{
    // The outline's alpha is the elapsed share of the cooldown times 128, never below 0. The Witch
    // row at 250 ms expects 32, a quarter of 128, and a negative timer gives 0 instead of wrapping
    // round to a visible value.
    const RingCase cases[] = {
        {CatType::Normal, {0.f, 0.f}, 1000.f, {0, 0, 255, 128}}, // ready
        {CatType::Normal, {0.f, 0.f}, 0.f, {0, 0, 255, 0}},      // just acted
        {CatType::Normal, {0.f, 0.f}, -1000.f, {0, 0, 255, 0}},  // carried
        {CatType::Normal, {0.f, 0.f}, 999.f, {0, 0, 255, 127}},  // 127.872, truncated
        {CatType::Uni, {0.f, -100.f}, 1000.f, {64, 0, 128, 64}}, // half of 2000 ms
        {CatType::Devil, {0.f, 100.f}, 5000.f, {255, 0, 0, 128}}, {CatType::Witch, {0.f, 0.f}, 250.f, {0, 255, 0, 32}},
    };
    const sf::Vector2f at{500.f, 300.f};
    for (const RingCase& c : cases)
    {
        // Only one cat may be present, because ringAt(0) reads the entries of the first.
        state.cats.clear();
        state.cats.push_back(makeTestCat(c.type, at, c.rangeOffset, c.cooldownTimer));
        fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);

        const Ring  ring   = ringAt(0);
        const float radius = state.catRangeByType[static_cast<std::size_t>(c.type)];
        EXPECT_EQ(ring.outlineColor, c.expected) << "type " << int(c.type) << " timer " << c.cooldownTimer;
        EXPECT_NEAR(ring.centre.x, at.x + c.rangeOffset.x, 1e-3f);
        EXPECT_NEAR(ring.centre.y, at.y + c.rangeOffset.y, 1e-3f);
        // The inner edge lies on the range itself and the outer edge one pixel beyond it, so the
        // outline grows outwards and the clear area inside is the true range.
        EXPECT_NEAR(ring.innerRadius, radius, 0.05f);
        EXPECT_NEAR(ring.outerRadius, radius + 1.f, 0.05f);
        EXPECT_TRUE(ring.outlineOnWhiteDot);
        EXPECT_TRUE(ring.fillInvisible);
    }
}

TEST_F(FrameDrawing, CatsComeWithBodyPawRingNameAndStatusInThatOrder)
{
    // The ranges are read from the state on every fill and not stored with the cat, so a change
    // here needs no update of the cats.
    state.catRangeByType[0] = 100.8f; // an upgraded range is drawn at once
    state.cats.push_back(makeTestCat(CatType::Normal, {200.f, 300.f}, {0.f, 0.f}, 500.f));
    state.cats.push_back(makeTestCat(CatType::Devil, {900.f, 300.f}, {0.f, 100.f}, 5000.f));
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);

    const Cat&        first       = state.cats[0];
    // The number of glyph vertices depends on the font and the string, so it is taken from the
    // texts themselves instead of being written down.
    const std::size_t nameCount   = first.nameText.getVertices().size();
    const std::size_t statusCount = first.statusText.getVertices().size();
    ASSERT_GT(nameCount, 0u);
    ASSERT_GT(statusCount, 0u);
    // The fixed part is 8 + 34 + 66 = 108 vertices. Both cats carry the same two strings, which is
    // why one count serves for both and the second cat starts at perCat.
    const std::size_t perCat = 2 * spriteVertices + ringFillVertices + ringOutlineVertices + nameCount + statusCount;
    ASSERT_EQ(vertices().size(), 2 * perCat);

    const auto& v = vertices();
    // Body first, then the paw: their texture coordinates tell them apart.
    EXPECT_EQ(v[0].texCoords, sf::Vector2f(rects.cat.left, rects.cat.top));
    // Vertex 4 is the first corner of the second quad.
    EXPECT_EQ(v[4].texCoords, sf::Vector2f(rects.catPaw.left, rects.catPaw.top));
    EXPECT_NEAR(ringAt(0).innerRadius, 100.8f, 0.05f);
    // The name's first vertex is the name text's own first vertex, moved to
    // where the text stands (the identity here).
    const std::size_t name = 2 * spriteVertices + ringFillVertices + ringOutlineVertices;
    EXPECT_EQ(v[name].position, first.nameText.getVertices()[0].position);
    EXPECT_EQ(v[name + nameCount].position, first.statusText.getVertices()[0].position);

    // The Devil's ring is centred on its offset position, 300 + 100 = 400, and not on the cat.
    const Ring devilRing = ringAt(perCat);
    EXPECT_NEAR(devilRing.centre.y, 400.f, 1e-3f);
    EXPECT_EQ(devilRing.outlineColor, sf::Color(255, 0, 0, 128));
}

// The game's own path leaves out exactly the rings' transparent fills: the
// rest of the batch, vertex for vertex and triangle for triangle, is the
// recipe's.
TEST_F(FrameDrawing, TheLeanBatchIsTheRecipeWithoutTheRingFills)
{
    state.cats.push_back(makeTestCat(CatType::Normal, {200.f, 300.f}, {0.f, 0.f}, 500.f));
    state.cats.push_back(makeTestCat(CatType::Witch, {900.f, 300.f}, {0.f, 100.f}, 100.f));
    state.bubbles.push_back(Bubble{{100.f, 200.f}, {0.f, 0.f}, 0.1f, 3.2f, 0.f, BubbleType::Normal});

    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    // Copies, because the lean fill below overwrites the storage that vertices() refers to.
    const std::vector<sf::Vertex>    literal(vertices().begin(), vertices().end());
    const auto&                      literalIndexStore = batch.getStorage().indices;
    const std::vector<std::uint32_t> literalIndices(literalIndexStore.begin(), literalIndexStore.end());
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Lean);
    const auto& lean        = vertices();
    const auto& leanIndices = batch.getStorage().indices;

    // Each cat's ring fill in the recipe's batch follows its body and paw.
    std::vector<bool> isFill(literal.size(), false);
    std::size_t       catStart = 0;
    for (const Cat& cat : state.cats)
    {
        const std::size_t fill = catStart + 2 * spriteVertices;
        for (std::size_t i = fill; i < fill + ringFillVertices; ++i)
        {
            isFill[i] = true;
            EXPECT_EQ(literal[i].color.a, 0) << "the fill is what shows nothing";
        }
        // Cats differ in length with their texts, so the start of the next one is a running sum
        // and not a multiple.
        catStart += 2 * spriteVertices + ringFillVertices + ringOutlineVertices + cat.nameText.getVertices().size() +
                    cat.statusText.getVertices().size();
    }
    // Guards the walk above: if the assumed layout were off by even one vertex, the wrong entries
    // would be marked and the comparison would mean nothing.
    ASSERT_EQ(catStart + spriteVertices, literal.size()); // the bubble's quad comes last

    // The recipe's vertices and triangles with the fills taken out, renumbered.
    std::vector<sf::Vertex>    kept;
    // Maps an old vertex number to its new one. With 34 fill vertices gone, the first outline
    // vertex moves from 42 to 8. Dropped vertices keep the value 0, which is not read, as their
    // triangles are skipped too.
    std::vector<std::uint32_t> newIndex(literal.size(), 0);
    for (std::size_t i = 0; i < literal.size(); ++i)
        if (!isFill[i])
        {
            newIndex[i] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(literal[i]);
        }
    std::vector<std::uint32_t> keptIndices;
    // Indices come in threes. The first one decides for the whole triangle, because a fill's
    // triangles use no vertices but the fill's own.
    for (std::size_t t = 0; t < literalIndices.size(); t += 3)
        if (!isFill[literalIndices[t]])
            for (std::size_t k = 0; k < 3; ++k)
                keptIndices.push_back(newIndex[literalIndices[t + k]]);

    ASSERT_EQ(lean.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(lean[i].position, kept[i].position) << "vertex " << i;
        EXPECT_EQ(lean[i].color, kept[i].color) << "vertex " << i;
        EXPECT_EQ(lean[i].texCoords, kept[i].texCoords) << "vertex " << i;
    }
    // Equal sequences, not just equal sets: the order of the triangles is the order in which they
    // are painted.
    EXPECT_EQ(std::vector<std::uint32_t>(leanIndices.begin(), leanIndices.end()), keptIndices);
}

TEST_F(FrameDrawing, BubblesAreCentredOnTheirPositionWithTheirKindsImage)
{
    state.bubbles = {
        Bubble{{100.f, 200.f}, {0.f, 0.f}, 0.1f, 3.2f, 0.f, BubbleType::Normal},
        Bubble{{300.f, 200.f}, {0.f, 0.f}, 0.05f, 1.6f, 0.f, BubbleType::Star},
        Bubble{{500.f, 200.f}, {0.f, 0.f}, 0.1f, 3.2f, 0.7f, BubbleType::Bomb},
    };
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    ASSERT_EQ(vertices().size(), 3 * spriteVertices);

    const sf::FloatRect expectedRects[] = {rects.bubble, rects.starBubble, rects.bomb};
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Corner 0 is the top left, 2 the top right and 3 the bottom right of the image, before
        // any rotation.
        const sf::Vertex*    quad = &vertices()[i * spriteVertices];
        const sf::FloatRect& rect = expectedRects[i];
        EXPECT_EQ(quad[0].texCoords, sf::Vector2f(rect.left, rect.top)) << "bubble " << i;
        EXPECT_EQ(quad[3].texCoords, sf::Vector2f(rect.left + rect.width, rect.top + rect.height)) << "bubble " << i;

        // Rotated or not, the quad's centre is the bubble and its sides are
        // the image's size times the bubble's scale.
        const sf::Vector2f centre = (quad[0].position + quad[3].position) / 2.f;
        EXPECT_NEAR(centre.x, state.bubbles[i].position.x, 1e-3f) << "bubble " << i;
        EXPECT_NEAR(centre.y, state.bubbles[i].position.y, 1e-3f) << "bubble " << i;
        // The top edge, measured as a length so that a turned quad passes too. The normal bubble
        // gives 64 * 0.1 = 6.4, the star 60 * 0.05 = 3 and the bomb 70 * 0.1 = 7.
        const sf::Vector2f side = quad[2].position - quad[0].position;
        EXPECT_NEAR(std::hypot(side.x, side.y), rect.width * state.bubbles[i].scale, 1e-3f) << "bubble " << i;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(quad[k].color, sf::Color::White);
    }
    // Only the bomb turns.
    EXPECT_NEAR(vertices()[0].position.y, vertices()[2].position.y, 1e-4f);
    // Vertices 8 and 10 are the two top corners of the bomb, the third quad. Its edge of 7 turned
    // by 0.7 radians gives a height difference of about 4.5.
    EXPECT_GT(std::abs(vertices()[8].position.y - vertices()[10].position.y), 1.f);
}

// Bubbles are written four at a time where none of the four turns. Every
// quad must match the plain arithmetic for one sprite, bit for bit, with
// kinds mixed (one out of range), a turned bubble in some fours, negative
// and negative-zero values, and a remainder after the last four.
TEST_F(FrameDrawing, BubblesInFoursMatchTheOneAtATimeQuads)
{
    // The last value is no named kind; such a bubble is expected to get the normal image.
    const BubbleType types[] = {BubbleType::Normal, BubbleType::Star, BubbleType::Bomb, static_cast<BubbleType>(7)};
    state.bubbles.clear();
    // 27 bubbles are six fours and a remainder of three.
    for (std::size_t i = 0; i < 27; ++i)
    {
        const float k        = static_cast<float>(i);
        // Bubbles 5 and 14 turn inside the second and fourth group of four, and 25 in the
        // remainder. Number 2 has a negative zero, which equals zero and must not count as a turn.
        const float rotation = i == 5 ? 0.7f : i == 14 ? 3.f : i == 25 ? 1.2f : i == 2 ? -0.f : 0.f;
        // Because 7 leaves 3 when divided by 4, the kinds run 0, 3, 2, 1 and each group of four
        // holds all of them. The positions start at x = -20 and end below y = 0, so both signs
        // occur.
        state.bubbles.push_back(Bubble{{13.37f * k - 20.f, 700.f - 31.3f * k},
                                       {0.f, 0.f},
                                       i % 5 == 3 ? -0.08f : 0.05f + 0.01f * k,
                                       3.f,
                                       rotation,
                                       types[(i * 7) % 4]});
    }
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    ASSERT_EQ(vertices().size(), state.bubbles.size() * spriteVertices);

    for (std::size_t i = 0; i < state.bubbles.size(); ++i)
    {
        const Bubble&        b    = state.bubbles[i];
        const sf::FloatRect& rect = b.type == BubbleType::Star   ? rects.starBubble
                                    : b.type == BubbleType::Bomb ? rects.bomb
                                                                 : rects.bubble;
        sf::Vertex           expected[spriteVertices];
        // The reference quad: the origin is half the image size, which puts the bubble's position
        // at the centre, and one scale serves both axes.
        detail::writeQuadPlain(
            expected, detail::makeTransform(b.position, {b.scale, b.scale}, {rect.width / 2.f, rect.height / 2.f}, b.rotation),
            rect.width, rect.height, detail::makeQuadSkin(rect, sf::Color::White));
        // Comparing bytes tells 0 from -0, which the == of floats does not. It works because
        // sf::Vertex is made of floats and four colour bytes with no padding between them.
        EXPECT_EQ(std::memcmp(expected, &vertices()[i * spriteVertices], sizeof(expected)), 0) << "bubble " << i;
    }
}

// The same bits, or both NaN: which NaN an operation passes on depends on
// the order the compiler puts its operands in.
bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST_F(FrameDrawing, ParticlesInFoursMatchTheOneAtATimeQuads)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fours of angles all within one turn, and fours with some outside it.
    const float        rotations[] = {0.f,   -0.f,  0.7f,  6.28318f, 7.f,   nan, -3.f, 6.2831853f,
                                      1e20f, 3e10f, -1e9f, 10.9f,    -0.5f, 1.f, 2.f,  3.f};
    // Values below 0, above 1 and NaN are included on purpose, as turning each into a colour byte
    // needs a rule of its own.
    const float        opacities[] = {1.f, 0.5f, -0.2f, 2.f, nan, 0.999f, 0.f};
    const float        scales[]    = {1.f, 0.3f, -2.f, 0.f, nan, 5.f};
    const ParticleType types[]     = {ParticleType::Normal, ParticleType::Star, ParticleType::Fire, ParticleType::Hex,
                                      static_cast<ParticleType>(9)};
    // The lists are 16, 7, 6 and 5 long, so they drift against each other: particles 0 and 16
    // share a rotation but differ in opacity, scale and kind.
    for (std::size_t i = 0; i < 27; ++i)
    {
        const float k = static_cast<float>(i);
        Particle    p{};
        p.data.position = {11.1f * k - 40.f, 500.f - 23.7f * k};
        p.data.rotation = rotations[i % 16];
        p.data.opacity  = opacities[i % 7];
        p.data.scale    = scales[i % 6];
        p.type          = types[i % 5];
        state.particles.push_back(p);
    }
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    ASSERT_EQ(vertices().size(), state.particles.size() * spriteVertices);

    // In step with the list of kinds above, index for index. The fifth entry belongs to the kind
    // that has no name and falls back to the plain particle.
    const sf::FloatRect kindRects[] = {rects.particle, rects.starParticle, rects.fireParticle, rects.hexParticle, rects.particle};
    for (std::size_t i = 0; i < state.particles.size(); ++i)
    {
        const ParticleData&  d     = state.particles[i].data;
        const sf::FloatRect& rect  = kindRects[i % 5];
        const float          value = d.opacity * 255.f;
        // The comparison is written as "not above 0" so that NaN ends up at 0 together with the
        // negatives. Clamping has to come before the cast, which is undefined for a float outside
        // the byte's range. An opacity of 0.999 gives 254.745 and so 254; an opacity of 2 gives
        // 510 and so 255.
        const auto           alpha = static_cast<sf::Uint8>(!(value > 0.f) ? 0.f : value >= 255.f ? 255.f : value);
        sf::Vertex           expected[spriteVertices];
        // Particles have their origin at (0, 0), the corner of the image, where bubbles have it in
        // the middle.
        detail::writeQuadPlain(expected, detail::makeTransform(d.position, {d.scale, d.scale}, {0.f, 0.f}, d.rotation),
                               rect.width, rect.height, detail::makeQuadSkin(rect, sf::Color(255, 255, 255, alpha)));
        for (std::size_t c = 0; c < spriteVertices; ++c)
        {
            const sf::Vertex& got = vertices()[i * spriteVertices + c];
            // A NaN scale or rotation makes the corners NaN, and NaN never equals itself, so plain
            // equality would fail even for a correct quad.
            EXPECT_TRUE(sameFloat(got.position.x, expected[c].position.x) && sameFloat(got.position.y, expected[c].position.y))
                << "particle " << i << " corner " << c << ": " << got.position.x << ", " << got.position.y << " against "
                << expected[c].position.x << ", " << expected[c].position.y;
            EXPECT_EQ(got.color, expected[c].color) << "particle " << i;
            EXPECT_EQ(got.texCoords, expected[c].texCoords) << "particle " << i;
        }
    }
}

TEST_F(FrameDrawing, ParticlesTurnAboutTheirImagesCornerAndFadeWithTheirOpacity)
{
    const ParticleType types[]     = {ParticleType::Normal, ParticleType::Star, ParticleType::Fire, ParticleType::Hex};
    const float        opacities[] = {1.f, 0.5f, 0.25f, 0.f};
    // The opacity times 255 with the fraction cut off: 127.5 becomes 127 and 63.75 becomes 63.
    const sf::Uint8    alphas[]    = {255, 127, 63, 0};
    for (std::size_t i = 0; i < 4; ++i)
    {
        Particle p{};
        p.data.position = {100.f + 50.f * static_cast<float>(i), 40.f};
        p.data.scale    = 2.f;
        p.data.rotation = 1.f;
        p.data.opacity  = opacities[i];
        p.type          = types[i];
        state.particles.push_back(p);
    }
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);
    ASSERT_EQ(vertices().size(), 4 * spriteVertices);

    const sf::FloatRect expectedRects[] = {rects.particle, rects.starParticle, rects.fireParticle, rects.hexParticle};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const sf::Vertex* quad = &vertices()[i * spriteVertices];
        // The first corner is the point the particle turns and scales about, so it stays on the
        // position in spite of a scale of 2 and a rotation of 1.
        EXPECT_NEAR(quad[0].position.x, state.particles[i].data.position.x, 1e-4f) << "particle " << i;
        EXPECT_NEAR(quad[0].position.y, state.particles[i].data.position.y, 1e-4f) << "particle " << i;
        EXPECT_EQ(quad[0].texCoords, sf::Vector2f(expectedRects[i].left, expectedRects[i].top)) << "particle " << i;
        EXPECT_EQ(quad[0].color, sf::Color(255, 255, 255, alphas[i])) << "particle " << i;
    }
}

TEST_F(FrameDrawing, RewardTextsFadeFillAndOutlineTogether)
{
    TextParticle first{};
    std::strcpy(first.text, "+$25 x3");
    first.data.position = {400.f, 300.f};
    first.data.scale    = 1.f;
    first.data.opacity  = 0.5f;
    TextParticle second = first;
    std::strcpy(second.text, "+$1");
    second.data.position = {800.f, 200.f};
    second.data.opacity  = 1.f;
    // The half-transparent text goes first, so an opacity carried over to the next text would show
    // in the second one.
    state.textParticles  = {first, second};

    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Literal);

    // Laid out on their own, the same strings give the vertex counts.
    Text alone(font, "+$25 x3", 16);
    // The outline has vertices of its own, so this reference text needs one as well for its vertex
    // count to match the first reward text.
    alone.setOutlineThickness(1.f);
    const std::size_t firstCount = alone.getVertices().size();
    // In a text's vertices the outline comes first and the fill follows from this index on, so the
    // fill is painted over the outline.
    const std::size_t outlineEnd = alone.getFillVerticesStartIndex();
    ASSERT_GT(outlineEnd, 0u);
    // Makes sure that the second text is there at all, since otherwise the last loop would have
    // nothing to check and pass.
    ASSERT_GT(vertices().size(), firstCount);

    sf::Vector2f low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    for (std::size_t i = 0; i < firstCount; ++i)
    {
        // Half of 255 is 127.5, cut to 127, for outline and fill alike.
        const sf::Color expected = i < outlineEnd ? sf::Color(50, 84, 135, 127) : sf::Color(255, 255, 255, 127);
        EXPECT_EQ(vertices()[i].color, expected) << "vertex " << i;
        low  = {std::min(low.x, vertices()[i].position.x), std::min(low.y, vertices()[i].position.y)};
        high = {std::max(high.x, vertices()[i].position.x), std::max(high.y, vertices()[i].position.y)};
    }
    // Centred on its position (origin at half its size).
    EXPECT_LT(low.x, 400.f);
    EXPECT_GT(high.x, 400.f);
    EXPECT_LT(low.y, 300.f);
    EXPECT_GT(high.y, 300.f);

    // The next text is not dimmed by the one before it.
    for (std::size_t i = firstCount; i < vertices().size(); ++i)
        EXPECT_EQ(vertices()[i].color.a, 255) << "vertex " << i;
}

// The two heads-up texts as start-up leaves them, whatever they held before.
TEST_F(FrameDrawing, StartUpSetsUpTheHudTexts)
{
    Text money{font, "$0", 32};
    Text combo{font, "x1", 24};
    // Each property gets a value that differs from the one expected later, so a setting that
    // setUpHudTexts() forgets to reset cannot pass by luck.
    for (Text* text : {&money, &combo})
    {
        text->setPosition({400.f, 300.f});
        text->setScale({2.f, 3.f});
        text->setOrigin({5.f, 6.f});
        text->setRotation(0.5f);
        text->setLetterSpacing(2.f);
        text->setLineSpacing(3.f);
        text->setFillColor(sf::Color::Red);
        text->setOutlineColor(sf::Color::Green);
        text->setOutlineThickness(7.f);
        text->setStyle(Text::Bold);
    }
    setUpHudTexts(money, combo);

    struct Expected
    {
        // A reference, so the check reads the very text that was set up.
        const Text&  text;
        sf::Vector2f position;
        float        outlineThickness;
    };
    for (const Expected& e : {Expected{money, {15.f, 70.f}, 2.f}, Expected{combo, {15.f, 105.f}, 1.5f}})
    {
        SCOPED_TRACE(e.text.getString());
        EXPECT_EQ(e.text.getPosition(), e.position);
        EXPECT_EQ(e.text.getOutlineThickness(), e.outlineThickness);
        EXPECT_EQ(e.text.getOutlineColor(), sf::Color(50, 84, 135, 255));
        EXPECT_EQ(e.text.getFillColor(), sf::Color(255, 255, 255, 255));
        EXPECT_EQ(e.text.getScale(), sf::Vector2f(1.f, 1.f));
        EXPECT_EQ(e.text.getOrigin(), sf::Vector2f(0.f, 0.f));
        EXPECT_EQ(e.text.getRotation(), 0.f);
        EXPECT_EQ(e.text.getLetterSpacing(), 1.f);
        EXPECT_EQ(e.text.getLineSpacing(), 1.f);
        EXPECT_EQ(e.text.getStyle(), Text::Regular);
    }
}

TEST_F(FrameDrawing, MoneyTextKeepsItsTopLeftCornerWhateverTheAmount)
{
    // The shortest string, a long one and the largest 64-bit value with its 20 digits.
    for (const u64 money : {u64{0}, u64{1000000000}, u64{18446744073709551615u}})
    {
        state.money = money;
        updateMoneyText(moneyText, state);
        EXPECT_EQ(moneyText.getString(), "$" + std::to_string(money));
        // The bounds are checked and not the position, because they are what the player sees: the
        // space before the first glyph and the outline would shift them.
        const sf::FloatRect bounds = moneyText.getGlobalBounds();
        EXPECT_NEAR(bounds.left, 15.f, 1e-3f) << money;
        EXPECT_NEAR(bounds.top, 70.f, 1e-3f) << money;
    }
}

TEST_F(FrameDrawing, PulsesDecayOncePerFrameAndScaleAndTiltTheTexts)
{
    // In these 10 ms a pulse's scale falls by 0.15 and its rotation moves 0.05 towards zero, from
    // either side.
    state.deltaTimeMs        = 10.f;
    state.moneyPulseScale    = 1.f;
    state.moneyPulseRotation = 0.2f;
    state.comboPulseScale    = 0.5f;
    state.comboPulseRotation = -0.2f;
    state.comboCount         = 4;

    updateMoneyText(moneyText, state);
    EXPECT_FLOAT_EQ(state.moneyPulseScale, 0.85f);
    EXPECT_FLOAT_EQ(state.moneyPulseRotation, 0.15f);
    // The decay comes first and the text is scaled by what is left: 1 + 0.2 * 0.85 = 1.17, where
    // the old value would give 1.2.
    EXPECT_FLOAT_EQ(moneyText.getScale().x, 1.17f);
    EXPECT_FLOAT_EQ(moneyText.getRotation(), 0.15f);

    updateComboText(comboText, state);
    // The text shows the count plus one, so a count of 4 reads as x5.
    EXPECT_EQ(comboText.getString(), "x5");
    EXPECT_FLOAT_EQ(state.comboPulseScale, 0.35f);
    EXPECT_FLOAT_EQ(comboText.getScale().y, 1.07f);
    EXPECT_FLOAT_EQ(comboText.getRotation(), -0.15f);
    // It grows about its top-left corner, which never moves.
    EXPECT_EQ(comboText.getPosition(), sf::Vector2f(15.f, 105.f));
    EXPECT_EQ(comboText.getOrigin(), sf::Vector2f(0.f, 0.f));
}

TEST_F(FrameDrawing, ComboBarIsAHundredPixelsPerSevenHundredMillisecondsAfterTheComboText)
{
    // Going up to 700 and back down to 350 shows that the bar follows the timer both ways: 700 / 7
    // = 100 pixels, then 50.
    for (const float timer : {0.f, 700.f, 350.f})
    {
        state.comboTimer = timer;
        updateHudShapes(resources.hud, comboText, state);
        const sf::FloatRect comboBounds = comboText.getGlobalBounds();
        EXPECT_FLOAT_EQ(resources.hud.comboBar.getSize().x, timer / 7.f) << timer;
        EXPECT_FLOAT_EQ(resources.hud.comboBar.getSize().y, 20.f);
        // The bar begins at the right edge of the text as it is drawn, scale included, so it moves
        // along when the combo text grows.
        EXPECT_FLOAT_EQ(resources.hud.comboBar.getPosition().x, comboBounds.left + comboBounds.width);
        EXPECT_FLOAT_EQ(resources.hud.comboBar.getPosition().y, 110.f);
    }
    EXPECT_EQ(resources.hud.comboBar.getFillColor(), sf::Color(255, 255, 255, 75));
}

TEST_F(FrameDrawing, CameraBoxFollowsTheCameraAcrossTheMinimap)
{
    state.worldView = makeWorldView(0.f);
    updateHudShapes(resources.hud, comboText, state);
    EXPECT_FLOAT_EQ(resources.hud.minimapCameraBox.getPosition().x, 15.f);

    state.worldView = makeWorldView(maxCameraX);
    updateHudShapes(resources.hud, comboText, state);
    const sf::RectangleShape& box   = resources.hud.minimapCameraBox;
    const sf::RectangleShape& frame = resources.hud.minimapFrame;
    // The minimap shows the world at a twentieth of its size: 15 + 12294 / 20 = 629.7. The box is
    // 1366 / 20 = 68.3 wide and so ends at 698, together with the frame.
    EXPECT_NEAR(box.getPosition().x, 629.7f, 1e-3f);
    EXPECT_NEAR(box.getPosition().x + box.getSize().x, frame.getPosition().x + frame.getSize().x, 1e-3f);
    EXPECT_EQ(box.getPosition().y, 15.f);
}

// Whole frames rendered off-screen and read back.
class FramePixels : public FrameDrawing
{
protected:
    // The target has the size of the game window, so the coordinates in these tests are window
    // pixels. A constructor cannot use the ASSERT macros, hence the abort.
    FramePixels()
    {
        if (!target.create(1366, 768))
            std::abort();
    }

    sf::Image render()
    {
        drawWorldAndHud(target, state, resources);
        // Finishes the drawing into the texture; reading it back before this call could give an
        // incomplete image.
        target.display();
        return target.getTexture().copyToImage();
    }

    // Compares channel by channel to allow for rounding in blending, and leaves alpha out. The
    // bytes are promoted to int before the subtraction, so a negative difference does not wrap.
    static bool near(sf::Color a, sf::Color b, int tolerance = 2)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    sf::RenderTexture target;
};

TEST_F(FramePixels, WorldHudAndMinimapLandWhereThePlayerLooks)
{
    state.bubbles.push_back(Bubble{{683.f, 384.f}, {0.f, 0.f}, 1.f, 32.f, 0.f, BubbleType::Normal});
    // The combo display has to be unlocked, or the bar checked further down is not part of the
    // frame.
    state.comboUnlocked   = true;
    state.comboTimer      = 700.f;
    const sf::Image image = render();

    EXPECT_EQ(image.getPixel(1000, 600), clearColor) << "clear colour where nothing is drawn";
    EXPECT_EQ(image.getPixel(250, 250), backgroundBlue) << "background at the world origin";
    EXPECT_EQ(image.getPixel(683, 384), bubbleRed) << "bubble in the world";
    EXPECT_EQ(image.getPixel(600, 40), sf::Color(102, 131, 173)) << "minimap frame";
    EXPECT_EQ(image.getPixel(25, 25), backgroundBlue) << "background in the minimap";
    // At a twentieth of its 64 pixels the bubble is only about 3 pixels wide here, so the wide
    // tolerance leaves room for blending at its edges.
    EXPECT_TRUE(near(image.getPixel(51, 36), bubbleRed, 60)) << "bubble in the minimap";
    // The box itself begins at x = 15, so this pixel lies in the outline drawn around it.
    EXPECT_EQ(image.getPixel(14, 50), sf::Color(0, 0, 255)) << "camera box at the left end";

    // The combo bar, 100 px long: white at alpha 75 over the background,
    // and nothing just past its end.
    const auto          overBackground = [](sf::Uint8 c) { return static_cast<sf::Uint8>(c + (255 - c) * 75 / 255); };
    // Works out to (89, 103, 216): for red, 20 + 235 * 75 / 255 is 20 + 69.
    const sf::Color     barColour(overBackground(backgroundBlue.r), overBackground(backgroundBlue.g),
                                  overBackground(backgroundBlue.b));
    // Read after render(), because the bounds of the text change when a frame updates it.
    const sf::FloatRect combo   = comboText.getGlobalBounds();
    const float         barLeft = combo.left + combo.width;
    // Just inside both ends and in the middle; y = 120 is half-way down the bar, which runs from
    // 110 to 130.
    for (const float x : {barLeft + 2.f, barLeft + 50.f, barLeft + 98.f})
    {
        const sf::Color bar = image.getPixel(static_cast<unsigned>(x), 120);
        EXPECT_TRUE(near(bar, barColour)) << x << ": " << int(bar.r) << "," << int(bar.g) << "," << int(bar.b);
    }
    EXPECT_EQ(image.getPixel(static_cast<unsigned>(barLeft + 102.f), 120), backgroundBlue);

    // "$0" in white with its outline, inside its box at (15, 70).
    const sf::FloatRect money = moneyText.getGlobalBounds();
    // Only pure white counts, which leaves out the outline and the softened edges of the glyphs.
    // The threshold proves that text is there without depending on exact glyph shapes.
    int                 white = 0;
    for (unsigned y = 70; y < static_cast<unsigned>(70.f + money.height); ++y)
        for (unsigned x = 15; x < static_cast<unsigned>(15.f + money.width); ++x)
            white += image.getPixel(x, y) == sf::Color::White;
    EXPECT_GT(white, 20) << "the money text was not drawn";
}

TEST_F(FramePixels, ScrollingMovesTheWorldAndTheCameraBox)
{
    state.bubbles.push_back(Bubble{{13000.f, 384.f}, {0.f, 0.f}, 1.f, 32.f, 0.f, BubbleType::Normal});
    // With the camera as far right as it goes, anything at the world origin has left the window
    // while the minimap and the other heads-up parts stay in place.
    state.worldView       = makeWorldView(maxCameraX);
    const sf::Image image = render();

    // World x 13000 is window x 13000 - 12294 at the right end.
    EXPECT_EQ(image.getPixel(706, 384), bubbleRed);
    EXPECT_EQ(image.getPixel(250, 250), clearColor) << "the background stays at the world origin";
    // The box now begins at 629.7, so its outline covers the pixel just left of that.
    EXPECT_EQ(image.getPixel(628, 50), sf::Color(0, 0, 255)) << "camera box at the right end";
    EXPECT_EQ(image.getPixel(14, 50), sf::Color(255, 255, 255)) << "only the frame's white outline is left there";
}

TEST_F(FramePixels, LogoIsOpaqueForOneAndAHalfSecondsAndGoneAfterTwo)
{
    // The opacity outlives a single draw and is changed by each one, so it is set back to its full
    // 1000 here instead of relying on what ran earlier.
    logoOpacity()             = 1000.f;
    // Draws the given number of frames of 10 ms each and returns the last. The opacity carries on
    // from one call to the next, so the calls below add up to 149, 150 and 200 frames.
    const auto logoPixelAfter = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            // Clearing in each pass keeps faint logos from piling up into an opaque one.
            target.clear(clearColor);
            target.setView(makeHudView());
            drawLogo(target, logoTexture, 10.f);
        }
        target.display();
        return target.getTexture().copyToImage();
    };

    // The opacity falls by 5 a frame, so 149 frames leave 1000 - 745 = 255, the last fully opaque
    // value.
    sf::Image image = logoPixelAfter(149); // 1490 ms
    EXPECT_EQ(image.getPixel(683, 384), logoRed);
    // Centred and drawn at 0.7 of its 200 x 100 pixels.
    EXPECT_EQ(image.getPixel(683 + 65, 384 + 30), logoRed);
    // Scaled, the logo is 140 x 70 pixels, reaching 70 to each side and 35 up and down. Offsets 65
    // and 30 are therefore inside, 75 and 40 outside.
    EXPECT_EQ(image.getPixel(683 + 75, 384), clearColor);
    EXPECT_EQ(image.getPixel(683, 384 + 40), clearColor);

    image = logoPixelAfter(1); // 1500 ms: alpha 250
    // An alpha of 250 mixes in a trace of the clear colour, so the pixel equals neither of the
    // two.
    EXPECT_NE(image.getPixel(683, 384), logoRed);
    EXPECT_NE(image.getPixel(683, 384), clearColor);

    image = logoPixelAfter(50); // 2000 ms
    // 200 frames take away all 1000, and a logo with no opacity left must not change the picture.
    EXPECT_EQ(image.getPixel(683, 384), clearColor);
    EXPECT_FLOAT_EQ(logoOpacity(), 0.f);
}
} // namespace
} // namespace wf
