#pragma once

// Signed distance functions: negative inside, distances in pixels.

#include "Canvas.hpp"

#include <array>
#include <cmath>
#include <span>

namespace wf::gen::sdf
{
inline float circle(Vec2 p, Vec2 c, float r)
{
    return length(p - c) - r;
}

// Not exact away from the edge, but exact on it and smooth: all the edge
// ramp and outlines need.
inline float ellipse(Vec2 p, Vec2 c, float rx, float ry)
{
    const Vec2  q{(p.x - c.x) / rx, (p.y - c.y) / ry};
    const float k = length(q);
    if (k < 1e-6f)
        return -std::min(rx, ry);
    const Vec2 grad{q.x / (rx * k), q.y / (ry * k)};
    return (k - 1.f) / length(grad);
}

inline float segment(Vec2 p, Vec2 a, Vec2 b)
{
    const Vec2  pa = p - a;
    const Vec2  ba = b - a;
    const float h  = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-9f));
    return length(pa - ba * h);
}

inline float capsule(Vec2 p, Vec2 a, Vec2 b, float r)
{
    return segment(p, a, b) - r;
}

// A stroke that thins towards `b`.
inline float taperedCapsule(Vec2 p, Vec2 a, Vec2 b, float ra, float rb)
{
    const Vec2  pa = p - a;
    const Vec2  ba = b - a;
    const float h  = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-9f));
    return length(pa - ba * h) - (ra + (rb - ra) * h);
}

inline float box(Vec2 p, Vec2 c, Vec2 half, float radius = 0.f)
{
    const Vec2 d{std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius};
    const Vec2 o{std::max(d.x, 0.f), std::max(d.y, 0.f)};
    return length(o) + std::min(std::max(d.x, d.y), 0.f) - radius;
}

// Exact distance to a simple polygon (winding-independent).
inline float polygon(Vec2 p, std::span<const Vec2> v)
{
    float d = dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i)
    {
        const Vec2 e  = v[j] - v[i];
        const Vec2 w  = p - v[i];
        const Vec2 b  = w - e * clamp01(dot(w, e) / dot(e, e));
        d             = std::min(d, dot(b, b));
        const bool c1 = p.y >= v[i].y;
        const bool c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

inline float triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c)
{
    const std::array<Vec2, 3> v{a, b, c};
    return polygon(p, v);
}

// Quadratic Bezier stroke, by distance to a fine polyline.
inline float bezierDistance(Vec2 p, Vec2 a, Vec2 ctrl, Vec2 b, int steps = 24)
{
    float d    = 1e30f;
    Vec2  prev = a;
    for (int i = 1; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const Vec2  q = lerp(lerp(a, ctrl, t), lerp(ctrl, b, t), t);
        d             = std::min(d, segment(p, prev, q));
        prev          = q;
    }
    return d;
}

// The same, with a width that goes from ra at `a` to rb at `b`.
inline float bezierStroke(Vec2 p, Vec2 a, Vec2 ctrl, Vec2 b, float ra, float rb, int steps = 24)
{
    float d    = 1e30f;
    Vec2  prev = a;
    for (int i = 1; i <= steps; ++i)
    {
        const float t0 = static_cast<float>(i - 1) / static_cast<float>(steps);
        const float t  = static_cast<float>(i) / static_cast<float>(steps);
        const Vec2  q  = lerp(lerp(a, ctrl, t), lerp(ctrl, b, t), t);
        d              = std::min(d, taperedCapsule(p, prev, q, ra + (rb - ra) * t0, ra + (rb - ra) * t));
        prev           = q;
    }
    return d;
}

// Five-pointed (or n-pointed) star.
inline float star(Vec2 p, Vec2 c, float outer, float inner, int points, float rotation)
{
    std::array<Vec2, 24> v{};
    const int            n = std::min(points * 2, 24);
    for (int i = 0; i < n; ++i)
    {
        const float ang                = rotation + static_cast<float>(i) * 3.14159265f / static_cast<float>(points);
        const float r                  = (i % 2 == 0) ? outer : inner;
        v[static_cast<std::size_t>(i)] = c + Vec2{std::sin(ang) * r, -std::cos(ang) * r};
    }
    return polygon(p, std::span<const Vec2>(v.data(), static_cast<std::size_t>(n)));
}

inline float unite(float a, float b)
{
    return std::min(a, b);
}
inline float intersect(float a, float b)
{
    return std::max(a, b);
}
inline float subtract(float a, float b)
{
    return std::max(a, -b);
}

// Union with a rounded fillet of size k where the shapes meet.
inline float smoothUnite(float a, float b, float k)
{
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1.f - h);
}
} // namespace wf::gen::sdf
