// The circle reuses each outline edge's normal for both of its points and
// remembers the cosines and sines of the last point count. Its vertex runs
// must stay exactly those of working every point out afresh.

#include "gfx/Shape.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wf
{
namespace
{
// Checks one reused CircleShape against a slow, direct calculation of the same geometry. For every
// combination of point count, outline thickness and radius, the test sets the shape up, has
// plainCircle build the expected fill and outline vertices from the same inputs, and compares both
// runs through sameRun. The comparison is on float bits, so plainCircle is the reference down to
// rounding, and the circle has to carry no stale state from one case into the next.
struct Runs
{
    std::vector<sf::Vertex> fill;
    std::vector<sf::Vertex> outline;
};

// Gives the edge's perpendicular at unit length, on whichever side the point order puts it; the
// caller turns it outwards.
sf::Vector2f normalOf(sf::Vector2f p1, sf::Vector2f p2)
{
    sf::Vector2f normal{p1.y - p2.y, p2.x - p1.x};
    const float  length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    // Coinciding points, as with radius 0, leave a zero normal here instead of dividing 0 by 0
    // into NaN.
    if (length != 0.f)
        normal /= length;
    return normal;
}

// A circle's runs as the shape rules read, every point and every normal
// worked out where it is used.
Runs plainCircle(float radius, std::size_t count, float thickness, sf::Color fillColor, sf::Color outlineColor,
                 sf::FloatRect textureRect, sf::FloatRect outlineRect)
{
    constexpr float           pi = 3.141592654f;
    std::vector<sf::Vector2f> points(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Point 0 is at the top: with 4 points the angles are -90, 0, 90 and 180 degrees, so top,
        // right, bottom, left. Regrouping these float operations could round differently and fail
        // the bit comparison.
        const float angle = static_cast<float>(i) * 2.f * pi / static_cast<float>(count) - pi / 2.f;
        points[i]         = {radius + std::cos(angle) * radius, radius + std::sin(angle) * radius};
    }

    Runs runs;
    // Laid out as a fan: the centre at 0, the points from 1 to count, then the first point again
    // to close it.
    runs.fill.resize(count + 2);
    for (std::size_t i = 0; i < count; ++i)
        runs.fill[i + 1].position = points[i];
    runs.fill[count + 1].position = points[0];
    float left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const sf::Vector2f p : points)
    {
        left   = std::min(left, p.x);
        right  = std::max(right, p.x);
        top    = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const sf::FloatRect inside{left, top, right - left, bottom - top};
    // The centre is that of the bounds, not of the radius: with 3 points and radius 1, y runs from
    // 0 to 1.5, so the centre lies at y 0.75, not 1.
    runs.fill[0].position = {inside.left + inside.width / 2.f, inside.top + inside.height / 2.f};
    for (sf::Vertex& v : runs.fill)
    {
        v.color            = fillColor;
        // A circle of radius 0 has no width or height, so the ratio falls back to 0 and every
        // vertex takes the texture's top left corner.
        const float xRatio = inside.width > 0.f ? (v.position.x - inside.left) / inside.width : 0.f;
        const float yRatio = inside.height > 0.f ? (v.position.y - inside.top) / inside.height : 0.f;
        v.texCoords        = {textureRect.left + textureRect.width * xRatio, textureRect.top + textureRect.height * yRatio};
    }

    // With no thickness the outline run stays empty, and sameRun then demands an empty one from
    // the circle too.
    if (thickness == 0.f)
        return runs;
    runs.outline.resize((count + 1) * 2);
    const sf::Vector2f centre = runs.fill[0].position;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Index 0 holds the centre, so the point before the first is the last one, at count. The
        // closing copy at count + 1 serves as p2 for the last point.
        const sf::Vector2f p0 = i == 0 ? runs.fill[count].position : runs.fill[i].position;
        const sf::Vector2f p1 = runs.fill[i + 1].position;
        const sf::Vector2f p2 = runs.fill[i + 2].position;
        sf::Vector2f       n1 = normalOf(p0, p1);
        sf::Vector2f       n2 = normalOf(p1, p2);
        // A positive dot product means that the normal points towards the centre, so it is flipped
        // to face outwards.
        if (n1.x * (centre - p1).x + n1.y * (centre - p1).y > 0.f)
            n1 = -n1;
        if (n2.x * (centre - p1).x + n2.y * (centre - p1).y > 0.f)
            n2 = -n2;
        // Dividing by this factor keeps both edges exactly one thickness away. For a square the
        // normals are perpendicular, the factor is 1 and the corner moves by about 1.41 times the
        // thickness; a negative thickness moves it inwards.
        const float        factor        = 1.f + (n1.x * n2.x + n1.y * n2.y);
        const sf::Vector2f normal        = (n1 + n2) / factor;
        runs.outline[i * 2].position     = p1;
        runs.outline[i * 2 + 1].position = p1 + normal * thickness;
    }
    // The first inner and outer pair is repeated to close the ring.
    runs.outline[count * 2].position     = runs.outline[0].position;
    runs.outline[count * 2 + 1].position = runs.outline[1].position;
    for (sf::Vertex& v : runs.outline)
    {
        v.color     = outlineColor;
        v.texCoords = {outlineRect.left, outlineRect.top};
    }
    return runs;
}

// Stricter than ==, which takes 0 and -0 as equal; identical NaN bits do match.
bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

::testing::AssertionResult sameRun(const std::vector<sf::Vertex>& want, const std::vector<sf::Vertex>& got)
{
    // Has to come first, since the loop indexes both runs by the expected size.
    if (want.size() != got.size())
        return ::testing::AssertionFailure() << want.size() << " vertices expected, " << got.size() << " made";
    for (std::size_t i = 0; i < want.size(); ++i)
        if (!sameBits(want[i].position.x, got[i].position.x) || !sameBits(want[i].position.y, got[i].position.y) ||
            !sameBits(want[i].texCoords.x, got[i].texCoords.x) || !sameBits(want[i].texCoords.y, got[i].texCoords.y) ||
            want[i].color != got[i].color)
            return ::testing::AssertionFailure()
                   << "vertex " << i << ": expected (" << want[i].position.x << ", " << want[i].position.y << "), made ("
                   << got[i].position.x << ", " << got[i].position.y << ")";
    return ::testing::AssertionSuccess();
}

TEST(CircleEquivalence, EveryRadiusCountAndThickness)
{
    const sf::Color     fill{10, 20, 30, 40};
    const sf::Color     outline{200, 100, 50, 25};
    const sf::FloatRect texture{5.f, 6.f, 70.f, 80.f};
    const sf::FloatRect dot{900.f, 901.f, 1.f, 1.f};

    // One shape through every case, as the range rings are reused: counts
    // change back and forth, beyond the remembered table too. Setting the
    // radius it already has keeps the points, so the cases also run with
    // the radius outermost: the same radius again after the count and the
    // outline changed.
    CircleShape circle(0.f, 32);
    circle.setFillColor(fill);
    circle.setOutlineColor(outline);
    circle.setTextureRect(texture);
    circle.setOutlineTextureRect(dot);
    // All calls share the one circle, so the order of the loops below decides which setting
    // changes between cases.
    const auto check = [&](std::size_t count, float thickness, float radius)
    {
        SCOPED_TRACE(std::to_string(count) + " points, radius " + std::to_string(radius) + ", outline " +
                     std::to_string(thickness));
        circle.setPointCount(count);
        circle.setOutlineThickness(thickness);
        circle.setRadius(radius);
        const Runs want = plainCircle(radius, count, thickness, fill, outline, texture, dot);
        EXPECT_TRUE(sameRun(want.fill, circle.getFillVertices()));
        EXPECT_TRUE(sameRun(want.outline, circle.getOutlineVertices()));
    };
    const std::size_t counts[]      = {32u, 3u, 4u, 30u, 32u, 127u, 128u, 129u, 200u, 32u};
    const float       thicknesses[] = {1.f, 0.f, 2.5f, -1.f};
    const float       radii[]       = {0.f, 1.f, 48.f, 64.f, 96.f, 256.f, 1234.5f};
    for (const std::size_t count : counts)
        for (const float thickness : thicknesses)
            for (const float radius : radii)
                check(count, thickness, radius);
    for (const float radius : radii)
        for (const std::size_t count : counts)
            for (const float thickness : thicknesses)
                check(count, thickness, radius);
}
} // namespace
} // namespace wf
