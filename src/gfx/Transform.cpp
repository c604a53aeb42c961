/*
 * Builds the sine table and gives the inline transform maths ordinary callable entry points. Sine
 * and cosine wrap the angle into one turn and read the nearest entry at or below it, without
 * interpolation.
 */
#include "gfx/Transform.hpp"

#include "gfx/TransformInline.hpp"

#include <array>
#include <cmath>

namespace wf
{
namespace detail
{
const float* buildSineTable()
{
    static std::array<float, sineTableSize> values{};
    for (std::size_t i = 0; i < sineTableSize; ++i)
        values[i] = static_cast<float>(std::sin(static_cast<double>(i) * 2.0 * 3.141592653589793 / sineTableSize));
    return values.data();
}
} // namespace detail

Transform combine(const Transform& lhs, const Transform& rhs)
{
    Transform out;
    out.a00 = lhs.a00 * rhs.a00 + lhs.a01 * rhs.a10;
    out.a01 = lhs.a00 * rhs.a01 + lhs.a01 * rhs.a11;
    // The implied bottom row is 0 0 1, so the offset of lhs is added unscaled.
    out.a02 = lhs.a00 * rhs.a02 + lhs.a01 * rhs.a12 + lhs.a02;
    out.a10 = lhs.a10 * rhs.a00 + lhs.a11 * rhs.a10;
    out.a11 = lhs.a10 * rhs.a01 + lhs.a11 * rhs.a11;
    out.a12 = lhs.a10 * rhs.a02 + lhs.a11 * rhs.a12 + lhs.a12;
    return out;
}

float wrapRadians(float radians)
{
    return detail::wrapRadians(radians);
}

float tableSin(float radians)
{
    return detail::sineTable()[detail::tableIndex(detail::wrapRadians(radians))];
}

float tableCos(float radians)
{
    const std::size_t index = detail::tableIndex(detail::wrapRadians(radians));
    // Cosine is sine a quarter turn ahead. The mask wraps past the table's end: 60000 + 16384 =
    // 76384 becomes 10848.
    return detail::sineTable()[(index + detail::quarterTurn) & (detail::sineTableSize - 1)];
}

Transform makeTransform(sf::Vector2f position, sf::Vector2f scale, sf::Vector2f origin, float rotationRadians)
{
    return detail::makeTransform(position, scale, origin, rotationRadians);
}
} // namespace wf
