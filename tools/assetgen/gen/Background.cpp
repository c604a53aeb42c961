// The world's backdrop, 13660 x 768: a calm evening sky over the sea, with
// clouds, distant mountains and islands that change along the whole width
// so scrolling always shows movement. Opaque; painted straight into bytes.

#include "Assets.hpp"
#include "Paint.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace wf::gen
{
namespace
{
constexpr int   bgW     = 13660;
constexpr int   bgH     = 768;
constexpr float horizon = 486.f;
constexpr float pi      = 3.14159265f;

std::uint32_t hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float hash01(int x, int y, std::uint32_t seed)
{
    const std::uint32_t h =
        hash(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^ hash(static_cast<std::uint32_t>(y) + seed * 0x85EBCA77U));
    return static_cast<float>(h >> 8) / 16777216.f;
}

float valueNoise(float x, float y, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int   ix = static_cast<int>(fx);
    const int   iy = static_cast<int>(fy);
    float       tx = x - fx;
    float       ty = y - fy;
    tx             = tx * tx * (3.f - 2.f * tx);
    ty             = ty * ty * (3.f - 2.f * ty);
    const float a  = hash01(ix, iy, seed);
    const float b  = hash01(ix + 1, iy, seed);
    const float c  = hash01(ix, iy + 1, seed);
    const float d  = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, std::uint32_t seed, int octaves)
{
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += amp * valueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101U);
        norm += amp;
        amp *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.01f + 9.7f;
    }
    return sum / norm;
}

// 1D ridge heights for a mountain or island layer.
float ridge(float x, float scale, std::uint32_t seed, int octaves)
{
    return fbm(x / scale, 0.5f, seed, octaves);
}

// Low-resolution field, sampled bilinearly: clouds are soft, so they can be
// computed at a quarter of the resolution.
struct Field
{
    int                w = 0, h = 0, step = 4;
    std::vector<float> v;

    float at(float x, float y) const
    {
        const float  gx = std::clamp(x / static_cast<float>(step), 0.f, static_cast<float>(w - 1) - 0.001f);
        const float  gy = std::clamp(y / static_cast<float>(step), 0.f, static_cast<float>(h - 1) - 0.001f);
        const int    ix = static_cast<int>(gx);
        const int    iy = static_cast<int>(gy);
        const float  tx = gx - static_cast<float>(ix);
        const float  ty = gy - static_cast<float>(iy);
        const float* r0 = &v[static_cast<std::size_t>(iy) * w + ix];
        const float* r1 = r0 + w;
        return (r0[0] + (r0[1] - r0[0]) * tx) * (1.f - ty) + (r1[0] + (r1[1] - r1[0]) * tx) * ty;
    }
};

Field cloudField()
{
    Field f;
    f.w = bgW / f.step + 2;
    f.h = static_cast<int>(horizon) / f.step + 2;
    f.v.resize(static_cast<std::size_t>(f.w) * f.h);
    for (int gy = 0; gy < f.h; ++gy)
        for (int gx = 0; gx < f.w; ++gx)
        {
            const float x = static_cast<float>(gx * f.step);
            const float y = static_cast<float>(gy * f.step);
            // Stretched noise: long, flat evening clouds, denser in bands
            // that come and go along the world.
            const float n                                = fbm(x / 520.f, y / 150.f, 7U, 5);
            const float band                             = 0.5f + 0.5f * std::sin(x / 1900.f + 1.3f) * std::sin(x / 830.f);
            const float height                           = smoothstep(40.f, 130.f, y) * (1.f - smoothstep(330.f, 440.f, y));
            const float dens                             = smoothstep(0.52f - 0.08f * band, 0.74f, n) * height;
            f.v[static_cast<std::size_t>(gy) * f.w + gx] = dens;
        }
    return f;
}

struct Sun
{
    float x;
    float y;
    float size;
};

// Two low suns would be odd; instead a setting sun and, far to the right,
// a pale moon, with the sky's warmth following the one nearer.
constexpr Sun sun{3100.f, 400.f, 46.f};
constexpr Sun moon{10800.f, 170.f, 30.f};

// Gaussian falloff with distance d over width w.
float bell(float d, float w)
{
    return std::exp(-(d / w) * (d / w));
}

// Per column: how near the sun (warmth) and the moon (dusk) this part of
// the world is.
struct Column
{
    float skyWarm, dusk, cloudWarm, seaWarm, night;
};

Color skyColour(const Column& col, float y)
{
    const float v      = y / horizon;
    const float warm   = col.skyWarm;
    const float dusk   = col.dusk;
    Color       top    = mix(rgb(78, 112, 178), rgb(58, 70, 140), dusk);
    Color       middle = mix(rgb(140, 172, 218), rgb(186, 168, 214), warm * 0.6f);
    middle             = mix(middle, rgb(104, 112, 172), dusk * 0.7f);
    Color low          = mix(rgb(206, 214, 232), rgb(255, 200, 170), warm * 0.85f);
    low                = mix(low, rgb(150, 150, 200), dusk * 0.6f);
    Color c            = mix(top, middle, smoothstep(0.f, 0.6f, v));
    return mix(c, low, smoothstep(0.45f, 1.f, v));
}

Color over(Color under, Color top, float a)
{
    return mix(under, top, clamp01(a));
}

// No dither: the gradients are gentle enough not to band, and noise would
// triple the file and the time to compress it.
std::uint8_t byteOf(float v)
{
    return static_cast<std::uint8_t>(std::clamp(std::floor(v * 255.f + 0.5f), 0.f, 255.f));
}
} // namespace

Rgba8Image makeBackground()
{
    Rgba8Image  img{bgW, bgH, std::vector<std::uint8_t>(static_cast<std::size_t>(bgW) * bgH * 4)};
    const Field clouds = cloudField();

    // Per-column ridge lines: far mountains, then islands in front.
    std::vector<float>  far(bgW), near(bgW), island(bgW);
    std::vector<Column> columns(bgW);
    for (int x = 0; x < bgW; ++x)
    {
        const float fx                       = static_cast<float>(x);
        columns[static_cast<std::size_t>(x)] = {bell(fx + 0.5f - sun.x, 3600.f), bell(fx + 0.5f - moon.x, 3000.f),
                                                bell(fx + 0.5f - sun.x, 2500.f), bell(fx + 0.5f - sun.x, 3000.f),
                                                bell(fx + 0.5f - moon.x, 2600.f)};
        far[static_cast<std::size_t>(x)] =
            horizon - 20.f - 150.f * std::pow(ridge(fx, 700.f, 21U, 5), 1.8f) * (0.5f + 0.5f * std::sin(fx / 2300.f + 0.4f));
        near[static_cast<std::size_t>(x)] =
            horizon - 8.f -
            110.f * std::pow(ridge(fx, 380.f, 33U, 5), 2.2f) * smoothstep(-0.2f, 0.6f, std::sin(fx / 1500.f + 2.0f));
        // Islands rise out of the sea here and there.
        const float isl = std::sin(fx / 960.f + 0.7f) * 0.6f + std::sin(fx / 410.f) * 0.4f;
        island[static_cast<std::size_t>(x)] =
            horizon + 6.f - 70.f * smoothstep(0.35f, 0.9f, isl) * (0.6f + 0.4f * ridge(fx, 120.f, 41U, 3));
    }

    for (int y = 0; y < bgH; ++y)
    {
        const float fy = static_cast<float>(y) + 0.5f;
        for (int x = 0; x < bgW; ++x)
        {
            const float   fx  = static_cast<float>(x) + 0.5f;
            const Column& col = columns[static_cast<std::size_t>(x)];
            Color         c;
            if (fy < horizon)
            {
                c = skyColour(col, fy);
                // Sun glow with slow rays, and the moon's halo; both fade to
                // nothing long before the bounds checked here.
                if (std::abs(fx - sun.x) < 6000.f)
                {
                    const float ds   = length(Vec2{fx - sun.x, (fy - sun.y) * 1.4f});
                    const float ang  = std::atan2(fy - sun.y, fx - sun.x);
                    const float rays = 0.5f + 0.5f * std::sin(ang * 9.f + std::sin(ang * 3.f) * 2.f);
                    c                = over(c, rgb(255, 226, 180),
                                            0.55f * std::exp(-ds / 260.f) + 0.12f * rays * std::exp(-ds / 900.f) * smoothstep(horizon, 0.f, fy));
                    c = over(c, rgb(255, 244, 214), coverage(length(Vec2{fx - sun.x, fy - sun.y}) - sun.size, 2.f));
                }
                if (std::abs(fx - moon.x) < 2500.f)
                {
                    const float dm = length(Vec2{fx - moon.x, fy - moon.y});
                    c              = over(c, rgb(220, 226, 255), 0.35f * std::exp(-dm / 160.f));
                    c              = over(c, rgb(244, 244, 255), coverage(dm - moon.size, 2.f));
                    c              = over(c, rgb(200, 206, 236),
                                          coverage(length(Vec2{fx - moon.x - 12.f, fy - moon.y - 6.f}) - moon.size * 0.28f, 2.f) * 0.5f);
                }
                // A few faint stars near the moon's end of the world.
                const float night = col.night * (1.f - smoothstep(80.f, 300.f, fy));
                if (night > 0.05f && hash01(x, y, 77U) > 0.9993f)
                    c = over(c, rgb(255, 255, 255), night * (0.4f + 0.6f * hash01(x, y, 78U)));

                // Clouds: lit tops, shaded bellies, tinted by the sky.
                const float dens = clouds.at(fx, fy);
                if (dens > 0.f)
                {
                    const float above = clouds.at(fx, fy - 14.f);
                    const float lit   = clamp01(0.6f + (dens - above) * 2.5f);
                    Color       cloud = mix(rgb(150, 150, 196), rgb(255, 240, 236), lit);
                    cloud             = mix(cloud, rgb(255, 196, 170), col.cloudWarm * 0.45f * lit);
                    c                 = over(c, cloud, dens * 0.85f);
                }

                // Mountains far away, hazy; islands' hills in front.
                const float fm = far[static_cast<std::size_t>(x)];
                if (fy > fm)
                    c = over(c, mix(rgb(150, 160, 206), rgb(172, 170, 210), smoothstep(fm, horizon, fy)),
                             coverage(fm - fy, 1.5f));
                const float nm = near[static_cast<std::size_t>(x)];
                if (fy > nm)
                    c = over(c, mix(rgb(108, 122, 178), rgb(128, 138, 186), smoothstep(nm, horizon, fy)),
                             coverage(nm - fy, 1.5f));
            }
            else
            {
                // Sea: deepening downwards, with glittering streaks under
                // the sun and slow swells everywhere.
                const float depth = (fy - horizon) / (static_cast<float>(bgH) - horizon);
                Color       sea   = mix(mix(rgb(132, 170, 214), rgb(230, 190, 186), col.seaWarm * 0.5f), rgb(60, 104, 170),
                                        smoothstep(0.f, 0.7f, depth));
                sea               = mix(sea, rgb(38, 70, 136), smoothstep(0.6f, 1.f, depth));
                // Ripples: short dashes of light, longer and wider nearer
                // the viewer, on slow swells of light and shade.
                const float ripple = valueNoise(fx / (30.f + 160.f * depth), fy / (1.6f + 7.f * depth), 61U);
                const float swell  = fbm(fx / 700.f, fy / 60.f, 62U, 2);
                sea                = mix(sea, rgb(46, 84, 150), smoothstep(0.35f, 0.75f, swell) * 0.25f);
                sea                = mix(sea, rgb(178, 206, 240), smoothstep(0.68f, 0.9f, ripple) * 0.3f * (1.f - depth * 0.5f));
                if (std::abs(fx - sun.x) < 1400.f)
                {
                    const float glitter =
                        bell(fx - sun.x, 90.f + 260.f * depth) *
                        smoothstep(0.55f, 0.85f, fbm(fx / (16.f + 30.f * depth), fy / (2.f + 3.f * depth), 91U, 2));
                    sea = over(sea, rgb(255, 236, 200), glitter * 0.8f * (1.f - depth * 0.7f));
                }
                if (std::abs(fx - moon.x) < 900.f)
                {
                    const float moonGlow =
                        bell(fx - moon.x, 60.f + 150.f * depth) *
                        smoothstep(0.55f, 0.85f, fbm(fx / (16.f + 30.f * depth), fy / (2.f + 3.f * depth), 92U, 2));
                    sea = over(sea, rgb(226, 232, 255), moonGlow * 0.5f * (1.f - depth));
                }
                c = sea;
                // Islands sit on the water, with their reflection below.
                const float is = island[static_cast<std::size_t>(x)];
                if (is < horizon)
                {
                    const float refl = horizon + (horizon - is) * 0.55f;
                    c = over(c, rgb(90, 110, 160), coverage(fy - refl, 2.f) * 0.45f * (0.7f + 0.3f * std::sin(fy * 0.9f)));
                }
            }
            // The islands themselves, straddling the horizon line.
            const float is = island[static_cast<std::size_t>(x)];
            if (fy > is && fy < horizon + 4.f)
            {
                const float t = smoothstep(is, horizon, fy);
                c             = over(c, mix(rgb(74, 96, 140), rgb(84, 104, 150), t), coverage(is - fy, 1.5f));
            }

            std::uint8_t* p = &img.px[(static_cast<std::size_t>(y) * bgW + x) * 4];
            p[0]            = byteOf(c.r);
            p[1]            = byteOf(c.g);
            p[2]            = byteOf(c.b);
            p[3]            = 255;
        }
    }
    return img;
}
} // namespace wf::gen
