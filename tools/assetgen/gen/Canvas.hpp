#pragma once

// A float RGBA canvas and the few painting operations the sprites need.
// Shapes are signed distance functions (negative inside, in pixels), so
// every edge gets an exact anti-aliasing ramp whose width we choose per
// image: a sprite drawn at a fifth of its size needs a ramp about five
// texels wide, or the bilinear minification of the atlas shows stairs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wf::gen
{
struct Vec2
{
    float x = 0.f;
    float y = 0.f;
};

inline Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
inline Vec2 operator*(float s, Vec2 a)
{
    return {a.x * s, a.y * s};
}
inline float dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline float cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline float length(Vec2 a)
{
    return std::sqrt(dot(a, a));
}
inline Vec2 rotate(Vec2 a, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c * a.x - s * a.y, s * a.x + c * a.y};
}
inline Vec2 lerp(Vec2 a, Vec2 b, float t)
{
    return a + (b - a) * t;
}

// Straight (not premultiplied) colour, components in [0, 1].
struct Color
{
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 1.f;
};

inline Color rgb(int r, int g, int b, float a = 1.f)
{
    return {static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f, a};
}
inline Color mix(Color a, Color b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Color withAlpha(Color c, float a)
{
    return {c.r, c.g, c.b, a};
}
inline Color scaled(Color c, float k)
{
    return {c.r * k, c.g * k, c.b * k, c.a};
}

inline float clamp01(float v)
{
    return std::clamp(v, 0.f, 1.f);
}
inline float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}

// Coverage of a pixel by a shape whose edge is `d` pixels away, with an
// edge ramp `aa` pixels wide.
inline float coverage(float d, float aa)
{
    return clamp01(0.5f - d / aa);
}

struct Box
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0; // exclusive
    int y1 = 0; // exclusive
};

// Premultiplied float pixels, composited with "over".
struct Canvas
{
    int                w = 0;
    int                h = 0;
    std::vector<float> px; // r, g, b, a premultiplied

    Canvas(int width, int height) :
    w(width),
    h(height),
    px(static_cast<std::size_t>(width) * height * 4, 0.f)
    {
    }

    float*       at(int x, int y) { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
    const float* at(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }

    Box whole() const { return {0, 0, w, h}; }

    Box clip(Box b) const { return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, w), std::min(b.y1, h)}; }

    void blend(int x, int y, Color c, float cov)
    {
        const float a = c.a * cov;
        if (a <= 0.f)
            return;
        float*      p = at(x, y);
        const float k = 1.f - a;
        p[0]          = c.r * a + p[0] * k;
        p[1]          = c.g * a + p[1] * k;
        p[2]          = c.b * a + p[2] * k;
        p[3]          = a + p[3] * k;
    }

    // Additive light, for glows: adds colour and a little opacity.
    void add(int x, int y, Color c, float cov)
    {
        const float a = c.a * cov;
        if (a <= 0.f)
            return;
        float* p = at(x, y);
        p[0]     = std::min(p[0] + c.r * a, 1.f);
        p[1]     = std::min(p[1] + c.g * a, 1.f);
        p[2]     = std::min(p[2] + c.b * a, 1.f);
        p[3]     = std::min(p[3] + a, 1.f);
        p[0]     = std::min(p[0], p[3]);
        p[1]     = std::min(p[1], p[3]);
        p[2]     = std::min(p[2], p[3]);
    }

    // Paint a shape: `sdf(p)` gives the signed distance at pixel centre p,
    // `paint(p, d)` the colour there. Only pixels inside `box` are visited.
    template <class Sdf, class Paint>
    void fill(Box box, float aa, Sdf&& sdf, Paint&& paint)
    {
        box = clip(box);
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
            {
                const Vec2  p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float d   = sdf(p);
                const float cov = coverage(d, aa);
                if (cov > 0.f)
                    blend(x, y, paint(p, d), cov);
            }
    }

    template <class Sdf>
    void fill(Box box, float aa, Sdf&& sdf, Color c)
    {
        fill(box, aa, sdf, [c](Vec2, float) { return c; });
    }

    // Paint every pixel of `box` with a colour whose alpha is the coverage
    // (soft glows, gradients, shading inside a mask).
    template <class Paint>
    void shade(Box box, Paint&& paint)
    {
        box = clip(box);
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
            {
                const Vec2  p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const Color c = paint(p);
                if (c.a > 0.f)
                    blend(x, y, c, 1.f);
            }
    }

    template <class Paint>
    void glow(Box box, Paint&& paint)
    {
        box = clip(box);
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x)
            {
                const Vec2  p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const Color c = paint(p);
                if (c.a > 0.f)
                    add(x, y, c, 1.f);
            }
    }
};

inline Box boxAround(Vec2 c, float rx, float ry)
{
    return {static_cast<int>(std::floor(c.x - rx)), static_cast<int>(std::floor(c.y - ry)),
            static_cast<int>(std::ceil(c.x + rx)) + 1, static_cast<int>(std::ceil(c.y + ry)) + 1};
}
inline Box boxAround(Vec2 c, float r)
{
    return boxAround(c, r, r);
}

// The canvas shrunk (or grown) to w x h, each new pixel the area-weighted
// mean of the old pixels it covers; premultiplied, so colour does not bleed
// out of transparent pixels.
Canvas resampled(const Canvas& source, int w, int h);

// Composites `top` over `bottom` with its top-left corner at (x, y).
void drawOver(Canvas& bottom, const Canvas& top, int x, int y);

// 8-bit straight-alpha RGBA, ready for PNG.
struct Rgba8Image
{
    int                       w = 0;
    int                       h = 0;
    std::vector<std::uint8_t> px;
};

// Un-premultiplies and quantises. Then every fully transparent pixel takes
// the colour of the nearest visible one, so linear filtering at the edge of
// a sprite blends towards its own colour instead of towards black.
Rgba8Image finish(const Canvas& canvas);

// Fills the colour of transparent pixels from their nearest visible
// neighbour (breadth-first from every pixel with alpha > 0).
void bleedTransparentColour(Rgba8Image& image);

// `filter` -1 lets the writer choose per row (smallest file); a fixed
// filter is about twice as fast, which matters for the backdrop.
std::vector<std::uint8_t> encodePng(const Rgba8Image& image, int compressionLevel, int filter = -1);
} // namespace wf::gen
