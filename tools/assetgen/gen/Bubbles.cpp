// Bubbles, the bomb and the particles. Bubbles are drawn at 4 to 10 % of
// their size from an atlas without mipmaps, so nothing in them is finer
// than a dozen texels: broad rim, broad highlights, a soft silhouette.

#include "Assets.hpp"
#include "Paint.hpp"

#include <array>
#include <cmath>

namespace wf::gen
{
namespace
{
constexpr int   bubbleSize = 512;
// Around a centre at 256 this leaves 10 px between the rim and each canvas edge, room for the soft
// silhouette.
constexpr float bubbleR    = 246.f;
constexpr float bubbleAa   = 14.f;
constexpr Vec2  bubbleCentre{256.f, 256.f};
constexpr float pi = 3.14159265f;

// Thin-film colours that drift round the rim.
Color iridescence(float angle)
{
    // Angle in turns. Each cosine repeats after one whole turn, so the colours at 0 and 2 pi match
    // and the rim shows no seam. At t = 0 red is at its peak of 1.0 while green is near 0.79.
    const float t = angle / (2.f * pi);
    return {0.80f + 0.20f * std::cos(2.f * pi * (t + 0.00f)), 0.86f + 0.14f * std::cos(2.f * pi * (t + 0.33f)),
            0.92f + 0.08f * std::cos(2.f * pi * (t + 0.66f)), 1.f};
}

// The shared glass: faint body, bright fresnel rim, two highlights.
void drawGlass(Canvas& c, Color tint, float bodyAlpha, float rimAlpha)
{
    c.shade(c.whole(),
            [&](Vec2 p)
            {
                const Vec2  d   = p - bubbleCentre;
                const float r   = length(d);
                const float cov = coverage(r - bubbleR, bubbleAa);
                if (cov <= 0.f)
                    return Color{0.f, 0.f, 0.f, 0.f};
                const float k     = r / bubbleR;
                // The rim builds up from about 153 px to 239 px out from the centre; inside that
                // the glass keeps its plain tint.
                const float rim   = smoothstep(0.62f, 0.97f, k);
                const float angle = std::atan2(d.y, d.x) + pi;
                Color       col   = mix(tint, iridescence(angle), 0.55f * rim);
                col               = mix(col, rgb(255, 255, 255), 0.35f * rim);
                // Lower right sits in the bubble's own shadow of light.
                const float side = clamp01(0.5f + 0.5f * (d.x + d.y) / (1.414f * bubbleR));
                // Squaring rim keeps the middle faint and gathers the opacity at the edge. The
                // side factor runs from 0.85 at the upper left to 1.15 at the lower right, so a
                // rimAlpha of 0.9 can reach about 1.03, hence the cap at 1 below.
                const float a    = (bodyAlpha + (rimAlpha - bodyAlpha) * rim * rim) * (0.85f + 0.3f * side);
                return withAlpha(col, std::min(a, 1.f) * cov);
            });
    // Main window highlight at the upper left, and a small one opposite.
    softSpot(c, bubbleCentre + Vec2{-96.f, -104.f}, 78.f, 44.f, -0.8f, rgb(255, 255, 255, 0.92f), 0.75f);
    softSpot(c, bubbleCentre + Vec2{-150.f, -40.f}, 26.f, 16.f, -1.2f, rgb(255, 255, 255, 0.55f), 0.8f);
    softSpot(c, bubbleCentre + Vec2{128.f, 132.f}, 44.f, 20.f, -0.8f, rgb(255, 255, 255, 0.45f), 0.85f);
}
} // namespace

// Works in fixed 512 px coordinates round (256, 256), so the canvas passed in needs that frame. A
// change here alters makeBubble and whatever else draws this glass.
void drawBubbleGlass(Canvas& c)
{
    drawGlass(c, rgb(196, 236, 255), 0.10f, 0.78f);
}

Rgba8Image makeBubble()
{
    Canvas c(bubbleSize, bubbleSize);
    drawBubbleGlass(c);
    return finish(c);
}

Rgba8Image makeStarBubble()
{
    Canvas c(bubbleSize, bubbleSize);
    // More than twice the body opacity of the plain bubble, 0.26 against 0.10, so the gold tint
    // shows in the middle too.
    drawGlass(c, rgb(255, 226, 130), 0.26f, 0.9f);
    // Warm glow in the middle, then the star.
    c.glow(c.whole(),
           [&](Vec2 p)
           {
               const float r = length(p - bubbleCentre) / bubbleR;
               // The glow drops from 0.35 at the centre to under 0.01 at the rim, and the coverage
               // term cuts it off at the bubble's own outline.
               return rgb(255, 200, 90, 0.35f * std::exp(-r * r * 4.f) * coverage(length(p - bubbleCentre) - bubbleR, bubbleAa));
           });
    // Taking 10 from the distance grows the star by 10 px and rounds its points.
    auto starShape = [](Vec2 p) { return sdf::star(p, bubbleCentre + Vec2{0.f, 8.f}, 150.f, 66.f, 5, 0.f) - 10.f; };
    inked(c, c.whole(), 10.f, 12.f, rgb(214, 120, 30), starShape,
          [](Vec2 p, float d)
          {
              Color col = mix(rgb(255, 246, 170), rgb(255, 196, 50), clamp01((p.y - 120.f) / 280.f));
              return mix(col, rgb(240, 150, 30), smoothstep(-24.f, 0.f, d) * 0.5f);
          });
    // Highlights come after the star so that it seems to lie inside the glass. The second repeats
    // the offset of the main highlight from drawGlass, which the star may have partly covered.
    softSpot(c, bubbleCentre + Vec2{-34.f, -50.f}, 40.f, 22.f, -0.6f, rgb(255, 255, 255, 0.7f), 0.8f);
    softSpot(c, bubbleCentre + Vec2{-96.f, -104.f}, 70.f, 38.f, -0.8f, rgb(255, 255, 255, 0.6f), 0.75f);
    return finish(c);
}

// Painted from back to front: fuse, ball, cap, highlights, rim light, spark. Each layer covers the
// joins of those before it, so the order matters. The ball sits left of and below the canvas
// centre to leave the upper right for the fuse and spark.
Rgba8Image makeBomb()
{
    Canvas      c(bubbleSize, bubbleSize);
    const float aa = 12.f;
    const Vec2  centre{244.f, 276.f};
    const float r   = 196.f;
    const Color ink = rgb(18, 16, 24);

    // Fuse, behind the cap: a rope curving up to the right.
    const Vec2 f0{372.f, 136.f}, f1{414.f, 66.f}, f2{440.f, 78.f};
    inked(
        c, c.whole(), aa, 10.f, ink, [&](Vec2 p) { return sdf::bezierStroke(p, f0, f1, f2, 15.f, 12.f); },
        [&](Vec2 p, float)
        {
            // Depends on x + y only, which gives diagonal stripes about 39 apart in that sum, like
            // the strands of a rope.
            const float twist = std::sin((p.x + p.y) * 0.16f);
            return mix(rgb(226, 196, 140), rgb(170, 130, 80), smoothstep(-0.2f, 0.6f, twist));
        });

    // Ball.
    inked(
        c, c.whole(), aa, 10.f, ink, [&](Vec2 p) { return sdf::circle(p, centre, r); },
        [&](Vec2 p, float d)
        {
            // Light falls off from a point up and left of the centre, reaching zero at 1.6 r,
            // about 314 px. The ball's far side is about 302 px away, so it is almost black; at
            // the ball's centre lit is about 0.66, or 0.44 squared.
            const float lit = clamp01(1.f - length(p - (centre + Vec2{-70.f, -80.f})) / (1.6f * r));
            Color       col = mix(rgb(28, 26, 40), rgb(96, 96, 124), lit * lit);
            return mix(col, rgb(14, 12, 20), smoothstep(-30.f, 0.f, d) * 0.4f);
        });
    // Metal cap, turned towards the fuse.
    const float capAngle = 0.78f;
    auto        cap      = [&](Vec2 p)
    {
        // Moves the point into the cap's own axes, so a plain upright box can describe a tilted
        // cap. The cap's centre lies 190 px from the ball's, near (378, 141), close to the fuse's
        // start at f0, which it hides.
        const Vec2 q = rotate(p - (centre + Vec2{std::sin(capAngle), -std::cos(capAngle)} * (r - 6.f)), -capAngle);
        return sdf::box(q, {0.f, 0.f}, {62.f, 34.f}, 10.f);
    };
    inked(c, c.whole(), aa, 10.f, ink, cap,
          [&](Vec2 p, float d) {
              return mix(rgb(170, 176, 196), rgb(90, 94, 114),
                         smoothstep(-20.f, 0.f, d) * 0.8f + 0.2f * clamp01((p.y - 90.f) / 80.f));
          });
    // Glossy window highlight.
    softSpot(c, centre + Vec2{-78.f, -86.f}, 74.f, 40.f, -0.8f, rgb(255, 255, 255, 0.55f), 0.8f);
    softSpot(c, centre + Vec2{-118.f, -18.f}, 20.f, 12.f, -1.2f, rgb(255, 255, 255, 0.4f), 0.8f);
    // A red danger rim light from below.
    c.shade(c.whole(),
            [&](Vec2 p)
            {
                const float d = length(p - centre) - r;
                // A band just inside the outline, strongest 8 px in and gone at the edge itself.
                // The last factor is zero above the ball's centre and grows downwards, so only the
                // lower half glows red.
                const float a = smoothstep(-40.f, -8.f, d) * (1.f - smoothstep(-8.f, 0.f, d)) * clamp01((p.y - centre.y) / r);
                return rgb(255, 80, 60, 0.55f * a);
            });

    // The spark: a hot glow with rays.
    const Vec2 spark = f2 + Vec2{4.f, -4.f};
    c.glow(c.whole(),
           [&](Vec2 p)
           {
               const float d = length(p - spark);
               // At 64 px the Gaussian alone would still leave about 0.09 of alpha, a visible ring
               // or cut, so the second factor brings it to zero. The spark is at x = 444, so the
               // glow ends at 508, inside the canvas.
               return rgb(255, 170, 60, 0.9f * std::exp(-d * d / (2.f * 30.f * 30.f)) * (1.f - smoothstep(40.f, 64.f, d)));
           });
    // The box has to hold the whole star, 58 px rays and soft edge included, or the rays would be
    // clipped.
    c.fill(
        boxAround(spark, 70.f), 6.f, [&](Vec2 p) { return sdf::star(p, spark, 58.f, 16.f, 8, 0.2f); },
        [&](Vec2 p, float)
        {
            const float d = length(p - spark) / 58.f;
            return mix(rgb(255, 255, 220), rgb(255, 150, 40), smoothstep(0.1f, 0.9f, d));
        });
    c.fill(
        boxAround(spark, 30.f), 4.f, [&](Vec2 p) { return sdf::circle(p, spark, 15.f); }, rgb(255, 255, 240));
    return finish(c);
}

// ---------------------------------------------------------------- particles

namespace
{
constexpr int  particleSize = 128;
constexpr Vec2 particleCentre{64.f, 64.f};
} // namespace

Rgba8Image makeParticle()
{
    Canvas c(particleSize, particleSize);
    c.shade(c.whole(),
            [](Vec2 p)
            {
                // Scaled so that r = 1 lies 62 px out, 2 px short of the nearest canvas edge;
                // alpha is zero from there on and the square does not show.
                const float r = length(p - particleCentre) / 62.f;
                if (r >= 1.f)
                    return Color{0.f, 0.f, 0.f, 0.f};
                const float halo = std::exp(-r * r * 5.f) * (1.f - smoothstep(0.7f, 1.f, r));
                const float core = std::exp(-r * r * 40.f);
                // Halo and core add up to 1.25 at the centre, hence the cap. Halfway out the core
                // is practically gone and only about 0.24 remains.
                const float a    = std::min(halo * 0.85f + core * 0.4f, 1.f);
                return withAlpha(mix(rgb(190, 236, 255), rgb(255, 255, 255), std::min(core * 1.5f + 0.3f, 1.f)), a);
            });
    return finish(c);
}

Rgba8Image makeStarParticle()
{
    Canvas c(particleSize, particleSize);
    c.shade(c.whole(),
            [](Vec2 p)
            {
                const float r = length(p - particleCentre) / 62.f;
                // Past r = 1 the smoothstep stays at 1 and alpha at zero, so no early return is
                // needed here.
                return rgb(255, 214, 90, 0.45f * std::exp(-r * r * 6.f) * (1.f - smoothstep(0.8f, 1.f, r)));
            });
    inked(
        c, c.whole(), 3.f, 4.f, rgb(236, 140, 30),
        [](Vec2 p) {
            return sdf::star(p, particleCentre + Vec2{0.f, 3.f}, 50.f, 22.f, 5, 0.f) - 4.f;
        },
        [](Vec2 p, float d)
        {
            const float r   = length(p - particleCentre) / 50.f;
            Color       col = mix(rgb(255, 255, 225), rgb(255, 204, 54), smoothstep(0.f, 0.8f, r));
            return mix(col, rgb(250, 160, 30), smoothstep(-6.f, 0.f, d) * 0.5f);
        });
    return finish(c);
}

Rgba8Image makeFireParticle()
{
    Canvas c(particleSize, particleSize);
    // Shared by the glow and the fill, so both follow the same outline.
    auto   flame = [](Vec2 p)
    {
        // A teardrop: round below, drawn up into a wavering tip.
        const float round = sdf::circle(p, {64.f, 82.f}, 34.f);
        // The tip is 6 px right of the circle's centre, which makes the flame lean; the smooth
        // union hides the corners where the triangle meets the circle.
        const float tip   = sdf::triangle(p, {34.f, 74.f}, {94.f, 74.f}, {70.f, 14.f});
        return sdf::smoothUnite(round, tip, 16.f);
    };
    // Outer glow.
    c.shade(c.whole(),
            [&](Vec2 p)
            {
                const float d    = flame(p);
                // Distance to the nearest canvas border. The flame's base is only 12 px from the
                // lower one, where the glow would still be visible, so it is faded out over the
                // last 10 px.
                const float edge = std::min(std::min(p.x, p.y), std::min(128.f - p.x, 128.f - p.y));
                return rgb(255, 96, 20,
                           0.5f * std::exp(-std::max(d, 0.f) / 9.f) * (d > 0.f ? 1.f : 0.f) * smoothstep(1.f, 10.f, edge));
            });
    c.fill(c.whole(), 4.f, flame,
           [&](Vec2 p, float d)
           {
               // Heat needs depth and a low position: the first factor is full 26 px inside the
               // outline, the second from y = 62 downwards. At y = 14 the second is only 0.52, so
               // the tip stays redder than the body.
               const float heat = clamp01(-d / 26.f) * clamp01(1.2f - (82.f - p.y) / 100.f);
               Color       col  = mix(rgb(236, 58, 20), rgb(255, 160, 36), smoothstep(0.f, 0.35f, heat));
               return mix(col, rgb(255, 250, 200), smoothstep(0.45f, 0.95f, heat));
           });
    // Inner tongue.
    c.fill(
        c.whole(), 4.f,
        [](Vec2 p) {
            // The same teardrop at a smaller size, its base 10 px above the flame's, so an orange
            // margin stays round it.
            return sdf::smoothUnite(sdf::circle(p, {64.f, 90.f}, 16.f),
                                    sdf::triangle(p, {50.f, 88.f}, {78.f, 88.f}, {66.f, 44.f}), 8.f);
        },
        withAlpha(rgb(255, 252, 220), 0.85f));
    return finish(c);
}

Rgba8Image makeHexParticle()
{
    // Mostly drawn 5 to 17 px wide: bold strokes and a glow, purple ring
    // round a green star.
    Canvas      c(particleSize, particleSize);
    const Color purple = rgb(176, 92, 255);
    const Color green  = rgb(110, 255, 150);
    c.shade(c.whole(),
            [&](Vec2 p)
            {
                const float r = length(p - particleCentre) / 62.f;
                return withAlpha(mix(green, purple, smoothstep(0.3f, 0.8f, r)),
                                 0.55f * std::exp(-r * r * 3.f) * (1.f - smoothstep(0.85f, 1.f, r)));
            });
    const float ringR = 50.f;
    // The absolute value turns the disc's distance into distance from its outline, and the 6 makes
    // a ring from 44 to 56 px. The pale 4 px line that follows runs along its middle and must come
    // second to be seen.
    c.fill(
        c.whole(), 3.f, [&](Vec2 p) { return std::abs(sdf::circle(p, particleCentre, ringR)) - 6.f; }, purple);
    c.fill(
        c.whole(), 3.f, [&](Vec2 p) { return std::abs(sdf::circle(p, particleCentre, ringR)) - 2.f; }, rgb(236, 200, 255));
    // Hexagram: two triangles, stroked.
    auto hexagram = [&](Vec2 p)
    {
        // Larger than any distance here, so the first triangle replaces it.
        float d = 1e30f;
        for (int t = 0; t < 2; ++t)
        {
            std::array<Vec2, 3> v{};
            for (int i = 0; i < 3; ++i)
            {
                // Corners are 120 degrees apart, starting straight up at (64, 18); the second
                // triangle is turned by 60 degrees and so points down.
                const float a                  = static_cast<float>(t) * pi / 3.f + static_cast<float>(i) * 2.f * pi / 3.f;
                v[static_cast<std::size_t>(i)] = particleCentre + Vec2{std::sin(a), -std::cos(a)} * (ringR - 4.f);
            }
            // Taking the absolute value per triangle before the minimum keeps both outlines whole,
            // crossings included. Without it the shape would be a filled star.
            d = std::min(d, std::abs(sdf::polygon(p, v)));
        }
        return d;
    };
    // Again a wide stroke first, 10 px, then a pale 3 px line on top, both from the same distance.
    c.fill(
        c.whole(), 3.f, [&](Vec2 p) { return hexagram(p) - 5.f; }, green);
    c.fill(
        c.whole(), 3.f, [&](Vec2 p) { return hexagram(p) - 1.5f; }, rgb(230, 255, 235));
    c.fill(
        c.whole(), 3.f, [&](Vec2 p) { return sdf::circle(p, particleCentre, 9.f); }, rgb(240, 220, 255));
    return finish(c);
}
} // namespace wf::gen
