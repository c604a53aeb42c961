#include "game/Bubbles.hpp"

#include "game/GameState.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace wf
{
namespace
{
// The collision rule: a pair whose squared distance is below the sum of
// its squared radii (and not zero) is pushed apart along the line between
// the centres by this share of the overlap, split between the two by their
// squared radii. Every way of walking the pairs below, and the bound that
// sifts pairs out, read it from here.
constexpr float pushFactor = 0.025f;
static_assert(pushFactor >= 0.f, "the sifting bound takes the push as a distance");

// One pair of the collision pass: A at (ax, ay), B at (bx, by), both moved
// in place when they collide. The arithmetic is the rule's, step for step,
// so every way of walking the pairs below pushes by the same amounts.
[[gnu::always_inline]] inline void pushPairApart(float& ax, float& ay, float ar, float a2, float& bx, float& by, float br,
                                                 float b2)
{
    const float dx    = bx - ax;
    const float dy    = by - ay;
    const float dist2 = dx * dx + dy * dy;
    const float sum2  = a2 + b2;

    // Coincident centres have no direction to push along.
    if (dist2 >= sum2 || dist2 == 0.f)
        return;

    const float dist    = std::sqrt(dist2);
    const float overlap = (ar + br) - dist;
    const float pushX   = (dx / dist) * overlap * pushFactor;
    const float pushY   = (dy / dist) * overlap * pushFactor;

    // The larger bubble gives way less.
    const float aShare = b2 / sum2;
    const float bShare = a2 / sum2;
    ax -= pushX * aShare;
    ay -= pushY * aShare;
    bx += pushX * bShare;
    by += pushY * bShare;
}

// A cell's pairs straight on the bubble array. A cell lists a bubble once,
// so B is never A.
void separateCellInPlace(GameState& state, u64 begin, u64 end)
{
    for (u64 i = begin; i < end; ++i)
    {
        Bubble&     a  = state.bubbles[state.gridCellBubbles[i]];
        float       ax = a.position.x;
        float       ay = a.position.y;
        const float ar = a.radius;
        const float a2 = ar * ar;
        for (u64 j = i + 1; j < end; ++j)
        {
            Bubble& b = state.bubbles[state.gridCellBubbles[j]];
            pushPairApart(ax, ay, ar, a2, b.position.x, b.position.y, b.radius, b.radius * b.radius);
        }
        a.position = {ax, ay};
    }
}

void walkColumnByColumn(GameState& state)
{
    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    for (u64 c = 0; c < columns; ++c)
        for (u64 r = 0; r < rows; ++r)
            separateCellInPlace(state, state.gridCellStart[r * columns + c], state.gridCellStart[r * columns + c + 1]);
}
} // namespace

#if defined(__SSE2__)
// The collision pass, fast. The rule walks the cells column by column and
// in each cell every pair i < j of its run in order, each pair against the
// positions of that moment. Two facts let the work be reordered without
// changing a single bit of the result:
//
// - Pair steps that touch different bubbles commute, so any order that
//   keeps every two steps sharing a bubble in their original order gives
//   the same positions. Within one cell, pair (i, j)'s earlier neighbours
//   all have a smaller i + j, and two pairs with the same i + j share no
//   bubble: a cell can be walked anti-diagonal by anti-diagonal, several
//   independent pairs at a time.
// - When no listed bubble spans more than two cells per axis, cells that
//   share a bubble are next to each other, and the waves c * 2 + r keep
//   every such pair of cells in column order while no two cells of one
//   wave share a bubble. A wave's cells are worked through together.
//
// Most pairs are far apart, and the square roots and divisions are what
// cost. So each anti-diagonal's pairs are sifted first, and only those
// that may meet are pushed, with the rule's own test and arithmetic. The
// sifting of one anti-diagonal is done before the pushes of the one ahead
// of it, so that the two overlap: it reads positions those pushes have yet
// to move. No bubble is pushed twice on one anti-diagonal, and one push
// moves a bubble by a bounded step (siftBoundFor), so a pair sifted out
// with twice that step to spare cannot meet when its turn comes.
namespace collision
{
namespace
{
// Runs shorter than minRun take the plain walk, and so does a wave that
// gathered only one run shorter than minRunAlone: its anti-diagonals would
// carry too few pairs to pay for themselves. With 16 for both, the pass
// took 696 us at 10,000 bubbles in grid_bench, with these 595 us; at 5,000
// 158 against 154, at 50,000 the same within noise.
constexpr std::size_t minRun      = 10;
constexpr std::size_t minRunAlone = 24;

constexpr float typicalReach = 26.f;    // px, tunes the sifting bound; any value is safe
constexpr float farAway      = 1.0e18f; // squares stay finite

// Wave step 2 is safe when every listing spans at most two columns and two
// rows; otherwise one cell per wave, which is column order itself.
u64 waveStep(const GameState& state)
{
    const bool listingsFit = state.gridBubbleListings.size() == state.bubbles.size();
    return listingsFit && !state.gridListsWideBubble ? 2 : state.gridRows;
}

// Two slots far apart with no radius: a pair that never collides, to fill
// the last block of four.
void resetPadding(Scratch& s)
{
    float* p = s.place + 2 * paddingSlot;
    p[0] = p[1] = farAway;
    p[2] = p[3] = -farAway;
    float* z    = s.size + 2 * paddingSlot;
    z[0] = z[1] = z[2] = z[3] = 0.f;
}

constexpr std::uint32_t paddingPair =
    static_cast<std::uint32_t>(paddingSlot) | static_cast<std::uint32_t>((paddingSlot + 1) << 16);

// The larger of two magnitudes, where NaN counts as the largest.
[[gnu::always_inline]] inline float largerMagnitude(float largest, float value)
{
    const float magnitude = std::fabs(value);
    return magnitude <= largest ? largest : (std::isnan(magnitude) ? HUGE_VALF : magnitude);
}

// What the sifting bound needs to know of the bubbles: one bound for the
// whole pass, as the largest radius is about the same in every cell.
struct FieldExtent
{
    float maxRadius      = 0.f; // magnitudes
    float maxCoordinate  = 0.f;
    bool  negativeRadius = false;
};

// The largest of four lanes' magnitudes, folded into `largest` as
// largerMagnitude folds them.
float largerMagnitude(float largest, __m128 values)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, values);
    for (const float value : lane)
        largest = largerMagnitude(largest, value);
    return largest;
}

FieldExtent fieldExtent(const std::vector<Bubble>& bubbles)
{
    const std::size_t count = bubbles.size();
    std::size_t       i     = 0;
    FieldExtent       extent;

    // Four bubbles at a time (a pass reads every bubble for this): the
    // largest magnitudes lane by lane, with NaN left out of the maxima and
    // counted apart, so that it comes out as the largest as in
    // largerMagnitude.
    const __m128 sign  = _mm_set1_ps(-0.f);
    const __m128 zero  = _mm_setzero_ps();
    __m128       radii = zero, coordinates = zero, nanRadius = zero, nanCoordinate = zero, negative = zero;
    for (; i + 4 <= count; i += 4)
    {
        const FourBubbles four = loadFourBubbles(&bubbles[i]);
        const __m128      mx   = _mm_andnot_ps(sign, four.x);
        const __m128      my   = _mm_andnot_ps(sign, four.y);
        const __m128      mr   = _mm_andnot_ps(sign, four.radius);
        // maxps gives its second operand when either is NaN.
        radii         = _mm_max_ps(mr, radii);
        coordinates   = _mm_max_ps(my, _mm_max_ps(mx, coordinates));
        nanRadius     = _mm_or_ps(nanRadius, _mm_cmpunord_ps(mr, mr));
        nanCoordinate = _mm_or_ps(nanCoordinate, _mm_cmpunord_ps(mx, my));
        negative      = _mm_or_ps(negative, _mm_cmplt_ps(four.radius, zero));
    }
    extent.maxRadius      = _mm_movemask_ps(nanRadius) != 0 ? HUGE_VALF : largerMagnitude(0.f, radii);
    extent.maxCoordinate  = _mm_movemask_ps(nanCoordinate) != 0 ? HUGE_VALF : largerMagnitude(0.f, coordinates);
    extent.negativeRadius = _mm_movemask_ps(negative) != 0;

    for (; i < count; ++i)
    {
        const Bubble& b       = bubbles[i];
        extent.maxRadius      = largerMagnitude(extent.maxRadius, b.radius);
        extent.maxCoordinate  = largerMagnitude(largerMagnitude(extent.maxCoordinate, b.position.x), b.position.y);
        extent.negativeRadius = extent.negativeRadius || b.radius < 0.f;
    }
    return extent;
}

// A pair is kept when its squared distance is below the sum of its squared
// radii times `scale`, plus `extra`: the sum of the two bubbles' reach,
// each one's squared radius times `scale` plus half of `extra`, worked out
// once a bubble rather than once a pair. All three terms are at least 0,
// so the roundings of either form stay within a few parts in 10^7.
struct SiftBound
{
    float scale;
    float extra;
};

// Copies cell w into its slots.
void copyCell(const GameState& state, Scratch& s, std::size_t w, SiftBound bound)
{
    const Cell& cell = s.cells[w];
    for (std::size_t t = 0; t < cell.size; ++t)
    {
        const Bubble&     b    = state.bubbles[state.gridCellBubbles[cell.begin + t]];
        const std::size_t slot = cell.base + t;
        const float       r2   = b.radius * b.radius;
        s.place[2 * slot]      = b.position.x;
        s.place[2 * slot + 1]  = b.position.y;
        s.size[2 * slot]       = b.radius;
        s.size[2 * slot + 1]   = r2;
        s.reach[slot]          = r2 * bound.scale + 0.5f * bound.extra;
    }
}

SiftBound siftBoundFor(const FieldExtent& extent)
{
    // One push moves a bubble by pushFactor of the overlap times its share
    // (the direction is at most 1), plus the rounding of its new
    // coordinates. With radii a and b of the bubble and the other one, the
    // overlap is at most a + b and the share b^2 / (a^2 + b^2); their
    // product is at most (1 + sqrt 2) / 2 times b (at a = (sqrt 2 - 1) b),
    // so at most 1.2072 times the largest radius. With a negative radius
    // the overlap is negative, its size at most twice the sum of the
    // magnitudes, the share at most 1. Over one anti-diagonal a pair closes
    // in by at most twice the step. The factors cover the rounding of this
    // bound itself.
    const float radii = (extent.negativeRadius ? 4.f : 1.2072f) * extent.maxRadius;
    const float step  = pushFactor * radii * 1.01f + extent.maxCoordinate * 1.0e-6f + 1.0e-6f;
    const float spare = 2.f * step;
    // (sqrt(s) + spare)^2 <= s * (1 + spare / R) + spare * R + spare^2 for
    // every R > 0; the factor 1.001 covers rounding in the sifting.
    const float scale = (1.f + spare / typicalReach) * 1.001f;
    const float extra = (spare * typicalReach + spare * spare) * 1.001f;
    // A NaN or overflowing bound keeps every pair.
    if (!(scale <= 1.0e30f) || !(extra <= 1.0e30f))
        return SiftBound{HUGE_VALF, HUGE_VALF};
    return SiftBound{scale, extra};
}

// A cell's pairs (i, d - i) with i < d - i on anti-diagonal d: i from
// `first` to `last`, slots from `base`; none when the cell's last pair,
// (n - 2, n - 1), comes before d.
struct DiagonalRun
{
    std::size_t base, first, last;
    bool        empty;
};

[[gnu::always_inline]] inline DiagonalRun diagonalRun(const Cell& cell, std::size_t d)
{
    const std::size_t n = cell.size;
    return DiagonalRun{cell.base, d >= n ? d - (n - 1) : 0, (d - 1) / 2, d + 3 > 2 * n};
}

// The pairs (i, d - i) of every cell of the wave that may collide, kept in
// `out`, four at a time. Returns how many were kept.
std::size_t siftFourWide(const Scratch& s, std::size_t d, std::uint32_t* out)
{
    std::size_t count = 0;
    for (std::size_t w = 0; w < s.activeCells; ++w)
    {
        const DiagonalRun run  = diagonalRun(s.cells[w], d);
        const std::size_t base = run.base;
        const std::size_t last = run.last;
        for (std::size_t i = run.first; i <= last; i += 4)
        {
            // Lane l is pair (i + l, j - l): A's slots read forwards, B's
            // backwards.
            const std::size_t j      = d - i;
            const float*      pa     = s.place + 2 * (base + i);
            const float*      pb     = s.place + 2 * (base + j - 3);
            const __m128      a0     = _mm_loadu_ps(pa);
            const __m128      a1     = _mm_loadu_ps(pa + 4);
            const __m128      b0     = _mm_loadu_ps(pb);
            const __m128      b1     = _mm_loadu_ps(pb + 4);
            const __m128      ax     = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128      ay     = _mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128      bx     = _mm_shuffle_ps(b1, b0, _MM_SHUFFLE(0, 2, 0, 2));
            const __m128      by     = _mm_shuffle_ps(b1, b0, _MM_SHUFFLE(1, 3, 1, 3));
            const __m128      aReach = _mm_loadu_ps(s.reach + base + i);
            const __m128      bReach = _mm_shuffle_ps(_mm_loadu_ps(s.reach + base + j - 3), _mm_loadu_ps(s.reach + base + j - 3),
                                                      _MM_SHUFFLE(0, 1, 2, 3));

            const __m128      dx    = _mm_sub_ps(bx, ax);
            const __m128      dy    = _mm_sub_ps(by, ay);
            const __m128      d2    = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128      limit = _mm_add_ps(aReach, bReach);
            const std::size_t left  = last - i + 1;
            const unsigned    valid = left >= 4 ? 15u : (1u << left) - 1u;
            // Not-less-than is true for NaN: such a pair is kept, and the
            // rule's own test decides it.
            const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, limit))) & valid;

            constexpr std::uint32_t laneStep = 1u - (1u << 16); // one slot on for A, one back for B
            const std::uint32_t     pair = static_cast<std::uint32_t>(base + i) | static_cast<std::uint32_t>((base + j) << 16);
            out[count]                   = pair;
            count += mask & 1u;
            out[count] = pair + laneStep;
            count += (mask >> 1) & 1u;
            out[count] = pair + 2u * laneStep;
            count += (mask >> 2) & 1u;
            out[count] = pair + 3u * laneStep;
            count += (mask >> 3) & 1u;
        }
    }
    return count;
}

// The same sifting eight pairs at a time, where the processor has AVX2.
// In-lane shuffles leave lane l holding pair offset 0, 1, 4, 5, 2, 3, 6, 7;
// that order is kept throughout, and the pairs kept are packed through a
// table of permutations.
struct PackTable
{
    std::uint8_t order[256][8]; // the kept lanes of a mask, first to last
    std::uint8_t count[256];

    constexpr PackTable() :
    order(),
    count()
    {
        for (unsigned mask = 0; mask < 256; ++mask)
        {
            unsigned n = 0;
            for (unsigned lane = 0; lane < 8; ++lane)
                if ((mask >> lane) & 1u)
                    order[mask][n++] = static_cast<std::uint8_t>(lane);
            count[mask] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr PackTable packTable{};

// Two passes, so that no store waits on the sifting: a store whose address
// hangs on the pairs kept so far holds back the loads behind it until that
// count is known, and the count hangs on the block's whole arithmetic. With
// the packing in the sifting loop, sifting 50,000 bubbles without their
// pushes took 4.8 ms instead of 3.6. The first pass writes each block's mask
// and first pair where the block's number says, the second packs the kept
// pairs with counts already loaded.
[[gnu::target("avx2")]] std::size_t siftEightWide(Scratch& s, std::size_t d, std::uint32_t* out)
{
    constexpr std::uint32_t laneStep = 1u - (1u << 16);
    // The pair offset each lane holds, which is also the order A's reaches
    // (read forwards from slot i) are put in; B's are read backwards from
    // slot j (loaded from j - 7).
    const __m256i laneOffset = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i orderB     = _mm256_setr_epi32(7, 6, 3, 2, 5, 4, 1, 0);

    std::size_t blocks = 0;
    for (std::size_t w = 0; w < s.activeCells; ++w)
    {
        const DiagonalRun run  = diagonalRun(s.cells[w], d);
        const std::size_t base = run.base;
        const std::size_t last = run.last;
        // Carried from block to block rather than worked out in each: the
        // lanes left in the run, and the block's first pair.
        __m256i       left = _mm256_set1_epi32(static_cast<int>(last - run.first + 1));
        std::uint32_t pair =
            static_cast<std::uint32_t>(base + run.first) | static_cast<std::uint32_t>((base + d - run.first) << 16);
        for (std::size_t i = run.first; i <= last; i += 8)
        {
            const std::size_t j  = d - i;
            const float*      pa = s.place + 2 * (base + i);
            const float*      pb = s.place + 2 * (base + j - 7);
            const __m256      a0 = _mm256_loadu_ps(pa);
            const __m256      a1 = _mm256_loadu_ps(pa + 8);
            // B's halves swapped, so that the in-lane shuffles below pair
            // slot j - offset with A's slot i + offset.
            const __m256 b0     = _mm256_permute2f128_ps(_mm256_loadu_ps(pb), _mm256_loadu_ps(pb), 1);
            const __m256 b1     = _mm256_permute2f128_ps(_mm256_loadu_ps(pb + 8), _mm256_loadu_ps(pb + 8), 1);
            const __m256 ax     = _mm256_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m256 ay     = _mm256_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m256 bx     = _mm256_shuffle_ps(b1, b0, _MM_SHUFFLE(0, 2, 0, 2));
            const __m256 by     = _mm256_shuffle_ps(b1, b0, _MM_SHUFFLE(1, 3, 1, 3));
            const __m256 aReach = _mm256_permutevar8x32_ps(_mm256_loadu_ps(s.reach + base + i), laneOffset);
            const __m256 bReach = _mm256_permutevar8x32_ps(_mm256_loadu_ps(s.reach + base + j - 7), orderB);

            const __m256 dx    = _mm256_sub_ps(bx, ax);
            const __m256 dy    = _mm256_sub_ps(by, ay);
            const __m256 d2    = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256 limit = _mm256_add_ps(aReach, bReach);
            // The lanes past the run's last pair are left out.
            const __m256i inRun = _mm256_cmpgt_epi32(left, laneOffset);
            s.blockMask[blocks] = static_cast<std::uint8_t>(
                _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(d2, limit, _CMP_NGE_UQ), _mm256_castsi256_ps(inRun))));
            s.blockPair[blocks] = pair;
            pair += 8u * laneStep;
            left = _mm256_sub_epi32(left, _mm256_set1_epi32(8));
            ++blocks;
        }
    }

    const __m256i pairStep =
        _mm256_setr_epi32(0, static_cast<int>(1u * laneStep), static_cast<int>(4u * laneStep), static_cast<int>(5u * laneStep),
                          static_cast<int>(2u * laneStep), static_cast<int>(3u * laneStep), static_cast<int>(6u * laneStep),
                          static_cast<int>(7u * laneStep));
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b)
    {
        const unsigned mask  = s.blockMask[b];
        const __m256i  pairs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s.blockPair[b])), pairStep);
        const __m256i  order = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(packTable.order[mask])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(pairs, order));
        count += packTable.count[mask];
    }
    return count;
}

[[gnu::always_inline]] inline __m128 loadTwoPairs(const float* values, std::size_t s0, std::size_t s1)
{
    const __m128 low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(values + 2 * s0)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(values + 2 * s1));
}

// The first and second values of four slots' pairs as two columns.
[[gnu::always_inline]] inline void loadFourPairs(const float* values, const std::size_t* slots, __m128& first, __m128& second)
{
    const __m128 p01 = loadTwoPairs(values, slots[0], slots[1]);
    const __m128 p23 = loadTwoPairs(values, slots[2], slots[3]);
    first            = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    second           = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
}

[[gnu::always_inline]] inline void storeFourPlaces(float* place, const std::size_t* slots, __m128 x, __m128 y)
{
    const __m128 low  = _mm_unpacklo_ps(x, y);
    const __m128 high = _mm_unpackhi_ps(x, y);
    _mm_storel_pi(reinterpret_cast<__m64*>(place + 2 * slots[0]), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(place + 2 * slots[1]), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(place + 2 * slots[2]), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(place + 2 * slots[3]), high);
}

[[gnu::always_inline]] inline __m128 select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// The slots of four pairs (slot a | slot b << 16).
[[gnu::always_inline]] inline void slotsOfFourPairs(const std::uint32_t* pairs, std::size_t* a, std::size_t* b)
{
    for (std::size_t k = 0; k < 4; ++k)
    {
        a[k] = pairs[k] & 0xFFFFu;
        b[k] = pairs[k] >> 16;
    }
}

// Four pairs that share no bubble, each exactly as pushPairApart does it.
void pushFourPairs(Scratch& s, const std::uint32_t* pairs)
{
    std::size_t a[4], b[4];
    slotsOfFourPairs(pairs, a, b);
    __m128 ax, ay, bx, by, ar, a2, br, b2;
    loadFourPairs(s.place, a, ax, ay);
    loadFourPairs(s.place, b, bx, by);
    loadFourPairs(s.size, a, ar, a2);
    loadFourPairs(s.size, b, br, b2);

    const __m128 dx      = _mm_sub_ps(bx, ax);
    const __m128 dy      = _mm_sub_ps(by, ay);
    const __m128 dist2   = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 sum2    = _mm_add_ps(a2, b2);
    const __m128 hit     = _mm_and_ps(_mm_cmpnge_ps(dist2, sum2), _mm_cmpneq_ps(dist2, _mm_setzero_ps()));
    const __m128 dist    = _mm_sqrt_ps(dist2);
    const __m128 overlap = _mm_sub_ps(_mm_add_ps(ar, br), dist);
    const __m128 factor  = _mm_set1_ps(pushFactor);
    const __m128 pushX   = _mm_mul_ps(_mm_mul_ps(_mm_div_ps(dx, dist), overlap), factor);
    const __m128 pushY   = _mm_mul_ps(_mm_mul_ps(_mm_div_ps(dy, dist), overlap), factor);
    const __m128 aShare  = _mm_div_ps(b2, sum2);
    const __m128 bShare  = _mm_div_ps(a2, sum2);
    storeFourPlaces(s.place, a, select(hit, _mm_sub_ps(ax, _mm_mul_ps(pushX, aShare)), ax),
                    select(hit, _mm_sub_ps(ay, _mm_mul_ps(pushY, aShare)), ay));
    storeFourPlaces(s.place, b, select(hit, _mm_add_ps(bx, _mm_mul_ps(pushX, bShare)), bx),
                    select(hit, _mm_add_ps(by, _mm_mul_ps(pushY, bShare)), by));
}

// The same with AVX, on the slots as they are stored: each register holds
// four bubbles' x and y (or radius and squared radius) side by side, so
// that nothing is taken apart before the arithmetic or put together after
// it. Each x lane and its y lane take the rule's operations in the rule's
// order; the squared distance is formed in both, dx^2 + dy^2 and dy^2 +
// dx^2, which are the same sum.
[[gnu::target("avx2")]] inline __m256 loadFourSlotPairs(const float* values, const std::size_t* slots)
{
    return _mm256_set_m128(loadTwoPairs(values, slots[2], slots[3]), loadTwoPairs(values, slots[0], slots[1]));
}

[[gnu::target("avx2")]] inline void storeFourSlotPairs(float* values, const std::size_t* slots, __m256 pairs)
{
    const __m128 low  = _mm256_castps256_ps128(pairs);
    const __m128 high = _mm256_extractf128_ps(pairs, 1);
    _mm_storel_pi(reinterpret_cast<__m64*>(values + 2 * slots[0]), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(values + 2 * slots[1]), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(values + 2 * slots[2]), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(values + 2 * slots[3]), high);
}

[[gnu::target("avx2")]] void pushFourPairsAsStored(Scratch& s, const std::uint32_t* pairs)
{
    std::size_t a[4], b[4];
    slotsOfFourPairs(pairs, a, b);
    const __m256 aPlace = loadFourSlotPairs(s.place, a);
    const __m256 bPlace = loadFourSlotPairs(s.place, b);
    const __m256 aSize  = loadFourSlotPairs(s.size, a); // radius, squared radius
    const __m256 bSize  = loadFourSlotPairs(s.size, b);

    const __m256 d       = _mm256_sub_ps(bPlace, aPlace);
    const __m256 squares = _mm256_mul_ps(d, d);
    const __m256 dist2   = _mm256_add_ps(squares, _mm256_permute_ps(squares, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m256 sums    = _mm256_add_ps(aSize, bSize);
    const __m256 sum2    = _mm256_movehdup_ps(sums);
    const __m256 hit =
        _mm256_and_ps(_mm256_cmp_ps(dist2, sum2, _CMP_NGE_UQ), _mm256_cmp_ps(dist2, _mm256_setzero_ps(), _CMP_NEQ_UQ));
    const __m256 dist    = _mm256_sqrt_ps(dist2);
    const __m256 overlap = _mm256_sub_ps(_mm256_moveldup_ps(sums), dist);
    const __m256 push    = _mm256_mul_ps(_mm256_mul_ps(_mm256_div_ps(d, dist), overlap), _mm256_set1_ps(pushFactor));
    // B's squared radius over the sum is A's share, A's is B's: one
    // division gives both, A's in the x lane and B's in the y lane.
    const __m256 other  = _mm256_blend_ps(_mm256_permute_ps(bSize, _MM_SHUFFLE(2, 3, 0, 1)), aSize, 0b10101010);
    const __m256 shares = _mm256_div_ps(other, sum2);
    const __m256 aMoved = _mm256_sub_ps(aPlace, _mm256_mul_ps(push, _mm256_moveldup_ps(shares)));
    const __m256 bMoved = _mm256_add_ps(bPlace, _mm256_mul_ps(push, _mm256_movehdup_ps(shares)));
    storeFourSlotPairs(s.place, a, _mm256_blendv_ps(aPlace, aMoved, hit));
    storeFourSlotPairs(s.place, b, _mm256_blendv_ps(bPlace, bMoved, hit));
}

template <void (*pushFour)(Scratch&, const std::uint32_t*)>
[[gnu::always_inline]] inline void pushKept(Scratch& s, std::uint32_t* pairs, std::size_t count)
{
    pairs[count] = pairs[count + 1] = pairs[count + 2] = paddingPair;
    for (std::size_t q = 0; q < count; q += 4)
        pushFour(s, pairs + q);
}

// The two ways of sifting and pushing as types, so that the wave code
// below is built once for each with both inlined (see separateFourWide).
struct FourWide
{
    static constexpr bool sifts = true;
    std::size_t operator()(const Scratch& s, std::size_t d, std::uint32_t* out) const { return siftFourWide(s, d, out); }
    void        push(Scratch& s, std::uint32_t* pairs, std::size_t count) const { pushKept<pushFourPairs>(s, pairs, count); }
};

struct EightWide
{
    static constexpr bool               sifts = true;
    [[gnu::target("avx2")]] std::size_t operator()(Scratch& s, std::size_t d, std::uint32_t* out) const
    {
        return siftEightWide(s, d, out);
    }
    [[gnu::target("avx2")]] void push(Scratch& s, std::uint32_t* pairs, std::size_t count) const
    {
        pushKept<pushFourPairsAsStored>(s, pairs, count);
    }
};

// The cells of a wave share no bubble, so their order within it is free:
// longest first, by insertion (seven cells at most), so that the cells
// still at work on an anti-diagonal are the first `activeCells`.
void sortCellsLongestFirst(Scratch& s)
{
    for (std::size_t w = 1; w < s.cellCount; ++w)
        for (std::size_t v = w; v > 0 && s.cells[v - 1].size < s.cells[v].size; --v)
            std::swap(s.cells[v - 1], s.cells[v]);
    s.activeCells = s.cellCount;
}

// Works through the collected cells of one wave and empties the list.
template <typename Sift>
void flushWave(GameState& state, Scratch& s, Sift sift, SiftBound bound)
{
    for (std::size_t w = 0; w < s.cellCount; ++w)
        copyCell(state, s, w, bound);
    sortCellsLongestFirst(s);

    // Anti-diagonal d + 1 is sifted before d is pushed.
    const std::size_t lastDiagonal = 2 * s.cells[0].size - 3;
    std::size_t       waiting      = sift(s, 1, s.kept[1]);
    for (std::size_t d = 1; d <= lastDiagonal; ++d)
    {
        std::size_t next = 0;
        if (d < lastDiagonal)
        {
            // The longest cell has pairs up to the last anti-diagonal.
            while (diagonalRun(s.cells[s.activeCells - 1], d + 1).empty)
                --s.activeCells;
            next = sift(s, d + 1, s.kept[(d + 1) & 1u]);
        }
        sift.push(s, s.kept[d & 1u], waiting);
        waiting = next;
    }

    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        const Cell&  cell  = s.cells[w];
        const float* place = s.place + 2 * cell.base;
        for (std::size_t t = 0; t < cell.size; ++t)
            state.bubbles[state.gridCellBubbles[cell.begin + t]].position = {place[2 * t], place[2 * t + 1]};
    }
    s.cellCount = 0;
}

// Sixteen lanes at a time, where the processor has AVX-512. A wave's cells
// stay in lanes for all their anti-diagonals, and every pair goes through
// the rule's own test and arithmetic: nothing is sifted out, gathered or
// scattered. Every lane divides, where the sifting divides only for the
// pairs it keeps, yet at 50,000 bubbles (about 316 k blocks of sixteen lanes
// for 3 M pairs) the pass took 0.67 of the eight-wide one's time on a Zen 5.
// Up to anti-diagonal n - 1 of a cell of n bubbles (rising), lane i holds
// pair (i, d - i): A, bubble i, keeps its lane, and B's stream moves up one
// lane an anti-diagonal, taking in bubble d at lane 0. From anti-diagonal n
// on (falling), lane i holds pair (d - (n - 1) + i, n - 1 - i): B keeps its
// lane and A's stream moves down one, letting go at lane 0 of the bubble
// whose pairs are done. In both, bubble k changes from B to A on
// anti-diagonal 2k, in the one lane where both sides hold it. Every lane the
// stream moves through was pushed on the anti-diagonal before, so each pair
// sees the places of its moment.
struct SixteenWide
{
    static constexpr bool sifts = false; // nor does it read the bound
};

[[gnu::target("avx512f")]] inline void copyCellToLanes(GameState& state, const Cell& cell, CellLanes& l)
{
    l.bubbles = state.bubbles.data();
    l.listed  = state.gridCellBubbles.data() + cell.begin;
    for (std::size_t t = 0; t < cell.size; ++t)
        l.radius[16 + t] = l.bubbles[l.listed[t]].radius;
    // Bubble 0 is A from the start; every other bubble reaches A's lanes
    // from B's stream.
    l.ax[0] = l.bubbles[l.listed[0]].position.x;
    l.ay[0] = l.bubbles[l.listed[0]].position.y;
    // The falling blocks reach lane n / 2 + 15 at most.
    const __m512i down = _mm512_set_epi32(-30, -28, -26, -24, -22, -20, -18, -16, -14, -12, -10, -8, -6, -4, -2, 0);
    const int     last = static_cast<int>(cell.size) - 1;
    for (std::size_t lane = 0; lane < cell.size / 2 + 16; lane += 16)
        _mm512_store_si512(l.doubledFromLast + lane,
                           _mm512_add_epi32(down, _mm512_set1_epi32(2 * (last - static_cast<int>(lane)))));
}

// The radii of bubbles `first` to first + 15 in lanes 0 to 15, and of
// bubbles `last` down to last - 15. Squared in the lanes, they are the
// rule's own squares: one product, rounded once. A cell's copy is its radii
// alone: B's are read backwards from them, and the places are taken in from
// the bubbles and given back to them. Copying the radii both ways, their
// squares and the places took six stores a bubble at every wave; with one,
// the pass at 50,000 bubbles took 1,890 to 1,953 us against 1,933 to 2,042
// (medians of 200 passes, four runs of each alternated, on a Zen 5).
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 radiiFrom(const CellLanes& l, std::size_t first)
{
    return _mm512_loadu_ps(l.radius + 16 + first);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 radiiDownFrom(const CellLanes& l, std::size_t last)
{
    const __m512i backwards = _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm512_maskz_permutexvar_ps(0xFFFF, backwards, _mm512_loadu_ps(l.radius + 16 + last - 15));
}

// The push of one block of sixteen lanes, A's and B's places given: the
// pairs in `inRun` are tested and pushed as the rule does. The lanes in
// `handed`, outside the run, come out with B's place as A's. Taking it over
// only at the end keeps the blend out of the chain of pushes from one
// anti-diagonal to the next, which sets the pace of the pass.
struct PushedBlock
{
    __m512 ax, ay, bx, by;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline PushedBlock pushLanes(__m512 ax, __m512 ay, __m512 ar, __m512 a2, __m512 bx,
                                                                            __m512 by, __m512 br, __m512 b2, __mmask16 inRun,
                                                                            __mmask16 handed)
{
    const __m512    dx    = _mm512_sub_ps(bx, ax);
    const __m512    dy    = _mm512_sub_ps(by, ay);
    const __m512    dist2 = _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy));
    const __m512    sum2  = _mm512_add_ps(a2, b2);
    const __mmask16 hit   = _mm512_mask_cmp_ps_mask(_mm512_mask_cmp_ps_mask(inRun, dist2, sum2, _CMP_NGE_UQ), dist2,
                                                    _mm512_setzero_ps(), _CMP_NEQ_UQ);

    const __m512 factor  = _mm512_set1_ps(pushFactor);
    const __m512 dist    = _mm512_maskz_sqrt_ps(0xFFFF, dist2);
    const __m512 overlap = _mm512_sub_ps(_mm512_add_ps(ar, br), dist);
    const __m512 pushX   = _mm512_mul_ps(_mm512_mul_ps(_mm512_div_ps(dx, dist), overlap), factor);
    const __m512 pushY   = _mm512_mul_ps(_mm512_mul_ps(_mm512_div_ps(dy, dist), overlap), factor);
    const __m512 aShare  = _mm512_div_ps(b2, sum2);
    const __m512 bShare  = _mm512_div_ps(a2, sum2);
    return PushedBlock{_mm512_mask_sub_ps(_mm512_mask_mov_ps(ax, handed, bx), hit, ax, _mm512_mul_ps(pushX, aShare)),
                       _mm512_mask_sub_ps(_mm512_mask_mov_ps(ay, handed, by), hit, ay, _mm512_mul_ps(pushY, aShare)),
                       _mm512_mask_add_ps(bx, hit, bx, _mm512_mul_ps(pushX, bShare)),
                       _mm512_mask_add_ps(by, hit, by, _mm512_mul_ps(pushY, bShare))};
}

// Lanes of `high` after those of `low`, from lane `by` of `low` on. The
// zero-masked forms here and for the square root give the same results;
// GCC 12's unmasked ones start from a self-initialised register and warn.
template <int by>
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 alignLanes(__m512 high, __m512 low)
{
    return _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(0xFFFF, _mm512_castps_si512(high), _mm512_castps_si512(low), by));
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void storeBlock(CellLanes& l, std::size_t start, const PushedBlock& p)
{
    _mm512_store_ps(l.ax + start, p.ax);
    _mm512_store_ps(l.ay + start, p.ay);
    _mm512_store_ps(l.bx + 16 + start, p.bx);
    _mm512_store_ps(l.by + 16 + start, p.by);
}

// What every block of one anti-diagonal d compares its lanes with: d
// itself, against twice each lane's number. A rising block's pairs are in
// the lanes i with 2i < d, a falling one's in those with 2(n - 1 - i) > d,
// and the lane handed over from B to A is the one where twice the number
// is d (none for odd d).
struct DiagonalLanes
{
    __m512i d;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline DiagonalLanes diagonalLanes(std::size_t d)
{
    return DiagonalLanes{_mm512_set1_epi32(static_cast<int>(d))};
}

struct DoubledLanes
{
    alignas(64) std::int32_t at[laneSlots];
};
constexpr DoubledLanes doubledLanes = []
{
    DoubledLanes lanes{};
    for (std::size_t i = 0; i < laneSlots; ++i)
        lanes.at[i] = static_cast<std::int32_t>(2 * i);
    return lanes;
}();

// Anti-diagonal d < n of a cell of n bubbles, the block from lane
// `start`: lane i holds pair (i, d - i) up to i = (d - 1) / 2. A keeps its
// lanes; B's stream moves up one, taking in lane 15 of `lowerX`, `lowerY`
// (the block below as it was, or for the first block bubble d where the
// wave found it: takenIn); where d is even, lane d / 2 is bubble d / 2,
// which the stream hands to A. Nothing here branches on the bubbles or the
// block: a mispredicted branch would stall behind the pushes of the
// anti-diagonal before.
[[gnu::target("avx512f"), gnu::always_inline]] inline PushedBlock pushRising(const CellLanes& l, std::size_t start, std::size_t d,
                                                                             const DiagonalLanes& m, __m512 ax, __m512 ay,
                                                                             __m512 oldBx, __m512 oldBy, __m512 lowerX,
                                                                             __m512 lowerY)
{
    const __m512    bx     = alignLanes<15>(oldBx, lowerX);
    const __m512    by     = alignLanes<15>(oldBy, lowerY);
    const __m512i   lane   = _mm512_load_si512(doubledLanes.at + start);
    const __mmask16 handed = _mm512_cmpeq_epi32_mask(lane, m.d);
    const __m512    ar     = radiiFrom(l, start);
    const __m512    br     = radiiDownFrom(l, d - start);
    return pushLanes(ax, ay, ar, _mm512_mul_ps(ar, ar), bx, by, br, _mm512_mul_ps(br, br), _mm512_cmplt_epi32_mask(lane, m.d),
                     handed);
}

// Where bubble d of the cell was when the wave began, in every lane: no
// earlier wave is still writing it, and in this one it is taken in before
// anything moves it. Read from the bubble itself, as a read of one lane of
// a block just stored would wait for the store to land.
struct TakenIn
{
    __m512 x, y;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline TakenIn takenIn(const CellLanes& l, std::size_t d)
{
    const Bubble& b = l.bubbles[l.listed[d]];
    return TakenIn{_mm512_set1_ps(b.position.x), _mm512_set1_ps(b.position.y)};
}

// Anti-diagonal d >= n, the block from lane `start` of a cell of last
// bubble `last`: lane i now holds pair (f + i, n - 1 - i), f = d - (n - 1),
// while n - 1 - i > d / 2. B stays in its lanes and A's stream moves down
// one, taking in lane 0 of `upperX`, `upperY` (the block above as it was);
// in the first block, bubble f - 1, done, leaves it at lane 0 for its
// place in the bubble array: no other cell of the wave lists it.
// Where d is even, bubble d / 2 goes from B to A in lane n - 1 - d / 2.
template <bool first>
[[gnu::target("avx512f"), gnu::always_inline]] inline PushedBlock
pushFalling(CellLanes& l, std::size_t start, std::size_t last, std::size_t d, const DiagonalLanes& m, __m512 oldX, __m512 oldY,
            __m512 upperX, __m512 upperY, __m512 bx, __m512 by)
{
    const std::size_t aFrom = d - last + start; // A's first bubble
    if constexpr (first)
        l.bubbles[l.listed[aFrom - 1]].position = {_mm512_cvtss_f32(oldX), _mm512_cvtss_f32(oldY)};
    const __m512i   lane   = _mm512_load_si512(l.doubledFromLast + start);
    const __mmask16 handed = _mm512_cmpeq_epi32_mask(lane, m.d);
    const __m512    ar     = radiiFrom(l, aFrom);
    const __m512    br     = radiiDownFrom(l, last - start);
    return pushLanes(alignLanes<1>(upperX, oldX), alignLanes<1>(upperY, oldY), ar, _mm512_mul_ps(ar, ar), bx, by, br,
                     _mm512_mul_ps(br, br), _mm512_cmpgt_epi32_mask(lane, m.d), handed);
}

// A listed block, its places read from its cell's lanes and stored back.
template <bool first>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushRisingBlock(const LaneBlock& block, std::size_t d,
                                                                           const DiagonalLanes& m)
{
    CellLanes&        l     = *block.lanes;
    const std::size_t start = block.start;
    TakenIn           lower;
    if constexpr (first)
        lower = takenIn(l, d);
    else
        lower = TakenIn{_mm512_load_ps(l.bx + start), _mm512_load_ps(l.by + start)};
    storeBlock(l, start,
               pushRising(l, start, d, m, _mm512_load_ps(l.ax + start), _mm512_load_ps(l.ay + start),
                          _mm512_load_ps(l.bx + 16 + start), _mm512_load_ps(l.by + 16 + start), lower.x, lower.y));
}

template <bool first>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushFallingBlock(const LaneBlock& block, std::size_t d,
                                                                            const DiagonalLanes& m)
{
    CellLanes&        l     = *block.lanes;
    const std::size_t start = block.start;
    storeBlock(l, start,
               pushFalling<first>(l, start, block.last, d, m, _mm512_load_ps(l.ax + start), _mm512_load_ps(l.ay + start),
                                  _mm512_load_ps(l.ax + start + 16), _mm512_load_ps(l.ay + start + 16),
                                  _mm512_load_ps(l.bx + 16 + start), _mm512_load_ps(l.by + 16 + start)));
}

// The blocks every cell still at work has on anti-diagonal d. A rising
// block's stream reads the block below it and a falling block's the block
// above it as they were on the anti-diagonal before, so the upper rising
// blocks go top down before the first ones, and the upper falling blocks
// bottom up after them. The lists hold while no cell gains, loses or turns
// a block: returns the first anti-diagonal where one does. Cells before
// `listed` are not listed.
std::size_t listBlocks(Scratch& s, std::size_t d, std::size_t listed)
{
    std::size_t risingFirst = 0, risingUpper = 0, fallingFirst = 0, fallingUpper = 0;
    std::size_t next = (d / 32 + 1) * 32; // where d / 2 enters a new block
    while (s.activeCells > 0 && 2 * s.cells[s.activeCells - 1].size - 3 < d)
        --s.activeCells;
    for (std::size_t w = listed; w < s.activeCells; ++w)
    {
        const std::size_t n     = s.cells[w].size;
        CellLanes* const  lanes = &s.lanes[w];
        const auto        last  = static_cast<std::uint32_t>(n - 1);
        if (d < n)
        {
            for (std::size_t v = d / 32; v > 0; --v)
                s.risingUpper[risingUpper++] = LaneBlock{lanes, static_cast<std::uint32_t>(16 * v), last};
            s.risingFirst[risingFirst++] = LaneBlock{lanes, 0, last};
            next                         = std::min(next, n);
        }
        else
        {
            // The highest lane at work is n - 1 - d / 2; its block changes
            // when that drops below a multiple of 16, and the cell is done
            // at 2n - 2.
            const std::size_t highest      = n - 1 - d / 2;
            s.fallingFirst[fallingFirst++] = LaneBlock{lanes, 0, last};
            for (std::size_t v = 1; v <= highest / 16; ++v)
                s.fallingUpper[fallingUpper++] = LaneBlock{lanes, static_cast<std::uint32_t>(16 * v), last};
            next = std::min(next, 2 * (n - 1 - (highest / 16) * 16 + 1));
            next = std::min(next, 2 * n - 2);
        }
    }
    s.risingFirstCount  = risingFirst;
    s.risingUpperCount  = risingUpper;
    s.fallingFirstCount = fallingFirst;
    s.fallingUpperCount = fallingUpper;
    return next;
}

// The blocks a cell needs at most, rising (lane (n - 2) / 2 at
// anti-diagonal n - 1) or falling (lane n - 1 - n / 2 at n).
constexpr std::size_t blocksOfCell(std::size_t n)
{
    return std::max((n - 1) / 32, (n - 1 - n / 2) / 16) + 1;
}

// A wave's longest cell, its places kept in registers from one
// anti-diagonal to the next. In a small loop on a Zen 5, blocks whose
// places went through memory at addresses read from a list took 16.3 ns an
// anti-diagonal as a chain and 4.6 to 4.9 ns each side by side, against
// 12.6 and 3.4 in registers. The other cells of the wave stay in lanes, so
// that their blocks go on beside this one's: registers hold no more than
// one long cell.
template <std::size_t B>
struct HeldCell
{
    __m512 ax[B], ay[B], bx[B], by[B];
};

template <std::size_t v, std::size_t B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void keep(HeldCell<B>& h, const PushedBlock& p)
{
    h.ax[v] = p.ax;
    h.ay[v] = p.ay;
    h.bx[v] = p.bx;
    h.by[v] = p.by;
}

// Block v of a held cell on a rising anti-diagonal, if that reaches it; the
// blocks go top down, as in the lists.
template <std::size_t v, std::size_t B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushHeldRising(HeldCell<B>& h, const CellLanes& l, std::size_t d,
                                                                          const DiagonalLanes& m)
{
    if (v > d / 32)
        return;
    __m512 lowerX, lowerY;
    if constexpr (v == 0)
    {
        const TakenIn in = takenIn(l, d);
        lowerX           = in.x;
        lowerY           = in.y;
    }
    else
    {
        lowerX = h.bx[v - 1];
        lowerY = h.by[v - 1];
    }
    keep<v>(h, pushRising(l, 16 * v, d, m, h.ax[v], h.ay[v], h.bx[v], h.by[v], lowerX, lowerY));
}

// Block v of a held cell of last bubble `last` on a falling anti-diagonal,
// if its lanes are still at work; the blocks go bottom up. The top block's
// stream takes in lanes past the run.
template <std::size_t v, std::size_t B>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushHeldFalling(HeldCell<B>& h, CellLanes& l, std::size_t last,
                                                                           std::size_t d, const DiagonalLanes& m)
{
    if (v > (last - d / 2) / 16)
        return;
    __m512 upperX = h.ax[v], upperY = h.ay[v];
    if constexpr (v + 1 < B)
    {
        upperX = h.ax[v + 1];
        upperY = h.ay[v + 1];
    }
    keep<v>(h, pushFalling<v == 0>(l, 16 * v, last, d, m, h.ax[v], h.ay[v], upperX, upperY, h.bx[v], h.by[v]));
}

template <std::size_t B, std::size_t... v>
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushHeld(HeldCell<B>& h, CellLanes& l, std::size_t n, std::size_t d,
                                                                    const DiagonalLanes& m, std::index_sequence<v...>)
{
    if (d < n)
        (pushHeldRising<B - 1 - v>(h, l, d, m), ...);
    else
        (pushHeldFalling<v>(h, l, n - 1, d, m), ...);
}

// A wave's first anti-diagonals, while every cell's pairs fit in lanes 0
// to 7 of its first block (d up to openingEnd): two cells share one block,
// the first's lanes 0 to 7 in lanes 0 to 7, the second's in 8 to 15, so
// that their pushes take one block's divisions instead of two. B's stream
// moves up one lane in each half, taking in each cell's bubble d at the
// half's lane 0. Each pair of cells is held in registers, and given back
// to its cells' lanes at the end. At 50,000 bubbles the pass took 1,722 to
// 1,786 us against 1,791 to 1,820 without (four runs of each, alternated,
// on a Zen 5), and in the game the main thread's frame took 0.97 of its
// time without (12 stretches of 1,000 frames, 0.96 to 0.99). Pairing the
// held cell too with one left over (in the waves of six cells) took the
// pass from 1,729 to 1,744 us to 1,688 to 1,720.
constexpr std::size_t openingEnd = 15;

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 halves(__m512 low, __m512 high)
{
    return _mm512_mask_blend_ps(0xFF00, low, high);
}

// Lanes 0 to 7 of a cell's first block, from lanes 8 to 15 of a pair.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 upperHalf(__m512 pair)
{
    return alignLanes<8>(pair, pair);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void pushOpeningPair(PushedBlock& p, const CellLanes& low,
                                                                           const CellLanes& high, const __m512& ar, std::size_t d)
{
    // Lane 0 of each half takes in the half's bubble d, lanes 1 to 7 the
    // lane below.
    const __m512i streamed = _mm512_set_epi32(14, 13, 12, 11, 10, 9, 8, 24, 6, 5, 4, 3, 2, 1, 0, 16);
    const TakenIn lowIn    = takenIn(low, d);
    const TakenIn highIn   = takenIn(high, d);
    const __m512  bx       = _mm512_maskz_permutex2var_ps(0xFFFF, p.bx, streamed, halves(lowIn.x, highIn.x));
    const __m512  by       = _mm512_maskz_permutex2var_ps(0xFFFF, p.by, streamed, halves(lowIn.y, highIn.y));
    // B's radii down from bubble d in each half.
    const __m512i down = _mm512_set_epi32(24, 25, 26, 27, 28, 29, 30, 31, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512  br =
        _mm512_maskz_permutex2var_ps(0xFFFF, _mm512_loadu_ps(low.radius + 1 + d), down, _mm512_loadu_ps(high.radius + 1 + d));
    const __m512i lanes =
        _mm512_set_epi32(14, 12, 10, 8, 6, 4, 2, 0, 14, 12, 10, 8, 6, 4, 2, 0); // twice each lane's number in its half
    const __m512i diagonal = _mm512_set1_epi32(static_cast<int>(d));
    p                      = pushLanes(p.ax, p.ay, ar, _mm512_mul_ps(ar, ar), bx, by, br, _mm512_mul_ps(br, br),
                                       _mm512_cmplt_epi32_mask(lanes, diagonal), _mm512_cmpeq_epi32_mask(lanes, diagonal));
}

// A half of a pair back into lanes 0 to 7 of its cell's first block.
[[gnu::target("avx512f"), gnu::always_inline]] inline void giveHalfBack(CellLanes& l, const PushedBlock& half)
{
    _mm512_mask_store_ps(l.ax, 0x00FF, half.ax);
    _mm512_mask_store_ps(l.ay, 0x00FF, half.ay);
    _mm512_mask_store_ps(l.bx + 16, 0x00FF, half.bx);
    _mm512_mask_store_ps(l.by + 16, 0x00FF, half.by);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline PushedBlock upperHalf(const PushedBlock& p)
{
    return PushedBlock{upperHalf(p.ax), upperHalf(p.ay), upperHalf(p.bx), upperHalf(p.by)};
}

// The blocks of the lists on anti-diagonal d.
[[gnu::target("avx512f"), gnu::always_inline]] inline void pushListed(Scratch& s, std::size_t d, const DiagonalLanes& m)
{
    for (std::size_t b = 0; b < s.risingUpperCount; ++b)
        pushRisingBlock<false>(s.risingUpper[b], d, m);
    for (std::size_t b = 0; b < s.risingFirstCount; ++b)
        pushRisingBlock<true>(s.risingFirst[b], d, m);
    for (std::size_t b = 0; b < s.fallingFirstCount; ++b)
        pushFallingBlock<true>(s.fallingFirst[b], d, m);
    for (std::size_t b = 0; b < s.fallingUpperCount; ++b)
        pushFallingBlock<false>(s.fallingUpper[b], d, m);
}

// Anti-diagonals 1 to openingEnd of a wave whose cells 1 and 2, 3 and 4,
// up to `pairs` pairs, share blocks (their runs longer than openingEnd, so
// that they still rise there), and with `heldPaired` the first cell, held,
// and the one after the pairs too; the others come from the lists. A held
// cell has only its first block there: it comes in as `held` and goes
// back as the result. Kept out of workLanes, which it slowed where
// inlined: with it inlined and taking the held cell's blocks by reference,
// the pass at 10,000 bubbles took 329 to 331 us against 238 to 245 before
// it (one core of a Zen 5), and 236 like this.
template <std::size_t pairs, bool heldPaired>
[[gnu::target("avx512f"), gnu::noinline]] PushedBlock openWave(Scratch& s, PushedBlock held)
{
    constexpr std::size_t count = pairs + (heldPaired ? 1 : 0);
    // Pair k's cells: the held one last.
    const auto low  = [](std::size_t k) { return k < pairs ? 1 + 2 * k : 0; };
    const auto high = [](std::size_t k) { return k < pairs ? 2 + 2 * k : 1 + 2 * pairs; };

    PushedBlock       p[count];
    alignas(64) float ar[count][16]; // A's radii: bubbles 0 to 7 of each half
    for (std::size_t k = 0; k < count; ++k)
    {
        const CellLanes& l = s.lanes[low(k)];
        const CellLanes& u = s.lanes[high(k)];
        p[k].ax            = halves(_mm512_set1_ps(l.ax[0]), _mm512_set1_ps(u.ax[0]));
        p[k].ay            = halves(_mm512_set1_ps(l.ay[0]), _mm512_set1_ps(u.ay[0]));
        p[k].bx = p[k].by = _mm512_setzero_ps();
        _mm512_store_ps(ar[k], halves(_mm512_loadu_ps(l.radius + 16), _mm512_loadu_ps(u.radius + 8)));
    }
    CellLanes&        first  = s.lanes[0];
    const std::size_t n      = s.cells[0].size;
    std::size_t       relist = 1;
    for (std::size_t d = 1; d <= openingEnd; ++d)
    {
        if (d == relist)
            relist = listBlocks(s, d, 1 + 2 * pairs + (heldPaired ? 1 : 0));
        const DiagonalLanes m = diagonalLanes(d);
        if constexpr (!heldPaired)
        {
            HeldCell<1> h{};
            keep<0>(h, held);
            pushHeld(h, first, n, d, m, std::make_index_sequence<1>{});
            held = PushedBlock{h.ax[0], h.ay[0], h.bx[0], h.by[0]};
        }
        for (std::size_t k = 0; k < count; ++k)
            pushOpeningPair(p[k], s.lanes[low(k)], s.lanes[high(k)], _mm512_load_ps(ar[k]), d);
        pushListed(s, d, m);
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        if (k < pairs)
            giveHalfBack(s.lanes[low(k)], p[k]);
        else
            held = p[k];
        giveHalfBack(s.lanes[high(k)], upperHalf(p[k]));
    }
    return held;
}

// Works through a wave's collected cells, the first of them held in
// registers when held is its number of blocks, none when held is 0.
template <std::size_t held>
[[gnu::target("avx512f")]] void workLanes(Scratch& s)
{
    HeldCell<held == 0 ? 1 : held> h{};
    CellLanes&                     first = s.lanes[0];
    h.ax[0]                              = _mm512_load_ps(first.ax);
    h.ay[0]                              = _mm512_load_ps(first.ay);

    const std::size_t n            = s.cells[0].size;
    const std::size_t lastDiagonal = 2 * n - 3;
    std::size_t       from         = 1;
    if constexpr (held != 0)
    {
        // Longest first: cells 1 and 2, 3 and 4, 5 and 6 pair up while both
        // are long enough, and a cell left over pairs with the held one.
        std::size_t pairs = 0;
        while (pairs < 3 && 2 + 2 * pairs < s.cellCount && s.cells[2 + 2 * pairs].size > openingEnd)
            ++pairs;
        const bool        heldPaired = 1 + 2 * pairs < s.cellCount && s.cells[1 + 2 * pairs].size > openingEnd;
        const PushedBlock held0{h.ax[0], h.ay[0], h.bx[0], h.by[0]};
        PushedBlock       opened = held0;
        switch (pairs * 2 + (heldPaired ? 1 : 0))
        {
            case 1: opened = openWave<0, true>(s, held0); break;
            case 2: opened = openWave<1, false>(s, held0); break;
            case 3: opened = openWave<1, true>(s, held0); break;
            case 4: opened = openWave<2, false>(s, held0); break;
            case 5: opened = openWave<2, true>(s, held0); break;
            case 6: opened = openWave<3, false>(s, held0); break;
            case 7: opened = openWave<3, true>(s, held0); break;
            default: break;
        }
        keep<0>(h, opened);
        if (pairs != 0 || heldPaired)
            from = openingEnd + 1;
    }
    std::size_t relist = from;
    for (std::size_t d = from; d <= lastDiagonal; ++d)
    {
        if (d == relist)
            relist = listBlocks(s, d, held == 0 ? 0 : 1);
        const DiagonalLanes m = diagonalLanes(d);
        if constexpr (held != 0)
            pushHeld(h, first, n, d, m, std::make_index_sequence<held>{});
        pushListed(s, d, m);
    }
    if constexpr (held != 0)
    {
        _mm512_store_ps(first.ax, h.ax[0]);
        _mm512_store_ps(first.ay, h.ay[0]);
        _mm512_store_ps(first.bx + 16, h.bx[0]);
        _mm512_store_ps(first.by + 16, h.by[0]);
    }
}

[[gnu::target("avx512f")]] void flushWave(GameState& state, Scratch& s, SixteenWide, SiftBound)
{
    sortCellsLongestFirst(s);
    for (std::size_t w = 0; w < s.cellCount; ++w)
        copyCellToLanes(state, s.cells[w], s.lanes[w]);
    // Five or six blocks' places would not fit in registers beside the
    // pushes' own: such a cell stays in lanes with the others.
    switch (blocksOfCell(s.cells[0].size))
    {
        case 1: workLanes<1>(s); break;
        case 2: workLanes<2>(s); break;
        case 3: workLanes<3>(s); break;
        case 4: workLanes<4>(s); break;
        default: workLanes<0>(s); break;
    }

    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        const Cell&       cell = s.cells[w];
        const CellLanes&  l    = s.lanes[w];
        const std::size_t n    = cell.size;
        // Bubbles up to n - 3 went back as they left A's stream; n - 2 is
        // the last in it, n - 1 the last in B's lanes.
        state.bubbles[state.gridCellBubbles[cell.begin + n - 2]].position = {l.ax[0], l.ay[0]};
        state.bubbles[state.gridCellBubbles[cell.begin + n - 1]].position = {l.bx[16], l.by[16]};
    }
    s.cellCount = 0;
}

template <typename Sift>
void separateInWaves(GameState& state, Sift sift)
{
    Scratch& s = state.collisionScratch;
    resetPadding(s);
    s.cellCount = 0;
    // Working out the bound reads every bubble.
    const SiftBound bound = Sift::sifts ? siftBoundFor(fieldExtent(state.bubbles)) : SiftBound{};

    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    const u64 step    = waveStep(state);
    const u64 waves   = step * (columns - 1) + rows;
    for (u64 wave = 0; wave < waves; ++wave)
    {
        // Cells (c, wave - step * c) with the row inside the grid.
        const u64 firstColumn = wave >= rows ? (wave - rows) / step + 1 : 0;
        for (u64 c = firstColumn; c < columns && c * step <= wave; ++c)
        {
            const u64 r = wave - c * step;
            if (r >= rows)
                continue;
            const u64 k     = r * columns + c;
            const u64 begin = state.gridCellStart[k];
            const u64 end   = state.gridCellStart[k + 1];
            if (end - begin < 2)
                continue;
            // Short runs have few pairs and fewer collisions: the plain walk
            // is quicker than setting them up. Runs too long for the scratch
            // take it too.
            if (end - begin < minRun || end - begin > maxRun)
            {
                separateCellInPlace(state, begin, end);
                continue;
            }
            s.cells[s.cellCount] =
                Cell{begin, end, static_cast<std::size_t>(end - begin), guardSlots + s.cellCount * slotsPerCell};
            if (++s.cellCount == maxCells)
                flushWave(state, s, sift, bound);
        }
        // The cells of a wave share no bubble, so this one may go last.
        if (s.cellCount == 1 && s.cells[0].size < minRunAlone)
        {
            separateCellInPlace(state, s.cells[0].begin, s.cells[0].end);
            s.cellCount = 0;
        }
        else if (s.cellCount != 0)
            flushWave(state, s, sift, bound);
    }
}

// Everything the wave code calls is inlined into these two, the eight-wide
// sifting too, as the second is itself built for AVX2: calling the sifting
// through a pointer on every anti-diagonal cost 2 to 5 % of the pass.
[[gnu::flatten]] void separateFourWide(GameState& state)
{
    separateInWaves(state, FourWide{});
}

[[gnu::target("avx2"), gnu::flatten]] void separateEightWide(GameState& state)
{
    separateInWaves(state, EightWide{});
}

[[gnu::target("avx512f"), gnu::flatten]] void separateSixteenWide(GameState& state)
{
    separateInWaves(state, SixteenWide{});
}

bool hasSixteenWide()
{
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
}

bool hasEightWide()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
} // namespace
} // namespace collision
#endif

void separateBubbles(GameState& state, CollisionSifting sifting)
{
    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    if (state.gridCellStart.size() != columns * rows + 1)
        return; // no grid built yet

#if defined(__SSE2__)
    const bool sixteenWide =
        (sifting == CollisionSifting::widest || sifting == CollisionSifting::sixteenWide) && collision::hasSixteenWide();
    const bool eightWide = sifting != CollisionSifting::fourWide && collision::hasEightWide();
    // A sparse field has no run long enough to be worth the waves.
    for (u64 k = 0; k < columns * rows; ++k)
        if (state.gridCellStart[k + 1] - state.gridCellStart[k] >= collision::minRunAlone)
        {
            if (sixteenWide)
                collision::separateSixteenWide(state);
            else if (eightWide)
                collision::separateEightWide(state);
            else
                collision::separateFourWide(state);
            return;
        }
#else
    (void)sifting;
#endif
    walkColumnByColumn(state);
}

void separateColumnByColumn(GameState& state)
{
    if (state.gridCellStart.size() == state.gridColumns * state.gridRows + 1)
        walkColumnByColumn(state);
}

void pushBubblesApart(Bubble& a, Bubble& b)
{
    pushPairApart(a.position.x, a.position.y, a.radius, a.radius * a.radius, b.position.x, b.position.y, b.radius,
                  b.radius * b.radius);
}
} // namespace wf
