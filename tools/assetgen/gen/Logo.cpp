// The start-up logo: the game's name set in the game's font, turned into a
// distance field so it can take a fat outline, a shadow and a gloss, with
// cat ears on the W and a few bubbles around it.

#include "Assets.hpp"
#include "Paint.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace wf::gen
{
namespace
{
constexpr int logoW = 1024;
constexpr int logoH = 460;

// Squared distance transform of one row/column (Felzenszwalb and
// Huttenlocher): f holds 0 at sites and "infinity" elsewhere.
void distanceTransform1d(const std::vector<float>& f, std::vector<float>& out, int n, std::vector<int>& v, std::vector<float>& z)
{
    // Each site q is a parabola f[q] + (x - q)^2, and the result is their lower envelope. v lists
    // the sites on it from left to right, and z[k] to z[k + 1] is the stretch where v[k] is
    // lowest. The caller provides room for n entries in v and n + 1 in z.
    const float inf = std::numeric_limits<float>::infinity();
    int         k   = 0;
    v[0]            = 0;
    z[0]            = -inf;
    z[1]            = inf;
    for (int q = 1; q < n; ++q)
    {
        // Entries at infinity can never be lowest, and putting them in the crossing formula would
        // give infinity minus infinity, a NaN.
        if (f[static_cast<std::size_t>(q)] == inf)
            continue;
        // v[0] starts as a mere placeholder; the first real site takes its place without adding an
        // entry.
        if (f[static_cast<std::size_t>(v[0])] == inf)
        {
            v[0] = q;
            continue;
        }
        float s = 0.f;
        // s is where the parabolas of q and r cross. If that is at or left of where r's stretch
        // begins, r is hidden by q and is dropped. Sites at 2 and 6 with f = 0 cross at (36 - 4) /
        // 8 = 4. The test on k keeps the first entry.
        while (true)
        {
            const int r = v[static_cast<std::size_t>(k)];
            s           = ((f[static_cast<std::size_t>(q)] + static_cast<float>(q * q)) -
                 (f[static_cast<std::size_t>(r)] + static_cast<float>(r * r))) /
                (2.f * static_cast<float>(q - r));
            if (s <= z[static_cast<std::size_t>(k)] && k > 0)
                --k;
            else
                break;
        }
        ++k;
        v[static_cast<std::size_t>(k)]     = q;
        z[static_cast<std::size_t>(k)]     = s;
        z[static_cast<std::size_t>(k) + 1] = inf;
    }
    // With no site in the row there is no envelope, so the whole row stays at infinity for the
    // next pass to skip.
    if (f[static_cast<std::size_t>(v[0])] == inf)
    {
        for (int q = 0; q < n; ++q)
            out[static_cast<std::size_t>(q)] = inf;
        return;
    }
    k = 0;
    // q only rises, so k only moves forward and the scan stays linear. The infinite last boundary
    // stops it.
    for (int q = 0; q < n; ++q)
    {
        while (z[static_cast<std::size_t>(k) + 1] < static_cast<float>(q))
            ++k;
        const int r                      = v[static_cast<std::size_t>(k)];
        // Adding f[r] carries over what an earlier pass measured along the other axis.
        out[static_cast<std::size_t>(q)] = static_cast<float>((q - r) * (q - r)) + f[static_cast<std::size_t>(r)];
    }
}

// Euclidean distance from every pixel to the nearest pixel where `site`.
std::vector<float> distanceTo(const std::vector<std::uint8_t>& site, int w, int h)
{
    const float        inf = std::numeric_limits<float>::infinity();
    std::vector<float> grid(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = site[i] ? 0.f : inf;
    // The scratch arrays fit the longer side so that both passes can reuse them.
    const int          n = std::max(w, h);
    std::vector<float> f(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n)), z(static_cast<std::size_t>(n) + 1);
    std::vector<int>   v(static_cast<std::size_t>(n));
    // Columns first, leaving squared vertical distances; the row pass then adds the horizontal
    // part, and only there is the root taken. A site 3 across and 4 down gives 16, then 9 + 16 =
    // 25, then 5. If no pixel is a site, everything stays infinite.
    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            f[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y) * w + x];
        distanceTransform1d(f, out, h, v, z);
        for (int y = 0; y < h; ++y)
            grid[static_cast<std::size_t>(y) * w + x] = out[static_cast<std::size_t>(y)];
    }
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            f[static_cast<std::size_t>(x)] = grid[static_cast<std::size_t>(y) * w + x];
        distanceTransform1d(f, out, w, v, z);
        for (int x = 0; x < w; ++x)
            grid[static_cast<std::size_t>(y) * w + x] = std::sqrt(out[static_cast<std::size_t>(x)]);
    }
    return grid;
}

// Positions are in logo pixels with y growing downwards. The text bounds come from advance widths
// and font metrics, while the first glyph's box comes from its actual bitmap.
struct TextMask
{
    std::vector<float> coverage; // logoW x logoH
    float              left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
    // The first glyph's box, for the ears.
    float wLeft = 0.f, wRight = 0.f, wTop = 0.f;
};

// Measures the string, picks the pixel size that fits maxWidth, then draws into the mask. Returns
// false if FreeType does not start or the font does not open, and the mask is then untouched.
bool renderText(const char* fontPath, const char* text, float maxWidth, Vec2 centre, TextMask& mask)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, fontPath, 0, &face) != 0)
    {
        std::fprintf(stderr, "cannot open font %s\n", fontPath);
        FT_Done_FreeType(lib);
        return false;
    }

    // Measure at a nominal size, then scale to fit.
    auto advanceWidth = [&](unsigned px)
    {
        // Measuring changes the face's current size, so the size has to be set again before
        // drawing. FreeType reports advances and kerning in 1/64 pixel, hence the divisions by 64.
        FT_Set_Pixel_Sizes(face, 0, px);
        float   pen  = 0.f;
        FT_UInt prev = 0;
        for (const char* s = text; *s; ++s)
        {
            const FT_UInt g = FT_Get_Char_Index(face, static_cast<FT_ULong>(*s));
            if (prev)
            {
                FT_Vector k{};
                FT_Get_Kerning(face, prev, g, FT_KERNING_DEFAULT, &k);
                pen += static_cast<float>(k.x) / 64.f;
            }
            FT_Load_Glyph(face, g, FT_LOAD_DEFAULT);
            pen += static_cast<float>(face->glyph->advance.x) / 64.f;
            prev = g;
        }
        return pen;
    };
    // Width grows nearly in proportion to size: if the text measures 1150 at 100 pixels, a maximum
    // of 920 gives size 80. The cast rounds down, and the width is measured again because hinted
    // advances do not scale exactly.
    const unsigned size  = static_cast<unsigned>(100.f * maxWidth / advanceWidth(100));
    const float    width = advanceWidth(size);
    FT_Set_Pixel_Sizes(face, 0, size);
    const float ascent = static_cast<float>(face->size->metrics.ascender) / 64.f;
    // Cap height is taken as 72% of the ascender. With a centre at y = 250 and a cap height of 80,
    // the baseline falls at 290 and the top at 210.
    const float capTop = ascent * 0.72f;
    // Baseline so that the cap height is centred on the given point.
    const float baseline = centre.y + capTop * 0.5f;

    mask.coverage.assign(static_cast<std::size_t>(logoW) * logoH, 0.f);
    mask.left     = centre.x - width * 0.5f;
    mask.right    = centre.x + width * 0.5f;
    mask.top      = baseline - capTop;
    mask.bottom   = baseline;
    float   pen   = mask.left;
    FT_UInt prev  = 0;
    bool    first = true;
    for (const char* s = text; *s; ++s)
    {
        const FT_UInt g = FT_Get_Char_Index(face, static_cast<FT_ULong>(*s));
        if (prev)
        {
            FT_Vector k{};
            FT_Get_Kerning(face, prev, g, FT_KERNING_DEFAULT, &k);
            pen += static_cast<float>(k.x) / 64.f;
        }
        FT_Load_Glyph(face, g, FT_LOAD_RENDER);
        const FT_GlyphSlot slot = face->glyph;
        // The bitmap seldom starts at the pen: bitmap_left shifts it sideways, and bitmap_top
        // counts upwards from the baseline, so it is subtracted.
        const int          x0   = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
        const int          y0   = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
            for (unsigned col = 0; col < slot->bitmap.width; ++col)
            {
                const int x = x0 + static_cast<int>(col);
                const int y = y0 + static_cast<int>(row);
                // Glyph parts beyond the canvas are cut off here, before the mask is indexed.
                if (x < 0 || y < 0 || x >= logoW || y >= logoH)
                    continue;
                const float v =
                    static_cast<float>(slot->bitmap.buffer[row * static_cast<unsigned>(slot->bitmap.pitch) + col]) / 255.f;
                // Neighbouring glyph boxes can overlap after kerning. Keeping the larger value
                // stops an empty corner of one from erasing the other.
                float& m = mask.coverage[static_cast<std::size_t>(y) * logoW + x];
                m        = std::max(m, v);
            }
        if (first)
        {
            mask.wLeft  = static_cast<float>(x0);
            mask.wRight = static_cast<float>(x0) + static_cast<float>(slot->bitmap.width);
            mask.wTop   = static_cast<float>(y0);
            first       = false;
        }
        pen += static_cast<float>(slot->advance.x) / 64.f;
        prev = g;
    }
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return true;
}

// Signed distance from the coverage mask: exact-to-the-pixel far away,
// refined by coverage across the anti-aliased edge.
std::vector<float> signedDistance(const std::vector<float>& cov, int w, int h)
{
    std::vector<std::uint8_t> inside(cov.size()), outside(cov.size());
    for (std::size_t i = 0; i < cov.size(); ++i)
    {
        // The two masks are exact complements, so each pixel is a site in one of them and has a
        // distance of zero there.
        inside[i]  = cov[i] >= 0.5f;
        outside[i] = cov[i] < 0.5f;
    }
    const std::vector<float> toInside  = distanceTo(inside, w, h);
    const std::vector<float> toOutside = distanceTo(outside, w, h);
    std::vector<float>       d(cov.size());
    for (std::size_t i = 0; i < cov.size(); ++i)
    {
        // On the soft edge the coverage itself gives the subpixel position: 0.75 becomes -0.25.
        // Elsewhere half a pixel is taken off, because the edge lies between pixel centres. A full
        // pixel beside an empty one gets -(1 - 0.5) = -0.5, which meets the coverage formula at 1.
        // Negative means inside.
        if (cov[i] > 0.02f && cov[i] < 0.98f)
            d[i] = 0.5f - cov[i];
        else
            d[i] = cov[i] >= 0.5f ? -(toOutside[i] - 0.5f) : toInside[i] - 0.5f;
    }
    return d;
}

// The shape {d < offset} closed by `radius`: notches narrower than twice
// the radius fill in, so a fat outline leaves no specks inside a W or an m.
std::vector<float> closedOffset(const std::vector<float>& d, float offset, float radius)
{
    std::vector<std::uint8_t> far(d.size());
    // Marks what lies at least `radius` beyond the offset shape, then measures back from there.
    // With offset 28 and radius 12, an open pixel at d = 30 is about 10 from the far region and
    // gets 12 - 10 = 2, the plain offset distance. In a narrow notch the far region is further
    // away, so the value turns negative and the notch fills.
    for (std::size_t i = 0; i < d.size(); ++i)
        far[i] = d[i] >= offset + radius;
    std::vector<float> field = distanceTo(far, logoW, logoH);
    // Inside the far region the plain offset distance takes over, so soft
    // effects that reach further out than `radius` still fade to nothing.
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = far[i] ? d[i] - offset : radius - field[i];
    return field;
}

// Takes the nearest stored pixel without blending. The clamp is needed because the shadow looks up
// points shifted past the top and left borders.
float sample(const std::vector<float>& field, Vec2 p)
{
    const int x = std::clamp(static_cast<int>(p.x), 0, logoW - 1);
    const int y = std::clamp(static_cast<int>(p.y), 0, logoH - 1);
    return field[static_cast<std::size_t>(y) * logoW + x];
}

void drawLittleBubble(Canvas& c, Vec2 centre, float r)
{
    // The 3 pixels of margin leave room for the soft edge, which would otherwise be cut square.
    c.shade(boxAround(centre, r + 3.f),
            [&](Vec2 p)
            {
                const float k   = length(p - centre) / r;
                const float cov = coverage(length(p - centre) - r, 1.5f);
                // Opacity stays at 0.15 out to 65% of the radius, then climbs to 0.85 at the rim.
                // The squared step keeps the rim thin, so the bubble looks hollow.
                const float a   = (0.15f + 0.7f * smoothstep(0.65f, 1.f, k) * smoothstep(0.65f, 1.f, k)) * cov;
                return rgb(214, 244, 255, a);
            });
    softSpot(c, centre + Vec2{-r * 0.38f, -r * 0.4f}, r * 0.32f, r * 0.18f, -0.8f, rgb(255, 255, 255, 0.9f), 0.7f);
}
} // namespace

// Paints from back to front: shadow, navy outline, pale inner outline, letters, ear pink, gloss
// and bubbles. Each layer covers part of the one before, so the order of the calls shapes the
// result. Returns an empty image if the text cannot be rendered.
Rgba8Image makeLogo(const char* fontPath)
{
    Canvas   c(logoW, logoH);
    TextMask mask;
    if (!renderText(fontPath, "Whiskerfoam", 920.f, {512.f, 250.f}, mask))
        return {};
    const std::vector<float> textDist = signedDistance(mask.coverage, logoW, logoH);

    // Cat ears on the W, joined to the letters so the outline wraps both.
    const float earH  = (mask.bottom - mask.top) * 0.55f;
    const float wSpan = mask.wRight - mask.wLeft;
    auto        ears  = [&](Vec2 p)
    {
        // The base corners sit 14 pixels below the top of the W so the ears overlap it and leave
        // no gap. The right ear mirrors the left, and subtracting 6 grows and rounds both
        // triangles.
        const Vec2 l0{mask.wLeft + wSpan * 0.02f, mask.wTop + 14.f};
        const Vec2 l1{mask.wLeft + wSpan * 0.10f, mask.wTop - earH};
        const Vec2 l2{mask.wLeft + wSpan * 0.36f, mask.wTop + 14.f};
        const Vec2 r0{mask.wRight - wSpan * 0.36f, mask.wTop + 14.f};
        const Vec2 r1{mask.wRight - wSpan * 0.10f, mask.wTop - earH};
        const Vec2 r2{mask.wRight - wSpan * 0.02f, mask.wTop + 14.f};
        return std::min(sdf::triangle(p, l0, l1, l2), sdf::triangle(p, r0, r1, r2)) - 6.f;
    };
    // The smaller distance joins the shapes. Letters are fattened by the same 6 pixels as the
    // ears, so the two match in weight.
    auto letters = [&](Vec2 p) { return std::min(sample(textDist, p) - 6.f, ears(p)); };

    const float              aa         = 1.6f;
    const Color              navy       = rgb(50, 84, 135);
    const float              outer      = 22.f;
    const float              inner      = 11.f;
    // The extra 6 accounts for the fattening in letters, which textDist does not include. The
    // outlines thus reach 22 and 11 pixels past the visible letters.
    const std::vector<float> outerField = closedOffset(textDist, outer + 6.f, 12.f);
    const std::vector<float> innerField = closedOffset(textDist, inner + 6.f, 12.f);
    // The field already has its offset taken off by closedOffset, so only the ears still need
    // theirs.
    auto                     outline    = [&](const std::vector<float>& field, float offset, Vec2 p)
    { return std::min(sample(field, p), ears(p) - offset); };
    const Box   all    = c.whole();
    // The outline and letter gradients both run from the ear tips to 30 pixels below the baseline,
    // so their shading lines up.
    const float top    = mask.wTop - earH;
    const float bottom = mask.bottom + 30.f;

    // Soft shadow below and right.
    c.shade(all,
            [&](Vec2 p)
            {
                // Moving the lookup point up and left moves the shadow down and right. The fade
                // runs to 22 pixels outside the outline, so it needs the field to keep growing out
                // there.
                const float d = outline(outerField, outer, p - Vec2{8.f, 14.f});
                return rgb(20, 34, 70, 0.35f * (1.f - smoothstep(-6.f, 22.f, d)));
            });
    c.fill(
        all, aa, [&](Vec2 p) { return outline(outerField, outer, p); }, navy);
    // Covers the navy up to 11 pixels from the letters, which leaves a navy band of the remaining
    // 11 outside it.
    c.fill(
        all, aa, [&](Vec2 p) { return outline(innerField, inner, p); },
        [&](Vec2 p, float) { return mix(rgb(255, 255, 255), rgb(206, 232, 255), clamp01((p.y - top) / (bottom - top))); });
    c.fill(all, aa, letters,
           [&](Vec2 p, float d)
           {
               const float t   = clamp01((p.y - top) / (bottom - top));
               Color       col = mix(rgb(130, 224, 255), rgb(74, 146, 240), smoothstep(0.2f, 0.95f, t));
               // The pink tint starts at x = 150 + 0.35 * 800 = 430 and grows to at most 35%
               // towards the right.
               col             = mix(col, rgb(255, 160, 200), smoothstep(0.35f, 1.f, (p.x - 150.f) / 800.f) * 0.35f);
               // d is negative inside, so this darkens just the last 6 pixels before the edge,
               // giving the letters a rounded look.
               return mix(col, scaled(col, 0.82f), smoothstep(-6.f, 0.f, d) * 0.6f);
           });
    // Pink inside the ears.
    c.fill(
        all, aa,
        [&](Vec2 p)
        {
            // Smaller triangles with tips at 62% of the ear height, grown by 3 instead of 6, so a
            // rim of letter colour stays visible around the pink.
            const Vec2 l0{mask.wLeft + wSpan * 0.07f, mask.wTop + 4.f};
            const Vec2 l1{mask.wLeft + wSpan * 0.115f, mask.wTop - earH * 0.62f};
            const Vec2 l2{mask.wLeft + wSpan * 0.27f, mask.wTop + 4.f};
            const Vec2 r0{mask.wRight - wSpan * 0.27f, mask.wTop + 4.f};
            const Vec2 r1{mask.wRight - wSpan * 0.115f, mask.wTop - earH * 0.62f};
            const Vec2 r2{mask.wRight - wSpan * 0.07f, mask.wTop + 4.f};
            return std::min(sdf::triangle(p, l0, l1, l2), sdf::triangle(p, r0, r1, r2)) - 3.f;
        },
        rgb(255, 170, 196));
    // Gloss on the upper half of every letter.
    c.shade(all,
            [&](Vec2 p)
            {
                const float d = letters(p);
                // Not on the ears: they keep their pink.
                const float band = smoothstep(mask.top - 6.f, mask.top + 8.f, p.y) *
                                   (1.f - smoothstep(mask.top + (mask.bottom - mask.top) * 0.25f,
                                                     mask.top + (mask.bottom - mask.top) * 0.5f, p.y));
                // Adding 7 to the distance pulls the gloss in from the letter's edge, and the band
                // fades it out by half the cap height.
                return rgb(255, 255, 255, 0.45f * band * coverage(d + 7.f, 3.f));
            });

    // Bubbles drifting round the name.
    const std::array<std::array<float, 3>, 8> bubbles{{{60.f, 120.f, 34.f},
                                                       {118.f, 60.f, 18.f},
                                                       {960.f, 110.f, 40.f},
                                                       {900.f, 48.f, 20.f},
                                                       {990.f, 380.f, 24.f},
                                                       {46.f, 390.f, 22.f},
                                                       {640.f, 60.f, 16.f},
                                                       {330.f, 412.f, 14.f}}};
    // Each entry is centre x, centre y and radius in logo pixels. The fixed list gives the same
    // picture on every run, and drawing it last keeps the bubbles in front.
    for (const auto& b : bubbles)
        drawLittleBubble(c, {b[0], b[1]}, b[2]);
    return finish(c);
}
} // namespace wf::gen
