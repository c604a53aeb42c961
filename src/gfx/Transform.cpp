#include "gfx/Transform.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace wf
{
namespace
{
constexpr float       twoPi          = 6.283185307179586f;
constexpr std::size_t sineTableSize  = 65536;
constexpr std::size_t quarterTurn    = sineTableSize / 4;
constexpr float       indexPerRadian = static_cast<float>(sineTableSize) / twoPi;

// One turn of sine in 65,536 steps: every sprite's rotation looks its sine
// and cosine up here instead of calling into libm per vertex batch entry.
const std::array<float, sineTableSize>& sineTable()
{
    static const std::array<float, sineTableSize> table = []
    {
        std::array<float, sineTableSize> values{};
        for (std::size_t i = 0; i < sineTableSize; ++i)
            values[i] = static_cast<float>(std::sin(static_cast<double>(i) * 2.0 * 3.141592653589793 / sineTableSize));
        return values;
    }();
    return table;
}

std::size_t tableIndex(float wrappedRadians)
{
    return static_cast<std::size_t>(static_cast<std::uint32_t>(wrappedRadians * indexPerRadian)) & (sineTableSize - 1);
}
} // namespace

Transform combine(const Transform& lhs, const Transform& rhs)
{
    Transform out;
    out.a00 = lhs.a00 * rhs.a00 + lhs.a01 * rhs.a10;
    out.a01 = lhs.a00 * rhs.a01 + lhs.a01 * rhs.a11;
    out.a02 = lhs.a00 * rhs.a02 + lhs.a01 * rhs.a12 + lhs.a02;
    out.a10 = lhs.a10 * rhs.a00 + lhs.a11 * rhs.a10;
    out.a11 = lhs.a10 * rhs.a01 + lhs.a11 * rhs.a11;
    out.a12 = lhs.a10 * rhs.a02 + lhs.a11 * rhs.a12 + lhs.a12;
    return out;
}

float wrapRadians(float radians)
{
    float wrapped = radians - std::trunc(radians / twoPi) * twoPi;
    if (wrapped < 0.f)
        wrapped += twoPi;
    return wrapped;
}

float tableSin(float radians)
{
    return sineTable()[tableIndex(wrapRadians(radians))];
}

float tableCos(float radians)
{
    return sineTable()[(tableIndex(wrapRadians(radians)) + quarterTurn) & (sineTableSize - 1)];
}

Transform makeTransform(sf::Vector2f position, sf::Vector2f scale, sf::Vector2f origin, float rotationRadians)
{
    const auto&       table = sineTable();
    const std::size_t index = tableIndex(wrapRadians(rotationRadians));
    const float       sine  = table[index];
    const float       cosine = table[(index + quarterTurn) & (sineTableSize - 1)];

    const float sxc = scale.x * cosine;
    const float syc = scale.y * cosine;
    const float sxs = scale.x * sine;
    const float sys = scale.y * sine;

    Transform t;
    t.a00 = sxc;
    t.a01 = -sys;
    t.a02 = -origin.x * sxc + origin.y * sys + position.x;
    t.a10 = sxs;
    t.a11 = syc;
    t.a12 = -origin.x * sxs - origin.y * syc + position.y;
    return t;
}
} // namespace wf
