// Transforms, the sine table, sprite bounds and shape geometry: everything
// here is plain CPU arithmetic checked against hand-worked figures and
// against SFML's own transformable and shapes.
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/Transform.hpp"
#include "gfx/TransformInline.hpp"

#include <SFML/Graphics/CircleShape.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Transformable.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>

namespace
{
constexpr float pi    = std::numbers::pi_v<float>;
constexpr float twoPi = 2.f * pi;

// Compares x and y separately, each within an absolute tolerance. A failure is reported at the
// lines in here, so callers that loop set a SCOPED_TRACE to show which case it was.
void expectNear(sf::Vector2f actual, sf::Vector2f expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Checks size rather than the right and bottom edges, so those edges may differ by up to twice the
// tolerance: once through left or top and once through the extent.
void expectRectNear(const sf::FloatRect& actual, const sf::FloatRect& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.left, expected.left, tolerance);
    EXPECT_NEAR(actual.top, expected.top, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(Transform, WrapRadiansKeepsAnglesInOneTurn)
{
    struct Case
    {
        float in, out;
    };
    // The results lie in [0, 2pi). For instance -3 turns - 1 needs four turns added, which gives
    // twoPi - 1, about 5.283. Exactly one turn counts as the start of the next and must come out
    // near 0.
    const Case cases[] = {
        {0.f, 0.f},
        {0.5f, 0.5f},
        {twoPi + 0.5f, 0.5f},
        {-0.5f, twoPi - 0.5f},
        {3.f * twoPi + 1.f, 1.f},
        {-3.f * twoPi - 1.f, twoPi - 1.f},
        {twoPi, 0.f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        const float wrapped = wf::wrapRadians(c.in);
        // The tolerance covers float rounding when turns are removed: near 20 rad, neighbouring
        // floats are already about 1.9e-6 apart.
        EXPECT_NEAR(wrapped, c.out, 2e-5f);
        // The near check alone would accept -1e-5 for the case of a full turn. These two hold the
        // result to the half-open range, with twoPi itself excluded.
        EXPECT_GE(wrapped, 0.f);
        EXPECT_LT(wrapped, twoPi);
    }
}

#if defined(__SSE2__)
// The four-wide wrap stands in for wrapRadians in the particle fill, so it
// must give the same bits, including where its int32 round trip cannot
// hold the number of turns and for NaN and infinities.
TEST(Transform, WrapFourRadiansIsWrapRadiansLaneByLane)
{
    const float inf      = std::numeric_limits<float>::infinity();
    // The large values straddle the int32 limit: 1e9 rad is about 1.59e8 turns and fits, while
    // 1.5e10 rad is about 2.39e9 turns, past 2,147,483,647. Both signs of zero and of the tiny
    // values are here because the comparison is by bits.
    const float angles[] = {0.f,
                            -0.f,
                            0.5f,
                            twoPi,
                            -0.5f,
                            7.f,
                            -7.f,
                            10.9f,
                            -10.9f,
                            1e-30f,
                            -1e-30f,
                            4e7f,
                            -4e7f,
                            6e7f,
                            1e9f,
                            -1e9f,
                            1.5e10f,
                            -3e10f,
                            1e20f,
                            -1e38f,
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN(),
                            123.456f};
    // Each pass loads four floats starting at i, so a count that is not a multiple of four would
    // make the last load read past the array.
    static_assert(std::size(angles) % 4 == 0);
    for (std::size_t i = 0; i < std::size(angles); i += 4)
    {
        // _mm_store_ps needs a 16-byte aligned target, hence the alignas. The input array promises
        // no such alignment and is read with the unaligned load.
        alignas(16) float wrapped[4];
        _mm_store_ps(wrapped, wf::detail::wrapFourRadians(_mm_loadu_ps(angles + i)));
        for (std::size_t l = 0; l < 4; ++l)
        {
            const float want = wf::detail::wrapRadians(angles[i + l]);
            // memcmp tells -0 from 0, which == would not. NaN is the one exception: both sides
            // must be NaN, but their bits may differ.
            EXPECT_TRUE(std::memcmp(&wrapped[l], &want, sizeof(want)) == 0 || (std::isnan(want) && std::isnan(wrapped[l])))
                << angles[i + l] << ": " << wrapped[l] << " against " << want;
        }
    }
}
#endif

TEST(Transform, TableSineAndCosineFollowTheRealFunctionsOverSeveralTurns)
{
    // The table's step is 2pi / 65536 ~ 9.6e-5 rad, so the error of a
    // truncated index stays below that.
    for (float angle = -20.f; angle < 20.f; angle += 0.0137f)
    {
        // The bound sits a little above the table step, which leaves room for float rounding on
        // top of the truncated index. The loop covers a bit more than three turns on each side of
        // zero, so negative angles and wrapping are tested too.
        EXPECT_NEAR(wf::tableSin(angle), std::sin(angle), 1.2e-4f) << angle;
        EXPECT_NEAR(wf::tableCos(angle), std::cos(angle), 1.2e-4f) << angle;
    }
    // Angle 0 has to be exact, not just close: a sine off by 1e-4 would move a point 1,000 units
    // away by 0.1 in something that is not turned at all.
    EXPECT_EQ(wf::tableSin(0.f), 0.f);
    EXPECT_EQ(wf::tableCos(0.f), 1.f);
}

TEST(Transform, MakeTransformComposesLikeSfmlTransformable)
{
    struct Case
    {
        sf::Vector2f position, scale, origin;
        float        radians;
    };
    // From the identity and a pure move to unequal scales, a mirrored x axis and a negative angle.
    // With unequal scales, swapping rotation and scale would show.
    const Case cases[] = {
        {{0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, 0.f},         {{100.f, 50.f}, {1.f, 1.f}, {15.f, 20.f}, 0.f},
        {{-30.f, 12.f}, {2.f, 0.5f}, {4.f, -8.f}, 0.7f},   {{640.f, 360.f}, {-1.5f, 3.f}, {32.f, 32.f}, 2.9f},
        {{1.f, 2.f}, {0.25f, 0.25f}, {100.f, 0.f}, -1.2f},
    };
    // Three points that are not on one line determine an affine transform, and the first three do
    // so. The fourth looks at a point further out with a negative x.
    const sf::Vector2f probes[] = {{0.f, 0.f}, {10.f, 0.f}, {0.f, 10.f}, {-7.f, 33.f}};

    for (const Case& c : cases)
    {
        sf::Transformable reference;
        reference.setPosition(c.position);
        reference.setScale(c.scale);
        reference.setOrigin(c.origin);
        // SFML takes degrees where makeTransform takes radians: 0.7 rad becomes about 40.1
        // degrees.
        reference.setRotation(c.radians * 180.f / pi);

        const wf::Transform ours = wf::makeTransform(c.position, c.scale, c.origin, c.radians);
        for (const sf::Vector2f& p : probes)
        {
            SCOPED_TRACE(testing::Message() << "rotation " << c.radians << " probe " << p.x << "," << p.y);
            // Table lookup versus libm: within a few hundredths of a pixel.
            expectNear(ours.transformPoint(p), reference.getTransform().transformPoint(p), 0.03f);
        }
    }
}

TEST(Transform, CombineAppliesTheRightHandSideFirst)
{
    const wf::Transform translate = wf::makeTransform({10.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, 0.f);
    const wf::Transform scale     = wf::makeTransform({0.f, 0.f}, {2.f, 3.f}, {0.f, 0.f}, 0.f);

    // Scaling first takes (1, 1) to (2, 3), then the move gives (12, 3). In the other order below,
    // the move gives (11, 1) and scaling it (22, 3).
    expectNear(wf::combine(translate, scale).transformPoint({1.f, 1.f}), {12.f, 3.f});
    expectNear(wf::combine(scale, translate).transformPoint({1.f, 1.f}), {22.f, 3.f});
}

TEST(SpriteBounds, LocalBoundsIgnoreMirroringAndGlobalBoundsFollowTheTransform)
{
    wf::Sprite sprite;
    sprite.textureRect = {10.f, 20.f, -30.f, 40.f};
    expectRectNear(wf::getLocalBounds(sprite), {0.f, 0.f, 30.f, 40.f});

    sprite.position = {100.f, 50.f};
    sprite.origin   = {15.f, 20.f};
    sprite.scale    = {2.f, 1.f};
    // In x the edges are 100 + 2 * (0 - 15) = 70 and 100 + 2 * (30 - 15) = 130, hence a width of
    // 60. In y the scale is 1, so the top is 50 - 20 = 30 and the height stays 40.
    expectRectNear(wf::getGlobalBounds(sprite), {70.f, 30.f, 60.f, 40.f});

    // A quarter turn clockwise (y down) swaps the extents.
    sprite.scale           = {1.f, 1.f};
    sprite.origin          = {0.f, 0.f};
    sprite.rotationRadians = pi / 2.f;
    // The turn sends (x, y) to (-y, x), so the 30 x 40 box spans x from 100 - 40 to 100 and y from
    // 50 to 80. The wider tolerance allows for the sine table: 1e-4 over 40 units is 0.004.
    expectRectNear(wf::getGlobalBounds(sprite), {60.f, 50.f, 40.f, 30.f}, 0.01f);
}

TEST(Shape, RectangleFanStartsAtTheCentreAndClosesOnTheFirstPoint)
{
    wf::RectangleShape rect({10.f, 20.f});
    rect.setTextureRect({100.f, 200.f, 50.f, 40.f});
    rect.setFillColor({1, 2, 3, 4});

    const auto& fill = rect.getFillVertices();
    // Six is the centre, the four corners and the first corner again, without which the fan would
    // lack its last triangle.
    ASSERT_EQ(fill.size(), 6u);
    const sf::Vector2f positions[] = {{5.f, 10.f}, {0.f, 0.f}, {10.f, 0.f}, {10.f, 20.f}, {0.f, 20.f}, {0.f, 0.f}};
    // Mapped linearly from the 10 x 20 box onto the 50 x 40 texture rectangle.
    const sf::Vector2f texCoords[] = {{125.f, 220.f}, {100.f, 200.f}, {150.f, 200.f},
                                      {150.f, 240.f}, {100.f, 240.f}, {100.f, 200.f}};
    // The centre, for example, lies halfway along both sides: 100 + 50 * 5 / 10 = 125 and 200 + 40
    // * 10 / 20 = 220.
    for (std::size_t i = 0; i < fill.size(); ++i)
    {
        SCOPED_TRACE(i);
        expectNear(fill[i].position, positions[i]);
        expectNear(fill[i].texCoords, texCoords[i]);
        EXPECT_EQ(fill[i].color, sf::Color(1, 2, 3, 4));
    }
    // No thickness was set, and a shape without one has no outline vertices at all.
    EXPECT_TRUE(rect.getOutlineVertices().empty());
}

TEST(Shape, RectangleOutlineIsAMiteredStripAtTheOutlineTextureCorner)
{
    struct Case
    {
        float        thickness;
        // Corners run in the order of the rectangle's points: top left, top right, bottom right,
        // bottom left.
        sf::Vector2f outer[4];
    };
    // The sign picks the side: thickness 2 moves corner (10, 20) out to (12, 22), and -2 moves it
    // in to (8, 18).
    const Case cases[] = {
        {2.f, {{-2.f, -2.f}, {12.f, -2.f}, {12.f, 22.f}, {-2.f, 22.f}}},
        {-2.f, {{2.f, 2.f}, {8.f, 2.f}, {8.f, 18.f}, {2.f, 18.f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.thickness);
        wf::RectangleShape rect({10.f, 20.f});
        rect.setOutlineTextureRect({7.f, 9.f, 1.f, 1.f});
        rect.setOutlineColor({200, 100, 50, 25});
        // Set after the colour and texture rectangle, so the strip that appears now must pick up
        // values given while there was no outline.
        rect.setOutlineThickness(c.thickness);

        const auto& outline = rect.getOutlineVertices();
        ASSERT_EQ(outline.size(), 10u);
        const sf::Vector2f inner[4] = {{0.f, 0.f}, {10.f, 0.f}, {10.f, 20.f}, {0.f, 20.f}};
        // Even vertices lie on the rectangle's own edge for either sign, odd ones are moved by the
        // thickness. The fifth pair wraps to corner 0 through i % 4 and closes the strip.
        for (std::size_t i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            expectNear(outline[2 * i].position, inner[i % 4]);
            expectNear(outline[2 * i + 1].position, c.outer[i % 4]);
        }
        for (const sf::Vertex& v : outline)
        {
            EXPECT_EQ(v.texCoords, sf::Vector2f(7.f, 9.f));
            EXPECT_EQ(v.color, sf::Color(200, 100, 50, 25));
        }
    }
}

TEST(Shape, CircleMatchesSfmlPointsAndBounds)
{
    struct Case
    {
        float       radius;
        std::size_t points;
        float       thickness;
    };
    // Covers no outline, outward and inward ones, an odd point count and the smallest polygon, a
    // triangle, whose corners have the longest miters.
    const Case cases[] = {{10.f, 30, 0.f}, {40.f, 32, 1.f}, {25.f, 7, 3.f}, {60.f, 32, -4.f}, {5.f, 3, 2.f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.points << " " << c.thickness);
        wf::CircleShape ours(c.radius, c.points);
        ours.setOutlineThickness(c.thickness);
        sf::CircleShape reference(c.radius, c.points);
        reference.setOutlineThickness(c.thickness);

        const auto& fill = ours.getFillVertices();
        // The centre is at index 0, so point i is vertex i + 1, and the last vertex repeats point
        // 0.
        ASSERT_EQ(fill.size(), c.points + 2);
        for (std::size_t i = 0; i < c.points; ++i)
            expectNear(fill[i + 1].position, reference.getPoint(i), 1e-4f);
        expectNear(fill.back().position, reference.getPoint(0), 1e-4f);
        EXPECT_EQ(ours.getOutlineVertices().size(), c.thickness == 0.f ? 0u : 2 * (c.points + 1));

        // SFML's bounds come from its outline vertices, so this checks the
        // miter of every corner of ours at once.
        expectRectNear(ours.getLocalBounds(), reference.getLocalBounds(), 1e-3f);

        reference.setPosition(300.f, 40.f);
        // The local box starts at (0, 0), so (radius, radius) is the circle's centre and the shape
        // turns about it.
        reference.setOrigin(c.radius, c.radius);
        reference.setRotation(30.f);
        ours.setPosition({300.f, 40.f});
        ours.setOrigin({c.radius, c.radius});
        ours.setRotation(pi / 6.f);
        // SFML transforms the local box and bounds the result, not the turned vertices, and ours
        // has to agree. At 30 degrees a 20 x 20 box would grow to about 27.3 each way.
        expectRectNear(ours.getGlobalBounds(), reference.getGlobalBounds(), 0.05f);
    }
}

TEST(Shape, RingOfThirtyTwoPointsHasThirtyFourFillAndSixtySixOutlineVertices)
{
    // The radius starts at 0, where all points coincide, and is set only after the thickness. The
    // counts depend on the points alone: 32 + 2 for the fan and 2 * (32 + 1) for the strip.
    wf::CircleShape ring(0.f, 32);
    ring.setOutlineThickness(1.f);
    ring.setRadius(120.f);
    EXPECT_EQ(ring.getFillVertices().size(), 34u);
    EXPECT_EQ(ring.getOutlineVertices().size(), 66u);

    // Fewer than three points is no polygon at all.
    ring.setPointCount(2);
    // Both arrays were filled a moment ago, so lowering the count has to empty them and not just
    // skip the rebuild.
    EXPECT_TRUE(ring.getFillVertices().empty());
    EXPECT_TRUE(ring.getOutlineVertices().empty());
}

TEST(Shape, ColourAndTextureChangesKeepPositions)
{
    wf::CircleShape circle(20.f, 12);
    circle.setOutlineThickness(2.f);
    // Plain auto makes copies. A reference would follow the shape through the setters below, and
    // the positions would be compared with themselves.
    const auto fillBefore    = circle.getFillVertices();
    const auto outlineBefore = circle.getOutlineVertices();

    circle.setFillColor({9, 8, 7, 6});
    circle.setOutlineColor({1, 1, 1, 1});
    circle.setTextureRect({0.f, 0.f, 40.f, 40.f});
    circle.setOutlineTextureRect({3.f, 4.f, 1.f, 1.f});

    for (std::size_t i = 0; i < fillBefore.size(); ++i)
    {
        // Exact equality, since changing colours or texture rectangles gives no reason for a
        // position to move even by rounding.
        EXPECT_EQ(circle.getFillVertices()[i].position, fillBefore[i].position);
        EXPECT_EQ(circle.getFillVertices()[i].color, sf::Color(9, 8, 7, 6));
        // The box is the circle's own 40 x 40, so coordinates equal positions.
        expectNear(circle.getFillVertices()[i].texCoords, fillBefore[i].position);
    }
    for (std::size_t i = 0; i < outlineBefore.size(); ++i)
    {
        EXPECT_EQ(circle.getOutlineVertices()[i].position, outlineBefore[i].position);
        EXPECT_EQ(circle.getOutlineVertices()[i].texCoords, sf::Vector2f(3.f, 4.f));
    }
}
} // namespace
