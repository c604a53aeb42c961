#pragma once

// The sine table and the transform composition in inline form, for the hot
// loops (the batch's add runs them once per entry). Transform.cpp exposes
// the same functions out of line.
#include "gfx/Transform.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// wrapRadians for four angles, lane by lane the same operations. SSE2 has
// no rounding instruction: trunc is a round trip through int32 where the
// quotient can have a fraction at all (below 2^23). It loses the sign of a
// -0 quotient, which x - 0 * c and x - -0 * c do not tell apart.
[[nodiscard]] inline __m128 wrapFourRadians(__m128 radians)
{
    const __m128 zero    = _mm_setzero_ps();
    const __m128 turn    = _mm_set1_ps(twoPi);
    const __m128 sign    = _mm_set1_ps(-0.f);
    const __m128 inTurn  = _mm_and_ps(_mm_cmpge_ps(radians, zero), _mm_cmplt_ps(radians, turn));
    const __m128 turns   = _mm_div_ps(radians, turn);
    const __m128 hasPart = _mm_cmplt_ps(_mm_andnot_ps(sign, turns), _mm_set1_ps(8388608.f));
    const __m128 chopped = _mm_cvtepi32_ps(_mm_cvttps_epi32(turns));
    const __m128 whole   = _mm_or_ps(_mm_and_ps(hasPart, chopped), _mm_andnot_ps(hasPart, turns));
    const __m128 wrapped = _mm_sub_ps(radians, _mm_mul_ps(whole, turn));
    // Adding 0 to the others changes none: a difference is never -0 here.
    const __m128 lifted = _mm_add_ps(wrapped, _mm_and_ps(_mm_cmplt_ps(wrapped, zero), turn));
    return _mm_or_ps(_mm_and_ps(inTurn, radians), _mm_andnot_ps(inTurn, lifted));
}
#endif

[[nodiscard]] inline std::size_t tableIndex(float wrappedRadians)
{
    return static_cast<std::size_t>(static_cast<std::uint32_t>(wrappedRadians * indexPerRadian)) & (sineTableSize - 1);
}

struct SineCosine
{
    float sine, cosine;
};

// What makeTransform turns by: exactly 0 and 1 for no rotation.
[[nodiscard]] inline SineCosine sineCosine(float rotationRadians)
{
    if (rotationRadians == 0.f)
        return {0.f, 1.f};
    const float*      table = sineTable();
    const std::size_t index = tableIndex(wrapRadians(rotationRadians));
    return {table[index], table[(index + quarterTurn) & (sineTableSize - 1)]};
}

[[nodiscard]] inline Transform makeTransform(sf::Vector2f position, sf::Vector2f scale, sf::Vector2f origin,
                                             float rotationRadians)
{
    const auto [sine, cosine] = sineCosine(rotationRadians);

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
