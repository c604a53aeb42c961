#pragma once

// A sprite's four corners, transformed on the CPU, in inline form for the
// loops that write thousands of them straight into a batch.
#include "gfx/Sprite.hpp"
#include "gfx/TransformInline.hpp"

#include <SFML/Graphics/Vertex.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wf::detail
{
// What a quad's corners share besides their positions: the colour and the
// texture coordinates of each corner, top-left, bottom-left, top-right,
// bottom-right (the order the batch's quad indices expect). The same for
// every sprite of one image and colour, so a loop over many works it out
// once per kind.
struct QuadSkin
{
    // Per corner: a spare float, then the corner's colour, texture x and
    // texture y, which are the 12 bytes after a vertex's position. The spare
    // lane makes them one 16-byte store that ends where the vertex ends.
    alignas(16) float corner[4][4];
};

[[nodiscard]] inline QuadSkin makeQuadSkin(const sf::FloatRect& rect, sf::Color color)
{
    static_assert(sizeof(sf::Vertex) == 20 && offsetof(sf::Vertex, color) == 8 && offsetof(sf::Vertex, texCoords) == 12);
    const float texX[4] = {rect.left, rect.left, rect.left + rect.width, rect.left + rect.width};
    const float texY[4] = {rect.top, rect.top + rect.height, rect.top, rect.top + rect.height};
    QuadSkin    skin{};
    for (int k = 0; k < 4; ++k)
    {
        std::memcpy(&skin.corner[k][1], &color, sizeof(color));
        skin.corner[k][2] = texX[k];
        skin.corner[k][3] = texY[k];
    }
    return skin;
}

// The quad's corners into v[0..3] with plain float arithmetic: what
// writeQuad does where there is no SSE2, and what tests hold it to.
[[gnu::always_inline]] inline void writeQuadPlain(sf::Vertex* v, const Transform& transform, float width, float height,
                                                  const QuadSkin& skin, std::uint32_t tintBits = 0)
{
    const float w = std::abs(width);
    const float h = std::abs(height);
    // Corners expanded by hand: the origin, then x * a00 etc. once per axis
    // instead of a full transform per corner; the far corner is origin +
    // right, then + down.
    const sf::Vector2f origin     = {transform.a02, transform.a12};
    const sf::Vector2f right      = {transform.a00 * w, transform.a10 * w};
    const sf::Vector2f down       = {transform.a01 * h, transform.a11 * h};
    const sf::Vector2f corners[4] = {origin, origin + down, origin + right, origin + right + down};
    for (int k = 0; k < 4; ++k)
    {
        std::uint32_t colour = 0;
        std::memcpy(&colour, &skin.corner[k][1], sizeof(colour));
        colour |= tintBits;
        v[k].position = corners[k];
        std::memcpy(static_cast<void*>(&v[k].color), &colour, sizeof(v[k].color));
        v[k].texCoords = {skin.corner[k][2], skin.corner[k][3]};
    }
}

#if defined(__SSE2__)
// Stores a quad whose corner positions are worked out: top-left and
// top-right in `top`, bottom-left and bottom-right in `bottom`. Each vertex
// gets its colour and texture coordinates with the spare lane over the
// previous vertex's last 4 bytes, then its position over the spare lane.
// Everything stays inside the quad's 80 bytes.
[[gnu::always_inline]] inline void storeQuad(sf::Vertex* v, __m128 top, __m128 bottom, const QuadSkin& skin, __m128 tint)
{
    auto* bytes = reinterpret_cast<unsigned char*>(v);
    _mm_storeu_ps(reinterpret_cast<float*>(bytes + 4), _mm_or_ps(_mm_load_ps(skin.corner[0]), tint));
    _mm_storel_pi(reinterpret_cast<__m64*>(bytes + 0), top);
    _mm_storeu_ps(reinterpret_cast<float*>(bytes + 24), _mm_or_ps(_mm_load_ps(skin.corner[1]), tint));
    _mm_storel_pi(reinterpret_cast<__m64*>(bytes + 20), bottom);
    _mm_storeu_ps(reinterpret_cast<float*>(bytes + 44), _mm_or_ps(_mm_load_ps(skin.corner[2]), tint));
    _mm_storeh_pi(reinterpret_cast<__m64*>(bytes + 40), top);
    _mm_storeu_ps(reinterpret_cast<float*>(bytes + 64), _mm_or_ps(_mm_load_ps(skin.corner[3]), tint));
    _mm_storeh_pi(reinterpret_cast<__m64*>(bytes + 60), bottom);
}

// writeQuad's tint in the lane storeQuad or-s into each corner's colour.
[[gnu::always_inline]] inline __m128 quadTint(std::uint32_t tintBits)
{
    return _mm_castsi128_ps(_mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(tintBits)), 4));
}
#endif

// The quad's corners into v[0..3]: positions from the transform and the
// texture size, the rest from the skin. `tintBits`, a colour's four bytes,
// are or-ed into every corner's colour: a skin made with a colour of all
// zero bytes takes a different colour for every quad this way.
[[gnu::always_inline]] inline void writeQuad(sf::Vertex* v, const Transform& transform, float width, float height,
                                             const QuadSkin& skin, std::uint32_t tintBits = 0)
{
#if defined(__SSE2__)
    // The same arithmetic as writeQuadPlain, two corners to a register:
    // top-left and top-right, then bottom-left and bottom-right.
    const float  w      = std::abs(width);
    const float  h      = std::abs(height);
    const __m128 origin = _mm_unpacklo_ps(_mm_set_ss(transform.a02), _mm_set_ss(transform.a12));
    const __m128 right  = _mm_mul_ps(_mm_setr_ps(transform.a00, transform.a10, 0.f, 0.f), _mm_set1_ps(w));
    const __m128 down   = _mm_mul_ps(_mm_setr_ps(transform.a01, transform.a11, transform.a01, transform.a11), _mm_set1_ps(h));
    const __m128 top    = _mm_movelh_ps(origin, _mm_add_ps(origin, right));
    const __m128 bottom = _mm_add_ps(top, down);
    storeQuad(v, top, bottom, skin, quadTint(tintBits));
#else
    writeQuadPlain(v, transform, width, height, skin, tintBits);
#endif
}

// A colour's four bytes, for writeQuad's tint.
[[nodiscard]] inline std::uint32_t colourBits(sf::Color color)
{
    static_assert(sizeof(sf::Color) == sizeof(std::uint32_t));
    std::uint32_t bits = 0;
    std::memcpy(&bits, &color, sizeof(bits));
    return bits;
}

[[gnu::always_inline]] inline void writeSpriteQuad(sf::Vertex* v, const Sprite& sprite)
{
    writeQuad(v, makeTransform(sprite.position, sprite.scale, sprite.origin, sprite.rotationRadians), sprite.textureRect.width,
              sprite.textureRect.height, makeQuadSkin(sprite.textureRect, sprite.color));
}
} // namespace wf::detail
