#pragma once

#include <SFML/System/Vector2.hpp>

namespace wf
{
// Affine 2-D transform, six floats:
//   | a00 a01 a02 |
//   | a10 a11 a12 |
struct Transform
{
    float a00{1.f}, a01{0.f}, a02{0.f};
    float a10{0.f}, a11{1.f}, a12{0.f};

    [[nodiscard]] sf::Vector2f transformPoint(sf::Vector2f p) const
    {
        return {a00 * p.x + a01 * p.y + a02, a10 * p.x + a11 * p.y + a12};
    }
};

// this * rhs (rhs applied first).
[[nodiscard]] Transform combine(const Transform& lhs, const Transform& rhs);

// Wraps radians into [0, 2*pi): r - trunc(r / 2pi) * 2pi, plus 2pi if negative.
[[nodiscard]] float wrapRadians(float radians);

// Sine and cosine from the 65,536-entry table over one turn.
[[nodiscard]] float tableSin(float radians);
[[nodiscard]] float tableCos(float radians);

// Translate by position, rotate, scale, translate by -origin: the same
// composition the media library uses for its transformables. The rotation
// is wrapped first and its sine and cosine come from the table.
[[nodiscard]] Transform makeTransform(sf::Vector2f position, sf::Vector2f scale, sf::Vector2f origin, float rotationRadians);
} // namespace wf
