#pragma once

// Painting helpers shared by the sprites: inked (outlined) shapes and
// soft cartoon shading.

#include "Canvas.hpp"
#include "Sdf.hpp"

namespace wf::gen
{
// Fur or surface colours from lit to shadowed.
struct Tone
{
    Color light;
    Color base;
    Color shade;
};

// Lit from the upper left: light at the top, shade towards the bottom and
// a darker band just inside the silhouette so round forms read as round.
inline Color toned(const Tone& t, Vec2 p, float d, float top, float bottom, float rim = 30.f)
{
    const float v = clamp01((p.y - top) / std::max(bottom - top, 1.f));
    Color       c = mix(t.light, t.base, smoothstep(0.f, 0.45f, v));
    c             = mix(c, t.shade, smoothstep(0.55f, 1.f, v) * 0.8f);
    c             = mix(c, t.shade, smoothstep(-rim, 0.f, d) * 0.45f);
    return c;
}

// An outlined shape: the ink first, grown by `ink`, then the fill.
template <class Sdf, class Paint>
void inked(Canvas& c, Box box, float aa, float ink, Color inkColour, Sdf&& sdf, Paint&& paint)
{
    c.fill(
        box, aa, [&](Vec2 p) { return sdf(p) - ink; }, inkColour);
    c.fill(box, aa, sdf, paint);
}

// A soft elliptical light or shadow patch (alpha falls off smoothly).
inline void softSpot(Canvas& c, Vec2 centre, float rx, float ry, float rotation, Color col, float softness = 0.6f)
{
    const float r = std::max(rx, ry);
    c.shade(boxAround(centre, r + 2.f),
            [&](Vec2 p)
            {
                const Vec2  q = rotate(p - centre, -rotation);
                const float k = std::sqrt((q.x * q.x) / (rx * rx) + (q.y * q.y) / (ry * ry));
                const float a = 1.f - smoothstep(1.f - softness, 1.f, k);
                return withAlpha(col, col.a * a);
            });
}
} // namespace wf::gen
