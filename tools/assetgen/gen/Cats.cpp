// The cats: one chubby sitting cartoon cat, dressed up per kind. The game
// draws bodies at a fifth of their size (about 100 px on screen), so lines
// are bold and every edge ramp is about five texels wide.

#include "Assets.hpp"
#include "Paint.hpp"

#include <array>
#include <cmath>

namespace wf::gen
{
namespace
{
constexpr int   catSize = 512;
// With coverage() the ramp runs from full at 2.25 px inside an edge to nothing at 2.25 px outside
// it.
constexpr float catAa   = 4.5f;
constexpr float catInk  = 13.f;
constexpr float pi      = 3.14159265f;

enum class Pupil
{
    Round,
    Slit
};

enum class Tail
{
    Curl,
    Arrow,
    Fluffy
};

// The looks are filled field by field, so what a cat leaves out keeps its default: round pupils, a
// curled tail, no stripes, brows or lashes. `stripe` matters only when `stripes` is set.
struct CatLook
{
    Tone  fur;
    Tone  belly;
    Color ink;
    Color earInner;
    Color nose;
    Color blush;
    Color iris;
    Pupil pupil    = Pupil::Round;
    Tail  tail     = Tail::Curl;
    bool  stripes  = false;
    Color stripe   = {};
    bool  mischief = false; // slanted brows and a grin
    bool  lashes   = false;
    Color tailTip  = {};
};

// Shared geometry.
constexpr Vec2  headCentre{256.f, 236.f};
// The head spans x 86 to 426 and y 98 to 374, the body below it x 130 to 382 and y 294 to 490. The
// overlap from 294 to 374 is hidden because the head is painted later. Stripes, face and hats use
// absolute positions that rely on these numbers.
constexpr float headRx = 170.f;
constexpr float headRy = 138.f;
constexpr Vec2  bodyCentre{256.f, 392.f};
constexpr float bodyRx = 126.f;
constexpr float bodyRy = 98.f;

// Reflects a position about the centre line x = 256, so 98 becomes 414. It is meant for positions
// on the cat canvas, not for offsets, which have to change sign instead.
Vec2 mirrored(Vec2 p)
{
    return {static_cast<float>(catSize) - p.x, p.y};
}

// Subtracting 14 from the distance grows the triangle by 14 px and rounds its corners. The two
// lower corners lie inside the head ellipse, so the ear has no visible base. Mirroring reverses
// the order of the corners, so the triangle distance must not depend on their winding.
float earShape(Vec2 p, bool right)
{
    Vec2 a{98.f, 204.f}, b{116.f, 52.f}, c{228.f, 122.f};
    if (right)
    {
        a = mirrored(a);
        b = mirrored(b);
        c = mirrored(c);
    }
    return sdf::triangle(p, a, b, c) - 14.f;
}

// Head and ears become one distance field, so they share a single outline with no line across the
// joint. The 18 softens the corner where they meet.
float headShape(Vec2 p)
{
    const float head = sdf::ellipse(p, headCentre, headRx, headRy);
    const float ears = std::min(earShape(p, false), earShape(p, true));
    return sdf::smoothUnite(head, ears, 18.f);
}

// The head without its ears, used to clip the stripes so that they end at the round of the skull
// and don't run up into the ears.
float headOnly(Vec2 p)
{
    return sdf::ellipse(p, headCentre, headRx, headRy);
}

float bodyShape(Vec2 p)
{
    return sdf::ellipse(p, bodyCentre, bodyRx, bodyRy);
}

void drawTail(Canvas& c, const CatLook& look)
{
    // `a` is the root, which lies inside the body ellipse and is covered when drawBody() runs
    // afterwards. `b` is the tip, from which the bands and stripes below are measured.
    const Vec2 a{338.f, 448.f};
    const Vec2 ctrl{492.f, 462.f};
    const Vec2 b{446.f, 292.f};
    auto       shape = [&](Vec2 p) { return sdf::bezierStroke(p, a, ctrl, b, 26.f, 19.f); };
    const Box  box{300, 250, catSize, catSize};

    if (look.tail == Tail::Arrow)
    {
        // A thin devil's tail ending in a spade.
        auto thin  = [&](Vec2 p) { return sdf::bezierStroke(p, a, ctrl, b, 13.f, 9.f); };
        auto spade = [&](Vec2 p)
        {
            // The third point sits 12 px higher than the two side points, which notches the base
            // of the spade around the end of the tail at (446, 292).
            const std::array<Vec2, 4> v{Vec2{446.f, 232.f}, Vec2{486.f, 292.f}, Vec2{446.f, 280.f}, Vec2{406.f, 292.f}};
            return sdf::polygon(p, v) - 8.f;
        };
        // The minimum of two distances is their union, so tail and spade get one common outline.
        // The box starts at y 200 instead of 250 because the spade reaches up to about 224.
        auto both = [&](Vec2 p) { return std::min(thin(p), spade(p)); };
        inked(c, Box{300, 200, catSize, catSize}, catAa, catInk, look.ink, both,
              [&](Vec2 p, float d) { return toned(look.fur, p, d, 220.f, 480.f, 12.f); });
        return;
    }

    inked(
        c, box, catAa, catInk, look.ink, shape,
        [&](Vec2 p, float d)
        {
            Color col = toned(look.fur, p, d, 280.f, 480.f, 14.f);
            if (look.tail == Tail::Fluffy)
            {
                // Pastel bands along the tail, by distance from its tip.
                const float                t = length(p - b) / 190.f;
                const std::array<Color, 4> bands{rgb(255, 182, 214), rgb(196, 170, 255), rgb(160, 220, 255), rgb(190, 245, 200)};
                // Just under 4, so that t = 1 still gives index 3 and not one past the end. At t =
                // 0.45 k is about 1.8: band 1, mixed about a quarter of the way to band 2. The
                // last band mixes with itself.
                const float                k = clamp01(t) * 3.999f;
                const int                  i = static_cast<int>(k);
                const Color band = mix(bands[static_cast<std::size_t>(i)], bands[static_cast<std::size_t>(std::min(i + 1, 3))],
                                       smoothstep(0.7f, 1.f, k - static_cast<float>(i)));
                // The pastel holds at 75% up to 152 px from the tip, then fades out by about 200
                // px, so the root matches the fur of the body.
                col              = mix(col, band, 0.75f * (1.f - smoothstep(0.8f, 1.05f, t)));
            }
            if (look.stripes)
            {
                const float t = length(p - b);
                // The sine repeats about every 74 px, which puts stripe centres near 18, 92 and
                // 166 px from the tip. The distance is a straight line and not measured along the
                // curve, so the stripes are arcs around the tip.
                const float s = std::sin(t * 0.085f);
                col           = mix(col, look.stripe, smoothstep(0.55f, 0.75f, s) * 0.85f);
            }
            return col;
        });
}

// Painted from back to front: torso, belly, side stripes, then paws, which have to cover the lower
// belly.
void drawBody(Canvas& c, const CatLook& look)
{
    const Box box{100, 280, 412, catSize};
    inked(c, box, catAa, catInk, look.ink, bodyShape, [&](Vec2 p, float d) { return toned(look.fur, p, d, 300.f, 490.f); });
    // Cream belly, kept inside the body.
    c.fill(
        box, catAa,
        [](Vec2 p) {
            // Adding 6 to the body's distance shrinks it by about 6 px. The belly ellipse reaches
            // y 488 and the body only 490, so without this the cream would touch the outline.
            return sdf::intersect(sdf::ellipse(p, {256.f, 418.f}, 74.f, 70.f), bodyShape(p) + 6.f);
        },
        [&](Vec2 p, float d) { return toned(look.belly, p, d, 350.f, 490.f, 20.f); });
    if (look.stripes)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 2; ++i)
            {
                // The wide end lies near the flank and the thin end points inwards. The wide end
                // would spill over the outline, so it is cut 2 px inside the body's edge.
                Vec2 a{142.f, 370.f + 30.f * static_cast<float>(i)};
                Vec2 b{178.f, 366.f + 28.f * static_cast<float>(i)};
                if (side == 1)
                {
                    a = mirrored(a);
                    b = mirrored(b);
                }
                c.fill(
                    box, catAa,
                    [&](Vec2 p) { return sdf::intersect(sdf::taperedCapsule(p, a, b, 9.f, 3.f), bodyShape(p) + 2.f); },
                    look.stripe);
            }
    // Front paws.
    for (int side = 0; side < 2; ++side)
    {
        // The two centres mirror each other about x = 256. A change to one has to be made to the
        // other.
        const Vec2 centre = side == 0 ? Vec2{204.f, 464.f} : Vec2{308.f, 464.f};
        auto       paw    = [&](Vec2 p) { return sdf::ellipse(p, centre, 46.f, 27.f); };
        inked(c, boxAround(centre, 70.f), catAa, catInk, look.ink, paw,
              [&](Vec2 p, float d) { return toned(look.belly, p, d, 440.f, 500.f, 12.f); });
        for (int toe = -1; toe <= 1; toe += 2)
        {
            // The toe lines stop 25 px below the centre, where the paw's own edge is about 26 px
            // down, so they run into the outline instead of ending in the fur.
            const Vec2 a = centre + Vec2{static_cast<float>(toe) * 12.f, 8.f};
            const Vec2 b = centre + Vec2{static_cast<float>(toe) * 13.f, 25.f};
            c.fill(
                boxAround(centre, 60.f), catAa, [&](Vec2 p) { return sdf::capsule(p, a, b, 3.5f); }, look.ink);
        }
    }
}

// Needs to run after drawBody(), whose top it covers, and before drawFace(), which it would
// otherwise paint over. The filled head shape also hides whatever lies beneath it.
void drawHead(Canvas& c, const CatLook& look)
{
    // Clips everything drawn with it. The ear tips, at y 52 and grown by 14, reach about y 38, so
    // the top at 20 leaves room for the line and its ramp.
    const Box box{40, 20, 472, 400};
    inked(c, box, catAa, catInk, look.ink, headShape, [&](Vec2 p, float d) { return toned(look.fur, p, d, 60.f, 380.f, 34.f); });

    // Pink inside the ears.
    for (int side = 0; side < 2; ++side)
    {
        // A smaller triangle than the one in earShape(), placed by hand within it. If the ear
        // moves, these corners have to move too.
        Vec2 a{126.f, 172.f}, b{132.f, 88.f}, e{200.f, 132.f};
        if (side == 1)
        {
            a = mirrored(a);
            b = mirrored(b);
            e = mirrored(e);
        }
        c.fill(
            box, catAa, [&](Vec2 p) { return sdf::triangle(p, a, b, e) - 7.f; },
            [&](Vec2 p, float) { return mix(look.earInner, scaled(look.earInner, 0.82f), clamp01((p.y - 90.f) / 90.f)); });
    }

    if (look.stripes)
    {
        // The middle stripe starts at y 98, exactly the top of the head ellipse, with its wide end
        // up. The clip in the loop cuts that end 4 px inside the edge, which leaves a clean gap to
        // the outline.
        const std::array<std::array<Vec2, 2>, 3> forehead{{{Vec2{256.f, 98.f}, Vec2{256.f, 150.f}},
                                                           {Vec2{220.f, 104.f}, Vec2{228.f, 146.f}},
                                                           {Vec2{292.f, 104.f}, Vec2{284.f, 146.f}}}};
        for (const auto& s : forehead)
            c.fill(
                box, catAa,
                [&](Vec2 p) { return sdf::intersect(sdf::taperedCapsule(p, s[0], s[1], 11.f, 3.f), headOnly(p) + 4.f); },
                look.stripe);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 2; ++i)
            {
                // Starts at x 84, 2 px outside the head's left edge at 86, so the clip decides
                // where the stripe begins and it follows the curve of the cheek.
                Vec2 a{84.f, 236.f + 30.f * static_cast<float>(i)};
                Vec2 b{126.f, 234.f + 26.f * static_cast<float>(i)};
                if (side == 1)
                {
                    a = mirrored(a);
                    b = mirrored(b);
                }
                c.fill(
                    box, catAa,
                    [&](Vec2 p) { return sdf::intersect(sdf::taperedCapsule(p, a, b, 10.f, 3.f), headOnly(p) + 2.f); },
                    look.stripe);
            }
    }

    // Soft sheen on the crown.
    softSpot(c, {196.f, 150.f}, 88.f, 44.f, -0.35f, withAlpha(look.fur.light, 0.45f), 0.8f);
}

// `right` flips only the lashes and the brow. Pupil and highlights keep the same offsets in both
// eyes, so the light seems to come from one side and both eyes look the same way.
void drawEye(Canvas& c, const CatLook& look, Vec2 centre, bool right)
{
    const float rx  = 31.f;
    const float ry  = 38.f;
    // Has to hold the lashes as well as the eye: their tips reach 52 px sideways, and rounding and
    // ramp add about 4 more. The brow goes higher and gets its own box of 80.
    const Box   box = boxAround(centre, 60.f);
    auto        eye = [&](Vec2 p) { return sdf::ellipse(p, centre, rx, ry); };
    // Paints the eye 4 px too large in ink, and the iris then covers all but a rim. The order of
    // these fills matters, since each later one lies on top of the earlier.
    c.fill(
        box, catAa, [&](Vec2 p) { return eye(p) - 4.f; }, look.ink);
    c.fill(box, catAa, eye,
           [&](Vec2 p, float)
           {
               // Runs from 0 at the top of the eye to 1 at its bottom. The iris is at 55%
               // brightness at the top, as if shaded by the lid, and at full colour from 0.8 down.
               const float t = clamp01((p.y - (centre.y - ry)) / (2.f * ry));
               return mix(scaled(look.iris, 0.55f), look.iris, smoothstep(0.1f, 0.8f, t));
           });
    // Both pupils stay inside the iris, which reaches 38 px below the centre: the slit ends 33 px
    // down, the round one 31 px.
    if (look.pupil == Pupil::Slit)
        c.fill(
            box, catAa,
            [&](Vec2 p) {
                return sdf::ellipse(p, centre + Vec2{0.f, 2.f}, 8.f, 31.f);
            },
            look.ink);
    else
        c.fill(
            box, catAa,
            [&](Vec2 p) {
                return sdf::ellipse(p, centre + Vec2{1.f, 4.f}, 20.f, 27.f);
            },
            look.ink);
    const Color white = rgb(255, 255, 255);
    c.fill(
        box, catAa,
        [&](Vec2 p) {
            return sdf::circle(p, centre + Vec2{-10.f, -15.f}, 11.f);
        },
        white);
    c.fill(
        box, catAa,
        [&](Vec2 p) {
            return sdf::circle(p, centre + Vec2{11.f, 13.f}, 5.5f);
        },
        withAlpha(white, 0.9f));

    if (look.lashes)
    {
        // The sign points away from the nose, so the lashes sweep outwards on either eye.
        const float s     = right ? 1.f : -1.f;
        const Vec2  base  = centre + Vec2{s * 26.f, -22.f};
        const Vec2  tip   = centre + Vec2{s * 46.f, -38.f};
        const Vec2  base2 = centre + Vec2{s * 30.f, -8.f};
        const Vec2  tip2  = centre + Vec2{s * 52.f, -14.f};
        c.fill(
            box, catAa,
            [&](Vec2 p)
            { return std::min(sdf::taperedCapsule(p, base, tip, 5.f, 2.f), sdf::taperedCapsule(p, base2, tip2, 5.f, 2.f)); },
            look.ink);
    }
    if (look.mischief)
    {
        // A slanted brow over each eye gives the grin its cheek.
        const float s = right ? 1.f : -1.f;
        // The inner end is 50 px above the eye and the outer end 64 px, so the brow drops towards
        // the nose, which reads as a scowl.
        const Vec2  a = centre + Vec2{-s * 6.f, -50.f};
        const Vec2  b = centre + Vec2{s * 34.f, -64.f};
        c.fill(
            boxAround(centre, 80.f), catAa, [&](Vec2 p) { return sdf::taperedCapsule(p, a, b, 8.f, 4.f); }, look.ink);
    }
}

// Puts the features on the finished head in an order that matters: the muzzle lies under nose and
// mouth, and the whiskers come last so that nothing breaks their lines.
void drawFace(Canvas& c, const CatLook& look)
{
    const Box box{0, 120, catSize, 400};

    // Muzzle.
    for (int side = -1; side <= 1; side += 2)
        c.fill(
            box, catAa,
            [&](Vec2 p) {
                return sdf::ellipse(p, {256.f + static_cast<float>(side) * 24.f, 304.f}, 36.f, 27.f);
            },
            [&](Vec2 p, float d) { return toned(look.belly, p, d, 270.f, 340.f, 10.f); });

    // Blush.
    softSpot(c, {146.f, 312.f}, 32.f, 18.f, 0.f, look.blush, 0.7f);
    softSpot(c, mirrored({146.f, 312.f}), 32.f, 18.f, 0.f, look.blush, 0.7f);

    drawEye(c, look, {182.f, 244.f}, false);
    drawEye(c, look, mirrored({182.f, 244.f}), true);

    // Nose and mouth.
    c.fill(
        box, catAa,
        [](Vec2 p) {
            // A triangle pointing down, grown by 5 px for soft corners. Its lowest corner at (256,
            // 296) is also where the mouth's stem begins.
            return sdf::triangle(p, {240.f, 279.f}, {272.f, 279.f}, {256.f, 296.f}) - 5.f;
        },
        [&](Vec2 p, float) { return mix(look.nose, scaled(look.nose, 0.8f), clamp01((p.y - 276.f) / 24.f)); });
    const float mouthW = 4.5f;
    // A short stem and two curves that all meet at (256, 308). Joined into one distance they are
    // painted in a single fill, so the soft edges don't blend twice where they overlap.
    auto        mouth  = [&](Vec2 p)
    {
        float d = sdf::capsule(p, {256.f, 296.f}, {256.f, 308.f}, mouthW);
        if (look.mischief)
        {
            // The grin is wider than the plain mouth, x 212 to 300 against 228 to 284, and its
            // corners end at y 306, above the middle, where the plain ones end at 316.
            d = std::min(d, sdf::bezierStroke(p, {256.f, 308.f}, {236.f, 334.f}, {212.f, 306.f}, mouthW, mouthW - 1.f));
            d = std::min(d, sdf::bezierStroke(p, {256.f, 308.f}, {276.f, 334.f}, {300.f, 306.f}, mouthW, mouthW - 1.f));
        }
        else
        {
            d = std::min(d, sdf::bezierStroke(p, {256.f, 308.f}, {248.f, 328.f}, {228.f, 316.f}, mouthW, mouthW - 1.f));
            d = std::min(d, sdf::bezierStroke(p, {256.f, 308.f}, {264.f, 328.f}, {284.f, 316.f}, mouthW, mouthW - 1.f));
        }
        return d;
    };
    c.fill(box, catAa, mouth, look.ink);
    // After the mouth, so the fangs lie over its line. The second triangle is the first one
    // mirrored about x = 256.
    if (look.mischief)
    {
        // Two little fangs under the grin.
        const Color fang = rgb(255, 255, 255);
        c.fill(
            box, catAa,
            [](Vec2 p) {
                return sdf::triangle(p, {226.f, 318.f}, {238.f, 322.f}, {233.f, 336.f}) - 1.5f;
            },
            fang);
        c.fill(
            box, catAa,
            [](Vec2 p) {
                return sdf::triangle(p, {286.f, 318.f}, {274.f, 322.f}, {279.f, 336.f}) - 1.5f;
            },
            fang);
    }

    // Whiskers, three a side, reaching past the cheeks.
    const std::array<std::array<Vec2, 3>, 3> whiskers{{{Vec2{160.f, 286.f}, Vec2{100.f, 268.f}, Vec2{34.f, 262.f}},
                                                       {Vec2{158.f, 300.f}, Vec2{96.f, 298.f}, Vec2{28.f, 306.f}},
                                                       {Vec2{162.f, 314.f}, Vec2{104.f, 326.f}, Vec2{42.f, 348.f}}}};
    // A narrower band than the face box, because each pixel measures its distance to six curves:
    // 512 by 160 pixels already makes nearly half a million curve distances.
    c.fill(
        Box{0, 220, catSize, 380}, catAa,
        [&](Vec2 p)
        {
            // Larger than any distance on the canvas, so the first whisker always replaces it.
            float d = 1e30f;
            for (const auto& w : whiskers)
            {
                d = std::min(d, sdf::bezierStroke(p, w[0], w[1], w[2], 4.5f, 2.5f, 12));
                d = std::min(d, sdf::bezierStroke(p, mirrored(w[0]), mirrored(w[1]), mirrored(w[2]), 4.5f, 2.5f, 12));
            }
            return d;
        },
        look.ink);
}

// Back to front: each part hides the joints of the one before. Horns, hats and helmets are added
// by the callers afterwards, so they lie on top of the whole cat.
void drawCat(Canvas& c, const CatLook& look)
{
    drawTail(c, look);
    drawBody(c, look);
    drawHead(c, look);
    drawFace(c, look);
}

// Shared by makeCat() and drawGingerCatHead(), so the two can't drift apart. makeCatPaw() repeats
// the fur and ink colours as literals and has to be changed along with this.
CatLook gingerLook()
{
    CatLook l;
    l.fur      = {rgb(255, 204, 138), rgb(246, 158, 78), rgb(196, 104, 50)};
    l.belly    = {rgb(255, 247, 232), rgb(255, 236, 208), rgb(226, 190, 150)};
    l.ink      = rgb(74, 42, 36);
    l.earInner = rgb(255, 168, 172);
    l.nose     = rgb(240, 112, 128);
    l.blush    = rgb(255, 120, 130, 0.45f);
    l.iris     = rgb(96, 70, 58);
    l.stripes  = true;
    l.stripe   = rgb(208, 112, 48);
    return l;
}

// The unicat's horn: a spiral cone of gold with pink grooves.
void drawHorn(Canvas& c, Color ink)
{
    const Vec2 base{256.f, 126.f};
    const Vec2 tip{262.f, 26.f};
    auto       horn = [&](Vec2 p) { return sdf::triangle(p, base + Vec2{-30.f, 4.f}, base + Vec2{30.f, 4.f}, tip) - 5.f; };
    const Box  box{200, 0, 320, 160};
    inked(c, box, catAa, 10.f, ink, horn,
          [&](Vec2 p, float d)
          {
              // Height on the horn: 0 at y 126, 1 at the tip at y 26. The pale tint starts at
              // 0.75, which is y 51.
              const float along  = (base.y - p.y) / (base.y - tip.y);
              // The phase depends on height and on x, so the grooves slant: 10 px to the right
              // they lie 9 px higher. They repeat about every 33 px of height, roughly three turns
              // over the horn, which makes the flat shape look wound.
              const float groove = std::sin((p.y + (p.x - 256.f) * 0.9f) * 0.19f);
              Color       col    = mix(rgb(255, 236, 150), rgb(255, 196, 90), clamp01((p.x - 240.f) / 36.f));
              col                = mix(col, rgb(255, 150, 196), smoothstep(0.55f, 0.85f, groove) * 0.8f);
              col                = mix(col, scaled(col, 0.8f), smoothstep(-8.f, 0.f, d) * 0.5f);
              return mix(col, rgb(255, 255, 240), smoothstep(0.75f, 1.f, along) * 0.6f);
          });
}

void drawMane(Canvas& c)
{
    // Pastel curls over the forehead, round the horn's root.
    struct Curl
    {
        Vec2  at;
        float r;
        Color col;
    };
    // Painted in this order, so later curls overlap earlier ones and the middle one ends up in
    // front.
    const std::array<Curl, 5> curls{{{{206.f, 118.f}, 30.f, rgb(255, 186, 218)},
                                     {{306.f, 118.f}, 30.f, rgb(190, 174, 255)},
                                     {{232.f, 138.f}, 28.f, rgb(170, 222, 255)},
                                     {{282.f, 140.f}, 28.f, rgb(190, 246, 206)},
                                     {{256.f, 148.f}, 24.f, rgb(255, 230, 170)}}};
    for (const Curl& k : curls)
    {
        inked(
            c, boxAround(k.at, k.r + 20.f), catAa, 8.f, rgb(120, 96, 150), [&](Vec2 p) { return sdf::circle(p, k.at, k.r); },
            [&](Vec2 p, float d)
            {
                // From the curl's own top to its bottom: for the first one, 35% white at y 88 down
                // to the plain colour at y 148. The next line darkens the last 8 px inside the
                // edge to make it look round.
                Color col = mix(mix(k.col, rgb(255, 255, 255), 0.35f), k.col, clamp01((p.y - k.at.y + k.r) / (2.f * k.r)));
                return mix(col, scaled(k.col, 0.85f), smoothstep(-8.f, 0.f, d) * 0.6f);
            });
        softSpot(c, k.at + Vec2{-k.r * 0.3f, -k.r * 0.35f}, k.r * 0.35f, k.r * 0.2f, -0.5f, rgb(255, 255, 255, 0.7f));
    }
}

void drawDevilHorns(Canvas& c, Color ink)
{
    for (int side = 0; side < 2; ++side)
    {
        // A curved cone: a tapered Bezier stroke from the head to the tip.
        Vec2 a{196.f, 132.f}, ctrl{176.f, 66.f}, b{144.f, 40.f};
        if (side == 1)
        {
            a    = mirrored(a);
            ctrl = mirrored(ctrl);
            b    = mirrored(b);
        }
        auto horn = [&](Vec2 p) { return sdf::bezierStroke(p, a, ctrl, b, 27.f, 3.f); };
        inked(c, Box{100, 0, 412, 190}, catAa, 10.f, ink, horn,
              [&](Vec2 p, float d)
              {
                  // Height from root (0, y 132) to tip (1, y 40). The clamp is needed because the
                  // thick root reaches below its own centre point.
                  const float along = clamp01((a.y - p.y) / (a.y - b.y));
                  Color       col   = mix(rgb(250, 236, 214), rgb(255, 252, 244), along);
                  col               = mix(col, rgb(196, 170, 150), smoothstep(-10.f, 0.f, d) * 0.6f);
                  // Rings peak at about 0.09, 0.44 and 0.79 of the height. The factor 1 - along
                  // weakens them upwards, from about 46% to 11%, so the tip stays smooth.
                  const float ring  = std::sin(along * 18.f);
                  return mix(col, rgb(214, 190, 168), smoothstep(0.7f, 0.95f, ring) * 0.5f * (1.f - along));
              });
    }
}

// Paints cone, band, buckle, brim and star in that order. The brim has to follow the first three
// because it hides the cone's flat base and the lower part of band and buckle.
void drawWitchHat(Canvas& c, Color ink)
{
    const Color felt  = rgb(116, 62, 176);
    const Color dark  = rgb(70, 34, 112);
    const Color light = rgb(164, 112, 222);
    const Box   box{40, 0, 480, 200};
    // The cone leans and its tip flops to the right.
    auto cone = [&](Vec2 p)
    {
        // Clockwise from the left foot of the cone. The tip at (296, 24) followed by a point back
        // at (284, 66) makes the bend under the flopped top.
        const std::array<Vec2, 5> v{Vec2{168.f, 140.f}, Vec2{234.f, 56.f}, Vec2{296.f, 24.f}, Vec2{284.f, 66.f},
                                    Vec2{344.f, 140.f}};
        return sdf::polygon(p, v) - 8.f;
    };
    inked(c, box, catAa, catInk, ink, cone,
          [&](Vec2 p, float d)
          {
              Color col = mix(light, felt, clamp01((p.x - 190.f) / 110.f));
              col       = mix(col, dark, smoothstep(-24.f, 0.f, d) * 0.5f);
              return col;
          });
    // Band with a golden buckle.
    auto band = [&](Vec2 p) { return sdf::intersect(sdf::box(p, {256.f, 118.f}, {100.f, 16.f}), cone(p)); };
    // The strip is wider than the cone here and is cut to it, so its ends follow the slanted sides
    // without angles of their own.
    c.fill(box, catAa, band, dark);
    inked(
        c, box, catAa, 5.f, ink,
        [](Vec2 p) {
            // The small box taken out of the large one leaves a frame, and the dark band shows
            // through the hole.
            return sdf::subtract(sdf::box(p, {256.f, 118.f}, {20.f, 16.f}, 4.f), sdf::box(p, {256.f, 118.f}, {10.f, 7.f}, 2.f));
        },
        rgb(255, 208, 80));
    // Brim across the head.
    auto brim = [](Vec2 p) { return sdf::ellipse(p, {256.f, 146.f}, 176.f, 30.f); };
    inked(c, box, catAa, catInk, ink, brim,
          [&](Vec2 p, float d)
          {
              Color col = mix(light, felt, clamp01((p.y - 120.f) / 40.f));
              return mix(col, dark, smoothstep(-14.f, 0.f, d) * 0.5f);
          });
    // A small star charm on the cone.
    c.fill(
        box, catAa,
        [](Vec2 p) {
            return sdf::star(p, {246.f, 88.f}, 15.f, 6.5f, 5, 0.2f) - 1.5f;
        },
        rgb(255, 224, 120));
}

// Goes on last, since the glass has to tint the cat behind it. It takes no ink colour because the
// helmet has its own grey-blue line.
void drawHelmet(Canvas& c)
{
    const Vec2  centre{256.f, 222.f};
    const float r   = 212.f;
    const Box   box = boxAround(centre, r + 20.f);
    // Glass: faint tint, brighter rim.
    c.shade(box,
            [&](Vec2 p)
            {
                const float d   = length(p - centre) / r;
                const float cov = coverage((length(p - centre) - r), catAa);
                // shade() reads alpha as coverage, so the soft edge has to be multiplied in here.
                // The tint is 8% up to three quarters of the radius, about 25% at seven eighths,
                // and nears 43% before the edge ramp cuts it off.
                const float a   = (0.08f + 0.35f * smoothstep(0.75f, 1.f, d)) * cov;
                return rgb(200, 236, 255, a);
            });
    // The absolute distance is zero on the circle itself, so taking 5 off gives a ring 10 px wide,
    // half of it inside the glass and half outside.
    c.fill(
        box, catAa, [&](Vec2 p) { return std::abs(sdf::circle(p, centre, r)) - 5.f; }, rgb(60, 70, 96));
    softSpot(c, centre + Vec2{-110.f, -110.f}, 70.f, 26.f, -0.78f, rgb(255, 255, 255, 0.75f), 0.7f);
    softSpot(c, centre + Vec2{130.f, 120.f}, 30.f, 12.f, -0.78f, rgb(255, 255, 255, 0.5f), 0.7f);
    // Collar ring.
    inked(
        c, Box{100, 380, 412, 460}, catAa, 8.f, rgb(60, 70, 96),
        [](Vec2 p) {
            return sdf::box(p, {256.f, 414.f}, {118.f, 18.f}, 14.f);
        },
        [](Vec2 p, float) { return mix(rgb(236, 240, 248), rgb(160, 170, 190), clamp01((p.y - 398.f) / 34.f)); });
    // Mission badge.
    inked(
        c, boxAround({256.f, 456.f}, 40.f), catAa, 6.f, rgb(60, 70, 96),
        [](Vec2 p) {
            return sdf::circle(p, {256.f, 458.f}, 20.f);
        },
        rgb(80, 140, 230));
    c.fill(
        boxAround({256.f, 456.f}, 40.f), catAa,
        [](Vec2 p) {
            return sdf::star(p, {256.f, 458.f}, 13.f, 5.5f, 5, 0.f);
        },
        rgb(255, 255, 255));
}

// Takes a plain function pointer, so the lambdas passed in can't capture anything, which is why
// each cat builds its look inside its own lambda. finish() runs once, after all painting, as it
// leaves the premultiplied form.
Rgba8Image render(void (*draw)(Canvas&))
{
    Canvas c(catSize, catSize);
    draw(c);
    return finish(c);
}
} // namespace

Rgba8Image makeCat()
{
    return render([](Canvas& c) { drawCat(c, gingerLook()); });
}

// Paints on the caller's canvas at the same positions as in the full cat, with no offset or scale.
// Body and tail are left out, so the space below the chin stays as it was.
void drawGingerCatHead(Canvas& c)
{
    drawHead(c, gingerLook());
    drawFace(c, gingerLook());
}

// The mane must come before the horn, whose foot stands in front of the curls. makeUnicatPaw()
// repeats this fur and ink.
Rgba8Image makeUnicat()
{
    return render(
        [](Canvas& c)
        {
            CatLook l;
            l.fur      = {rgb(255, 255, 255), rgb(248, 244, 255), rgb(196, 184, 232)};
            l.belly    = {rgb(255, 255, 255), rgb(255, 248, 250), rgb(230, 214, 236)};
            l.ink      = rgb(96, 72, 128);
            l.earInner = rgb(255, 186, 214);
            l.nose     = rgb(255, 140, 180);
            l.blush    = rgb(255, 140, 190, 0.5f);
            l.iris     = rgb(150, 104, 214);
            l.tail     = Tail::Fluffy;
            l.lashes   = true;
            drawCat(c, l);
            drawMane(c);
            drawHorn(c, l.ink);
        });
}

Rgba8Image makeDevilcat()
{
    return render(
        [](Canvas& c)
        {
            CatLook l;
            l.fur      = {rgb(255, 112, 96), rgb(222, 48, 52), rgb(146, 22, 40)};
            l.belly    = {rgb(255, 176, 150), rgb(255, 140, 120), rgb(210, 90, 86)};
            l.ink      = rgb(62, 14, 26);
            l.earInner = rgb(120, 20, 40);
            l.nose     = rgb(90, 16, 34);
            // Zero alpha stands for no blush, as there is no flag for it in CatLook.
            l.blush    = rgb(255, 60, 60, 0.0f);
            l.iris     = rgb(255, 214, 64);
            l.pupil    = Pupil::Slit;
            l.tail     = Tail::Arrow;
            l.mischief = true;
            drawCat(c, l);
            drawDevilHorns(c, l.ink);
        });
}

Rgba8Image makeWitchcat()
{
    return render(
        [](Canvas& c)
        {
            CatLook l;
            l.fur      = {rgb(118, 108, 146), rgb(72, 64, 96), rgb(40, 34, 58)};
            l.belly    = {rgb(140, 130, 168), rgb(110, 100, 140), rgb(70, 62, 96)};
            l.ink      = rgb(22, 16, 34);
            l.earInner = rgb(196, 120, 176);
            l.nose     = rgb(220, 120, 170);
            l.blush    = rgb(230, 110, 180, 0.35f);
            l.iris     = rgb(150, 236, 96);
            l.pupil    = Pupil::Slit;
            drawCat(c, l);
            // After the cat, so that the brim lies over the forehead and the cone over the crown.
            drawWitchHat(c, l.ink);
        });
}

Rgba8Image makeAstromeow()
{
    return render(
        [](Canvas& c)
        {
            CatLook l;
            l.fur      = {rgb(236, 240, 250), rgb(184, 194, 214), rgb(122, 132, 160)};
            l.belly    = {rgb(255, 255, 255), rgb(240, 244, 250), rgb(196, 204, 220)};
            l.ink      = rgb(44, 50, 74);
            l.earInner = rgb(255, 176, 190);
            l.nose     = rgb(240, 120, 140);
            l.blush    = rgb(255, 130, 150, 0.4f);
            l.iris     = rgb(70, 110, 180);
            drawCat(c, l);
            drawHelmet(c);
        });
}

// ---------------------------------------------------------------- paws

namespace
{
constexpr int   pawSize = 256;
constexpr float pawAa   = 7.f; // drawn at a tenth
constexpr float pawInk  = 12.f;

// The paws fill this by position, so the order of the fields is part of its use: a field added in
// the middle would shift the colours after it.
struct PawLook
{
    Tone  fur;
    Color ink;
    Color bean;
    bool  claws = false;
};

// Drawn with the toes up, then turned so they point to the upper right:
// the game turns the paw by the reach angle plus an eighth of a turn.
Rgba8Image renderPaw(const PawLook& look)
{
    Canvas      c(pawSize, pawSize);
    const Vec2  centre{128.f, 128.f};
    const float turn  = pi / 4.f;
    // Turns a canvas point back by an eighth of a turn into the upright frame where the shapes are
    // defined. The canvas point (166, 90), upper right of the centre, maps to about (128, 74),
    // straight above it. Rotation keeps distances, so line and ramp widths stay right.
    auto        local = [&](Vec2 p) { return rotate(p - centre, -turn) + centre; };

    auto furShape = [&](Vec2 p)
    {
        const Vec2                q = local(p);
        float                     d = sdf::ellipse(q, {128.f, 150.f}, 76.f, 66.f);
        // In the upright frame, mirrored about x = 128. The loop melts each toe into the palm with
        // a soft joint, so the outline runs round the whole paw.
        const std::array<Vec2, 4> toes{Vec2{74.f, 104.f}, Vec2{106.f, 74.f}, Vec2{150.f, 74.f}, Vec2{182.f, 104.f}};
        for (const Vec2& t : toes)
            d = sdf::smoothUnite(d, sdf::circle(q, t, 31.f), 14.f);
        return d;
    };
    const Box box = c.whole();
    inked(c, box, pawAa, pawInk, look.ink, furShape,
          [&](Vec2 p, float d)
          {
              // The shading uses the upright position too, so the gradient turns with the paw
              // instead of staying vertical on the canvas.
              const Vec2 q = local(p);
              return toned(look.fur, q, d, 40.f, 220.f, 22.f);
          });

    // Beans: the big pad and four toes.
    auto beanPaint = [&](Vec2 p, float d)
    {
        const Vec2 q   = local(p);
        Color      col = mix(mix(look.bean, rgb(255, 255, 255), 0.3f), look.bean, clamp01((q.y - 60.f) / 80.f));
        return mix(col, scaled(look.bean, 0.8f), smoothstep(-6.f, 0.f, d) * 0.5f);
    };
    // The big pad: three soft lobes along its lower edge under a rounded top.
    c.fill(
        box, pawAa,
        [&](Vec2 p)
        {
            const Vec2  q   = local(p);
            // The pad begins as this ellipse and the loop melts three circles into it. The middle
            // one sits 8 px lower than its neighbours; the test for 128 is exact because x comes
            // from the same literal.
            const float top = sdf::ellipse(q, {128.f, 152.f}, 34.f, 24.f);
            float       d   = top;
            for (float x : {96.f, 128.f, 160.f})
                d = sdf::smoothUnite(d, sdf::circle(q, {x, x == 128.f ? 182.f : 174.f}, 22.f), 14.f);
            return d;
        },
        beanPaint);
    // Each bean sits a few pixels nearer the palm than its toe circle, which leaves a wider rim of
    // fur at the tip.
    const std::array<Vec2, 4> toeBeans{Vec2{78.f, 108.f}, Vec2{108.f, 82.f}, Vec2{148.f, 82.f}, Vec2{178.f, 108.f}};
    for (const Vec2& t : toeBeans)
        c.fill(
            box, pawAa, [&](Vec2 p) { return sdf::ellipse(local(p), t, 15.f, 18.f); }, beanPaint);

    if (look.claws)
        for (const Vec2& t : toeBeans)
        {
            // The claw's tip is 44 px above the bean's centre. For the second toe that is y 38,
            // while its circle of fur ends at y 43, so the point sticks out about 5 px.
            const Vec2 a = t + Vec2{0.f, -30.f};
            c.fill(
                box, pawAa,
                [&](Vec2 p) {
                    return sdf::triangle(local(p), a + Vec2{-7.f, 8.f}, a + Vec2{7.f, 8.f}, a + Vec2{0.f, -14.f}) - 1.f;
                },
                rgb(255, 246, 230));
        }

    // Turned forwards, the opposite of local(), because the spot takes a canvas position: (92,
    // 120) in the upright frame lands at about (108, 97). Its own angle has the turn added as
    // well.
    softSpot(c, rotate(Vec2{92.f, 120.f} - centre, turn) + centre, 28.f, 14.f, turn - 0.6f, rgb(255, 255, 255, 0.35f));
    return finish(c);
}
} // namespace

Rgba8Image makeCatPaw()
{
    return renderPaw({{rgb(255, 204, 138), rgb(246, 158, 78), rgb(196, 104, 50)}, rgb(74, 42, 36), rgb(255, 150, 162)});
}

Rgba8Image makeUnicatPaw()
{
    return renderPaw({{rgb(255, 255, 255), rgb(248, 244, 255), rgb(196, 184, 232)}, rgb(96, 72, 128), rgb(255, 160, 206)});
}

Rgba8Image makeDevilcatPaw()
{
    // The final `true` switches the claws on; the other paws leave it at its default.
    return renderPaw({{rgb(255, 112, 96), rgb(222, 48, 52), rgb(146, 22, 40)}, rgb(62, 14, 26), rgb(96, 18, 36), true});
}

Rgba8Image makeWitchcatPaw()
{
    return renderPaw({{rgb(118, 108, 146), rgb(72, 64, 96), rgb(40, 34, 58)}, rgb(22, 16, 34), rgb(214, 130, 196)});
}
} // namespace wf::gen
