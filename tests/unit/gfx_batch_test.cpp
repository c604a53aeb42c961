// The batch's CPU side: vertices, indices and growth of its two arrays.
#include "gfx/DrawableBatch.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/SpriteQuad.hpp"

#include <SFML/Graphics/Transformable.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
constexpr float twoPi = 2.f * std::numbers::pi_v<float>;

std::vector<std::uint32_t> indicesOf(const wf::CPUDrawableBatch& batch)
{
    const auto& indices = batch.getStorage().indices;
    return {indices.begin(), indices.end()};
}

wf::Sprite exampleSprite()
{
    wf::Sprite sprite;
    sprite.textureRect = {10.f, 20.f, 30.f, 40.f};
    sprite.position    = {100.f, 50.f};
    sprite.origin      = {15.f, 20.f};
    sprite.color       = {10, 20, 30, 40};
    return sprite;
}

TEST(DrawableBatch, SpriteBecomesTwoTrianglesSharingTheInnerDiagonal)
{
    wf::CPUDrawableBatch batch;
    batch.add(exampleSprite());

    const auto& vertices = batch.getStorage().vertices;
    ASSERT_EQ(vertices.size(), 4u);
    const sf::Vector2f positions[] = {{85.f, 30.f}, {85.f, 70.f}, {115.f, 30.f}, {115.f, 70.f}};
    const sf::Vector2f texCoords[] = {{10.f, 20.f}, {10.f, 60.f}, {40.f, 20.f}, {40.f, 60.f}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices[i].position, positions[i]);
        EXPECT_EQ(vertices[i].texCoords, texCoords[i]);
        EXPECT_EQ(vertices[i].color, sf::Color(10, 20, 30, 40));
    }
    EXPECT_EQ(indicesOf(batch), (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3}));

    batch.add(exampleSprite());
    EXPECT_EQ(indicesOf(batch), (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
}

TEST(DrawableBatch, NegativeTextureSizeMirrorsTheImageNotTheQuad)
{
    wf::Sprite sprite;
    sprite.textureRect = {50.f, 60.f, -30.f, -40.f};
    wf::CPUDrawableBatch batch;
    batch.add(sprite);

    const auto& v = batch.getStorage().vertices;
    EXPECT_EQ(v[3].position, sf::Vector2f(30.f, 40.f));
    EXPECT_EQ(v[0].texCoords, sf::Vector2f(50.f, 60.f));
    EXPECT_EQ(v[3].texCoords, sf::Vector2f(20.f, 20.f));
}

TEST(DrawableBatch, RotationIsWrappedIntoOneTurnFirst)
{
    struct Case
    {
        float angle, equivalent;
    };
    const Case cases[] = {{twoPi + 0.5f, 0.5f}, {-0.5f, twoPi - 0.5f}, {-2.f * twoPi + 1.f, 1.f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        wf::Sprite a      = exampleSprite();
        wf::Sprite b      = exampleSprite();
        a.rotationRadians = c.angle;
        b.rotationRadians = c.equivalent;
        wf::CPUDrawableBatch batchA, batchB;
        batchA.add(a);
        batchB.add(b);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(batchA.getStorage().vertices[i].position, batchB.getStorage().vertices[i].position);
        // And the rotation really turned the quad.
        EXPECT_NE(batchA.getStorage().vertices[3].position, sf::Vector2f(115.f, 70.f));
    }
}

// Long runs of sprites are written into room made for all of them at once;
// the batch must come out exactly as when they are added one by one, also
// after entries of other kinds.
TEST(DrawableBatch, SpritesWrittenInOneRunMatchSpritesAddedOneByOne)
{
    std::vector<wf::Sprite> sprites;
    for (int k = 0; k < 7; ++k)
    {
        wf::Sprite s = exampleSprite();
        s.position += {13.f * static_cast<float>(k), -7.f * static_cast<float>(k)};
        s.rotationRadians = 0.9f * static_cast<float>(k) - 2.f; // none, negative, past a turn
        s.scale           = {0.5f + 0.25f * static_cast<float>(k), k % 2 == 0 ? 1.f : -2.f};
        s.textureRect     = k % 3 == 0 ? sf::FloatRect{50.f, 60.f, -30.f, -40.f} : s.textureRect;
        s.color.a         = static_cast<sf::Uint8>(30 * k);
        sprites.push_back(s);
    }
    wf::CircleShape ring(12.f, 8);
    ring.setOutlineThickness(1.f);

    wf::CPUDrawableBatch oneByOne, inOneRun;
    for (wf::CPUDrawableBatch* batch : {&oneByOne, &inOneRun})
        batch->add(ring);
    for (const wf::Sprite& s : sprites)
        oneByOne.add(s);
    sf::Vertex* corners = inOneRun.appendSpriteQuads(sprites.size());
    for (const wf::Sprite& s : sprites)
    {
        wf::detail::writeSpriteQuad(corners, s);
        corners += 4;
    }
    // An empty run adds nothing.
    (void)inOneRun.appendSpriteQuads(0);

    EXPECT_EQ(indicesOf(inOneRun), indicesOf(oneByOne));
    const auto& want = oneByOne.getStorage().vertices;
    const auto& got  = inOneRun.getStorage().vertices;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].position, want[i].position);
        EXPECT_EQ(got[i].texCoords, want[i].texCoords);
        EXPECT_EQ(got[i].color, want[i].color);
    }
}

// The quad writer stores whole 16-byte pieces that overlap the next
// vertex and are overwritten in turn; byte for byte it must leave what the
// plain version leaves, and nothing past its own 80 bytes.
TEST(DrawableBatch, QuadWriterMatchesThePlainOneByteForByte)
{
    struct Case
    {
        const char*   name;
        wf::Transform transform;
        float         width, height;
        sf::FloatRect rect;
        sf::Color     skinColour;
        std::uint32_t tint;
    };
    const sf::Color none(0, 0, 0, 0);
    const Case      cases[] = {
             {"unturned",
              wf::detail::makeTransform({100.f, 50.f}, {0.25f, 0.25f}, {256.f, 256.f}, 0.f),
              512.f,
              512.f,
              {8.f, 16.f, 512.f, 512.f},
              sf::Color(255, 255, 255, 255),
              0u},
             {"turned and mirrored",
              wf::detail::makeTransform({-3.5f, 7.25f}, {-1.5f, 0.75f}, {5.f, 6.f}, 2.3f),
              -30.f,
              40.f,
              {50.f, 60.f, -30.f, 40.f},
              sf::Color(10, 20, 30, 40),
              0u},
             {"tinted",
              wf::detail::makeTransform({13659.9f, -0.f}, {0.06f, 0.06f}, {0.f, 0.f}, -7.f),
              64.f,
              48.f,
              {1.f, 2.f, 64.f, 48.f},
              none,
              wf::detail::colourBits(sf::Color(255, 255, 255, 77))},
             {"no size", wf::Transform{}, 0.f, 0.f, {0.f, 0.f, 0.f, 0.f}, none, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wf::detail::QuadSkin skin = wf::detail::makeQuadSkin(c.rect, c.skinColour);
        // Both written into memory filled with a marker, one quad past.
        std::vector<sf::Vertex> plain(8), fast(8);
        std::memset(static_cast<void*>(plain.data()), 0xA5, plain.size() * sizeof(sf::Vertex));
        std::memset(static_cast<void*>(fast.data()), 0xA5, fast.size() * sizeof(sf::Vertex));
        wf::detail::writeQuadPlain(plain.data(), c.transform, c.width, c.height, skin, c.tint);
        wf::detail::writeQuad(fast.data(), c.transform, c.width, c.height, skin, c.tint);
        EXPECT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(sf::Vertex)), 0);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(fast.data())[4 * sizeof(sf::Vertex)], 0xA5);
    }
}

TEST(DrawableBatch, RingAddsAFanThenAStripAsSeparateTriangles)
{
    wf::CircleShape ring(0.f, 32);
    ring.setFillColor(sf::Color::Transparent);
    ring.setOutlineThickness(1.f);
    ring.setRadius(50.f);
    ring.setOrigin({50.f, 50.f});
    ring.setPosition({200.f, 300.f});

    wf::CPUDrawableBatch batch;
    batch.add(exampleSprite()); // so the base index is not 0
    batch.add(ring);

    const auto& indices  = batch.getStorage().indices;
    const auto& vertices = batch.getStorage().vertices;
    ASSERT_EQ(vertices.size(), 4u + 34u + 66u);
    ASSERT_EQ(indices.size(), 6u + 96u + 192u);

    for (std::uint32_t i = 1; i <= 32; ++i)
    {
        const std::size_t at = 6 + 3 * (i - 1);
        EXPECT_EQ(indices[at], 4u);
        EXPECT_EQ(indices[at + 1], 4u + i);
        EXPECT_EQ(indices[at + 2], 4u + i + 1);
    }
    for (std::uint32_t i = 0; i < 64; ++i)
    {
        const std::size_t at = 6 + 96 + 3 * i;
        EXPECT_EQ(indices[at], 38u + i);
        EXPECT_EQ(indices[at + 1], 38u + i + 1);
        EXPECT_EQ(indices[at + 2], 38u + i + 2);
    }

    // Stored already transformed: the fan centre is the ring's position.
    EXPECT_NEAR(vertices[4].position.x, 200.f, 1e-3f);
    EXPECT_NEAR(vertices[4].position.y, 300.f, 1e-3f);
    EXPECT_EQ(vertices[4].color, sf::Color::Transparent);
}

TEST(DrawableBatch, DegenerateShapesAndEmptyRunsAddNothing)
{
    wf::CPUDrawableBatch batch;
    wf::CircleShape      twoPoints(10.f, 2);
    twoPoints.setOutlineThickness(1.f);
    batch.add(twoPoints);
    EXPECT_TRUE(batch.getStorage().vertices.empty());
    EXPECT_TRUE(batch.getStorage().indices.empty());

    wf::RectangleShape noOutline({5.f, 5.f});
    batch.add(noOutline);
    EXPECT_EQ(batch.getStorage().vertices.size(), 6u);
    EXPECT_EQ(batch.getStorage().indices.size(), 12u);

    batch.addTriangles(wf::Transform{}, nullptr, 0);
    EXPECT_EQ(batch.getStorage().vertices.size(), 6u);
}

TEST(DrawableBatch, AddTrianglesTransformsAndNumbersConsecutively)
{
    const sf::Vertex     triangle[] = {sf::Vertex({0.f, 0.f}, sf::Color::Red, {1.f, 2.f}),
                                       sf::Vertex({10.f, 0.f}, sf::Color::Green, {3.f, 4.f}),
                                       sf::Vertex({0.f, 10.f}, sf::Color::Blue, {5.f, 6.f})};
    wf::CPUDrawableBatch batch;
    batch.add(exampleSprite());
    batch.addTriangles(wf::makeTransform({5.f, 7.f}, {2.f, 2.f}, {0.f, 0.f}, 0.f), triangle, 3);

    EXPECT_EQ(indicesOf(batch), (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3, 4, 5, 6}));
    const auto& v = batch.getStorage().vertices;
    EXPECT_EQ(v[5].position, sf::Vector2f(25.f, 7.f));
    EXPECT_EQ(v[6].position, sf::Vector2f(5.f, 27.f));
    EXPECT_EQ(v[6].color, sf::Color::Blue);
    EXPECT_EQ(v[6].texCoords, sf::Vector2f(5.f, 6.f));
}

// Shapes, texts and triangles are transformed several vertices at a time;
// each must come out as transformPoint puts it, to the bit, whatever the
// count and the values (odd counts leave one for the plain loop).
TEST(DrawableBatch, TransformedVerticesMatchTransformPointToTheBit)
{
    const float         inf          = std::numeric_limits<float>::infinity();
    const float         nan          = std::numeric_limits<float>::quiet_NaN();
    const sf::Vector2f  odd[]        = {{1.5f, -2.25f}, {-0.f, 0.f},  {nan, 3.f},          {1e30f, -1e30f}, {inf, 1.f},
                                        {7.f, -inf},    {0.1f, 0.7f}, {-123.456f, 98.76f}, {3.f, nan}};
    const wf::Transform transforms[] = {wf::makeTransform({5.f, 7.f}, {2.f, 2.f}, {0.f, 0.f}, 0.f),
                                        wf::makeTransform({-31.f, 0.5f}, {0.3f, -1.7f}, {4.f, 9.f}, 2.2f),
                                        wf::makeTransform({1e20f, 0.f}, {1e-20f, 3.f}, {0.f, 0.f}, -0.5f)};
    for (const wf::Transform& t : transforms)
        for (const std::size_t count : {1u, 2u, 5u, 9u})
        {
            SCOPED_TRACE(count);
            std::vector<sf::Vertex> in;
            for (std::size_t k = 0; k < count; ++k)
                in.emplace_back(odd[k], sf::Color(static_cast<sf::Uint8>(k), 2, 3, 200), sf::Vector2f(float(k), -float(k)));

            wf::CPUDrawableBatch batch;
            batch.add(exampleSprite()); // so the triangles do not start the array
            batch.addTriangles(t, in.data(), count);
            const auto& v = batch.getStorage().vertices;
            ASSERT_EQ(v.size(), 4 + count);
            for (std::size_t k = 0; k < count; ++k)
            {
                SCOPED_TRACE(k);
                const sf::Vector2f want = t.transformPoint(in[k].position);
                EXPECT_EQ(std::memcmp(&v[4 + k].position, &want, sizeof(want)), 0)
                    << v[4 + k].position.x << ", " << v[4 + k].position.y << " against " << want.x << ", " << want.y;
                EXPECT_EQ(v[4 + k].color, in[k].color);
                EXPECT_EQ(v[4 + k].texCoords, in[k].texCoords);
            }
        }
}

TEST(DrawableBatch, ArraysGrowByHalfTheNeedPlusTheAppend)
{
    // Capacities after each sprite: indices n + (n+6)/2 + 12 when growing,
    // vertices m + (m+4)/2 + 8, each grown only when too small.
    struct Step
    {
        std::size_t indexCapacity, vertexCapacity;
    };
    const Step           steps[] = {{15, 10}, {15, 10}, {33, 22}, {33, 22}, {33, 22}, {60, 40}};
    wf::CPUDrawableBatch batch;
    for (const Step& step : steps)
    {
        batch.add(wf::Sprite{});
        EXPECT_EQ(batch.getStorage().indices.capacity(), step.indexCapacity);
        EXPECT_EQ(batch.getStorage().vertices.capacity(), step.vertexCapacity);
    }
}

// A run of sprites appended at once leaves both arrays exactly as large as
// the same sprites added one by one, after whatever came before: sprites,
// a ring's odd index counts, loose triangles, another run, or nothing. From
// empty, 1,000 sprites one by one leave room for 4,918 vertices and 7,377
// indices (the growth rule applied at each sprite that does not fit); the
// run's whole append on top of its need would leave 6,004 and 9,006.
TEST(DrawableBatch, SpriteRunsGrowAsSpritesAddedOneByOne)
{
    wf::CircleShape ring(12.f, 7);
    ring.setOutlineThickness(1.f);
    const sf::Vertex triangle[3] = {};

    struct Case
    {
        const char*              name;
        std::size_t              spritesBefore, ringsBefore, trianglesBefore, runBefore;
        std::vector<std::size_t> runs;
    };
    const Case cases[] = {
        {"1,000 from empty", 0, 0, 0, 0, {1000}},
        {"the game's 2,316 bubbles", 0, 0, 0, 0, {2316}},
        {"a run of one", 0, 0, 0, 0, {1}},
        {"after three sprites", 3, 0, 0, 0, {100}},
        {"after rings and triangles", 2, 3, 1, 0, {777}},
        {"after another run", 0, 1, 0, 250, {3000}},
        {"runs that fit and then do not", 5, 0, 0, 0, {2, 1, 40, 0, 900, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wf::CPUDrawableBatch inRuns, oneByOne;
        for (wf::CPUDrawableBatch* batch : {&inRuns, &oneByOne})
        {
            for (std::size_t k = 0; k < c.spritesBefore; ++k)
                batch->add(exampleSprite());
            for (std::size_t k = 0; k < c.ringsBefore; ++k)
                batch->add(ring);
            for (std::size_t k = 0; k < c.trianglesBefore; ++k)
                batch->addTriangles(wf::Transform{}, triangle, 3);
            (void)batch->appendSpriteQuads(c.runBefore);
        }
        for (const std::size_t run : c.runs)
        {
            (void)inRuns.appendSpriteQuads(run);
            for (std::size_t k = 0; k < run; ++k)
                oneByOne.add(exampleSprite());
            EXPECT_EQ(inRuns.getStorage().vertices.size(), oneByOne.getStorage().vertices.size());
            EXPECT_EQ(inRuns.getStorage().indices.capacity(), oneByOne.getStorage().indices.capacity()) << run;
            EXPECT_EQ(inRuns.getStorage().vertices.capacity(), oneByOne.getStorage().vertices.capacity()) << run;
        }
    }

    wf::CPUDrawableBatch batch;
    (void)batch.appendSpriteQuads(1000);
    EXPECT_EQ(batch.getStorage().vertices.capacity(), 4918u);
    EXPECT_EQ(batch.getStorage().indices.capacity(), 7377u);
    // A run that fits takes no new memory.
    const sf::Vertex* block = batch.getStorage().vertices.data();
    (void)batch.appendSpriteQuads(10);
    EXPECT_EQ(batch.getStorage().vertices.data(), block);
}

// Each entry is placed as SFML places a drawable: translate by the
// position, rotate, scale, translate by minus the origin. With a scale
// that differs between the axes and an origin away from the corner, any
// other order puts the corners elsewhere.
TEST(DrawableBatch, EntriesAreTranslatedRotatedScaledThenMovedByMinusTheOrigin)
{
    struct Case
    {
        sf::Vector2f position, origin, scale;
        float        rotation;
    };
    const Case cases[] = {
        {{100.f, 50.f}, {10.f, 4.f}, {2.f, 0.5f}, 0.5f * std::numbers::pi_v<float>},
        {{-30.f, 700.f}, {15.f, 20.f}, {0.25f, 3.f}, 2.2f},
        {{13000.f, 8.f}, {-5.f, 40.f}, {-1.5f, 0.75f}, -0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        wf::Sprite sprite      = exampleSprite(); // 30 x 40
        sprite.position        = c.position;
        sprite.origin          = c.origin;
        sprite.scale           = c.scale;
        sprite.rotationRadians = c.rotation;
        wf::RectangleShape box({30.f, 40.f});
        box.setPosition(c.position);
        box.setOrigin(c.origin);
        box.setScale(c.scale);
        box.setRotation(c.rotation);
        wf::CPUDrawableBatch batch;
        batch.add(sprite);
        batch.add(box);

        sf::Transformable reference;
        reference.setPosition(c.position);
        reference.setOrigin(c.origin);
        reference.setScale(c.scale);
        reference.setRotation(c.rotation * 180.f / std::numbers::pi_v<float>);
        const sf::Transform& want            = reference.getTransform();
        const auto&          vertices        = batch.getStorage().vertices;
        const sf::Vector2f   spriteCorners[] = {{0.f, 0.f}, {0.f, 40.f}, {30.f, 0.f}, {30.f, 40.f}};
        for (std::size_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            const sf::Vector2f expected = want.transformPoint(spriteCorners[k]);
            EXPECT_NEAR(vertices[k].position.x, expected.x, 0.02f);
            EXPECT_NEAR(vertices[k].position.y, expected.y, 0.02f);
        }
        // The box's fan centre, the middle of its 30 x 40.
        const sf::Vector2f centre = want.transformPoint({15.f, 20.f});
        EXPECT_NEAR(vertices[4].position.x, centre.x, 0.02f);
        EXPECT_NEAR(vertices[4].position.y, centre.y, 0.02f);
    }

    // Worked by hand for the quarter turn: corner (0, 0) less the origin
    // is (-10, -4), scaled (-20, -2), turned (2, -20), moved (102, 30).
    wf::Sprite sprite      = exampleSprite();
    sprite.position        = cases[0].position;
    sprite.origin          = cases[0].origin;
    sprite.scale           = cases[0].scale;
    sprite.rotationRadians = cases[0].rotation;
    wf::CPUDrawableBatch batch;
    batch.add(sprite);
    EXPECT_NEAR(batch.getStorage().vertices[0].position.x, 102.f, 1e-3f);
    EXPECT_NEAR(batch.getStorage().vertices[0].position.y, 30.f, 1e-3f);
}

TEST(DrawableBatch, ClearKeepsTheMemoryAndRefillingReusesIt)
{
    wf::CPUDrawableBatch batch;
    wf::CircleShape      ring(30.f, 32);
    ring.setOutlineThickness(1.f);
    for (int i = 0; i < 500; ++i)
    {
        batch.add(exampleSprite());
        batch.add(ring);
    }
    const auto* vertexData    = batch.getStorage().vertices.data();
    const auto* indexData     = batch.getStorage().indices.data();
    const auto  vertexCap     = batch.getStorage().vertices.capacity();
    const auto  indexCap      = batch.getStorage().indices.capacity();
    const auto  filledIndices = batch.getStorage().indices.size();

    for (int frame = 0; frame < 3; ++frame)
    {
        batch.clear();
        EXPECT_TRUE(batch.getStorage().vertices.empty());
        EXPECT_TRUE(batch.getStorage().indices.empty());
        for (int i = 0; i < 500; ++i)
        {
            batch.add(exampleSprite());
            batch.add(ring);
        }
        EXPECT_EQ(batch.getStorage().vertices.data(), vertexData);
        EXPECT_EQ(batch.getStorage().indices.data(), indexData);
        EXPECT_EQ(batch.getStorage().vertices.capacity(), vertexCap);
        EXPECT_EQ(batch.getStorage().indices.capacity(), indexCap);
        EXPECT_EQ(batch.getStorage().indices.size(), filledIndices);
    }
}

// A refilled batch skips writing quad indices that the last frame left in
// place; whatever the frames before, it must hold what a new batch would.
// Each frame changes the last one a little: a run longer or shorter, an
// entry added or dropped, so the quads move by whole quads, by a shape's
// odd index count, or not at all, and the arrays sometimes grow.
TEST(DrawableBatch, RefilledBatchHoldsTheIndicesOfANewOne)
{
    enum class Kind
    {
        sprite,
        run,
        ring,
        triangles
    };
    struct Entry
    {
        Kind        kind;
        std::size_t count; // quads of a run, triangles' vertices
    };
    wf::CircleShape ring(10.f, 5);
    ring.setOutlineThickness(1.f);
    const sf::Vertex triangle[6] = {};

    const auto fill = [&](wf::CPUDrawableBatch& batch, const std::vector<Entry>& frame)
    {
        batch.clear();
        for (const Entry& e : frame)
        {
            switch (e.kind)
            {
                case Kind::sprite: batch.add(exampleSprite()); break;
                case Kind::run: (void)batch.appendSpriteQuads(e.count); break;
                case Kind::ring: batch.add(ring); break;
                case Kind::triangles: batch.addTriangles(wf::Transform{}, triangle, e.count); break;
            }
        }
    };

    std::uint32_t state = 12345;
    const auto    next  = [&state](std::uint32_t below)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    const auto randomEntry = [&]() -> Entry
    {
        switch (next(4))
        {
            case 0: return {Kind::sprite, 1};
            case 1: return {Kind::run, next(400)};
            case 2: return {Kind::ring, 0};
            default: return {Kind::triangles, 3 * (1 + next(2))};
        }
    };

    // First a few chosen frames, then random changes to the last of them.
    const Entry                           sprite{Kind::sprite, 1}, ring5{Kind::ring, 0}, six{Kind::triangles, 6};
    const std::vector<std::vector<Entry>> chosen = {
        {six, ring5, {Kind::run, 300}, {Kind::run, 50}},
        {six, ring5, {Kind::run, 300}, {Kind::run, 50}},
        {sprite, ring5, {Kind::run, 300}, {Kind::run, 50}}, // the runs' indices in place, vertices two fewer
        {sprite, sprite, ring5, {Kind::run, 300}, {Kind::run, 50}},
        {sprite, sprite, ring5, {Kind::run, 300}, ring5, {Kind::run, 50}},
        {sprite, sprite, ring5, {Kind::run, 3000}, {Kind::run, 50}},
    };
    std::vector<Entry>   frame;
    wf::CPUDrawableBatch refilled;
    for (int f = 0; f < 400; ++f)
    {
        SCOPED_TRACE(f);
        if (static_cast<std::size_t>(f) < chosen.size())
            frame = chosen[static_cast<std::size_t>(f)];
        else
            switch (f % 5 == 4 ? 4 : next(4))
            {
                case 0: // a run longer or shorter
                    for (Entry& e : frame)
                        if (e.kind == Kind::run && next(2) == 0)
                            e.count = next(f < 200 ? 400 : 4000);
                    break;
                case 1: frame.insert(frame.begin() + next(static_cast<std::uint32_t>(frame.size()) + 1), randomEntry()); break;
                case 2:
                    if (frame.size() > 2)
                        frame.erase(frame.begin() + next(static_cast<std::uint32_t>(frame.size())));
                    break;
                default: break; // the same frame again
            }
        wf::CPUDrawableBatch fresh;
        fill(fresh, frame);
        if (f == 250) // the kept indices go with the arrays; the batch left behind starts empty
        {
            wf::CPUDrawableBatch taken = std::move(refilled);
            fill(taken, frame);
            ASSERT_EQ(indicesOf(taken), indicesOf(fresh));
        }
        fill(refilled, frame);
        ASSERT_EQ(indicesOf(refilled), indicesOf(fresh));
    }
}

TEST(DrawableBatch, EveryIndexStaysInsideItsOwnEntry)
{
    wf::CPUDrawableBatch batch;
    wf::RectangleShape   box({8.f, 4.f});
    box.setOutlineThickness(-1.f);
    for (int i = 0; i < 50; ++i)
    {
        batch.add(exampleSprite());
        if (i % 3 == 0)
            batch.add(box);
    }
    const auto& indices = batch.getStorage().indices;
    ASSERT_EQ(indices.size() % 3, 0u);
    for (std::uint32_t index : indices)
        ASSERT_LT(index, batch.getStorage().vertices.size());
}

TEST(TrivialVector, ReserveImplAllocatesExactlyAndKeepsTheContents)
{
    wf::TrivialVector<int> v;
    v.reserveImpl(3);
    v.unsafePushBack(1);
    v.unsafePushBack(2);
    v.reserveImpl(10);
    EXPECT_EQ(v.capacity(), 10u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);

    v.resize(5); // within capacity: no new block
    const int* block = v.data();
    v.clear();
    v.reserve(4);
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(v.capacity(), 10u);

    wf::TrivialVector<int> moved(std::move(v));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(v.data(), nullptr);
}
} // namespace
