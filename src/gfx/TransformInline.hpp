#pragma once

// The sine table and the transform composition in inline form, for the hot
// loops (the batch's add runs them once per entry). Transform.cpp exposes
// the same functions out of line.
#include "gfx/Transform.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace wf::detail
{
inline constexpr float       twoPi          = 6.283185307179586f;
inline constexpr std::size_t sineTableSize  = 65536;
inline constexpr std::size_t quarterTurn    = sineTableSize / 4;
inline constexpr float       indexPerRadian = static_cast<float>(sineTableSize) / twoPi;

// Fills the table; called once, from sineTable().
[[nodiscard]] const float* buildSineTable();

// One turn of sine in 65,536 steps. Inline so the hot loops pay only the
// initialisation guard, not a call.
[[nodiscard]] inline const float* sineTable()
{
    static const float* const table = buildSineTable();
    return table;
}

[[nodiscard]] inline float wrapRadians(float radians)
{
    // Angles already in one turn come back unchanged by the formula below;
    // skipping it saves a division for nearly every sprite.
    if (radians >= 0.f && radians < twoPi)
        return radians;
    float wrapped = radians - std::trunc(radians / twoPi) * twoPi;
    if (wrapped < 0.f)
        wrapped += twoPi;
    return wrapped;
}

[[nodiscard]] inline std::size_t tableIndex(float wrappedRadians)
{
    return static_cast<std::size_t>(static_cast<std::uint32_t>(wrappedRadians * indexPerRadian)) & (sineTableSize - 1);
}

[[nodiscard]] inline Transform makeTransform(sf::Vector2f position, sf::Vector2f scale, sf::Vector2f origin, float rotationRadians)
{
    float sine = 0.f, cosine = 1.f;
    if (rotationRadians != 0.f)
    {
        const float*      table = sineTable();
        const std::size_t index = tableIndex(wrapRadians(rotationRadians));
        sine                    = table[index];
        cosine                  = table[(index + quarterTurn) & (sineTableSize - 1)];
    }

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
} // namespace wf::detail
