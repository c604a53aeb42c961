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
// positions of that moment. Three facts let the work be reordered and most
// of it skipped without changing a single bit of the result:
//
// - Pair steps that touch different bubbles commute, so any order that
//   keeps every two steps sharing a bubble in their original order gives
//   the same positions. Within one cell, pair (i, j)'s earlier neighbours
//   all have a smaller i + j, and two pairs with the same i + j share no
//   bubble: a cell's pairs can be pushed anti-diagonal by anti-diagonal,
//   several independent pairs at a time.
// - When no listed bubble spans more than two cells per axis, cells that
//   share a bubble are next to each other, and the waves c * 2 + r keep
//   every such pair of cells in column order while no two cells of one
//   wave share a bubble. A wave's cells are worked through together.
// - Most pairs are far apart, and the square roots and divisions are what
//   cost. So every pair of a cell is sifted once, against where the pass
//   found its bubbles, with travelBudget to spare: a pair sifted out is at
//   least the root of its squared radii plus travelBudget apart. Only the
//   pairs kept are pushed, with the rule's own test and arithmetic, and
//   each push adds to both bubbles' travel a bound of how far it moved
//   them. If no bubble of the cell travelled more than half the budget,
//   then at its turn every pair sifted out was still at least the root of
//   its squared radii apart, so the rule's test left it alone: take the
//   pairs in the rule's order, and each step before the first pair that
//   the rule would have pushed but the sifting dropped is one the kept
//   pairs make too, so there is no such first pair. Then the kept pairs
//   alone give the rule's result, and they are written back. Otherwise
//   the cell's copies are dropped and the cell is walked as the rule
//   walks it, on the bubbles themselves: nothing of the cell was written
//   yet, and no other cell of the wave shares a bubble with it.
namespace collision
{
namespace
{
constexpr std::size_t minRun = 16;

// How far, in px, the bubbles of a cell may stray in one pass from where
// it found them with the cell's sifting still holding: half of it each.
// Any values are safe; larger ones keep more pairs, smaller ones redo more
// cells. A cell that strays too far is redone with the second budget, and
// if that fails too, walked as the rule walks it.
constexpr float firstBudget  = 8.f;
constexpr float retryBudget  = 16.f;
constexpr float typicalReach = 26.f;    // px, tunes the sifting bound; any value is safe
constexpr float farAway      = 1.0e18f; // squares stay finite
// A cell with a coordinate beyond this (or NaN) takes the plain walk: no
// square of a distance in the sifting overflows.
constexpr float largestCoordinate = 1.0e15f;

// Wave step 2 is safe when every listing spans at most two columns and two
// rows; otherwise one cell per wave, which is column order itself.
u64 waveStep(const GameState& state)
{
    const bool listingsFit = state.gridBubbleListings.size() == state.bubbles.size();
    return listingsFit && !state.gridListsWideBubble ? 2 : state.gridRows;
}

// Two slots far apart with no radius: a pair that never collides, to fill
// the last block of four of an anti-diagonal.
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

// Copies cell w into its slots, none strayed yet. Returns whether every
// coordinate is within largestCoordinate.
bool copyCell(const GameState& state, Scratch& s, std::size_t w)
{
    const Cell& cell    = s.cells[w];
    float       largest = 0.f;
    for (std::size_t t = 0; t < cell.size; ++t)
    {
        const Bubble&     b    = state.bubbles[state.gridCellBubbles[cell.begin + t]];
        const std::size_t slot = cell.base + t;
        const float       r2   = b.radius * b.radius;
        s.x[slot]              = b.position.x;
        s.y[slot]              = b.position.y;
        s.radius2[slot]        = r2;
        s.start[2 * slot]      = b.position.x;
        s.start[2 * slot + 1]  = b.position.y;
        s.place[2 * slot]      = b.position.x;
        s.place[2 * slot + 1]  = b.position.y;
        s.size[2 * slot]       = b.radius;
        s.size[2 * slot + 1]   = r2;
        s.strayed[slot]        = 0.f;
        // NaN fails this and stays failed.
        largest = std::fabs(b.position.x) <= largest ? largest : std::fabs(b.position.x);
        largest = std::fabs(b.position.y) <= largest ? largest : std::fabs(b.position.y);
    }
    return largest <= largestCoordinate;
}

// A pair is kept when its squared distance is below the sum of its squared
// radii times `scale`, plus `extra`.
struct SiftBound
{
    float scale;
    float extra;
};

// A pair sifted out is `budget` farther apart than the root of its
// squared radii s: (sqrt(s) + budget)^2 <= s * (1 + budget / R) + budget
// * R + budget^2 for every R > 0. The factor 1.001 covers the rounding of
// the sifting, of the rule's test, of how far the bubbles strayed and of
// this bound itself (all of a few parts in ten million); the squares stay
// far from overflow as the coordinates stay within largestCoordinate, and
// a pair whose bound overflows is kept.
constexpr SiftBound siftBoundFor(float budget)
{
    return SiftBound{(1.f + budget / typicalReach) * 1.001f, (budget * typicalReach + budget * budget) * 1.001f};
}

struct Budget
{
    SiftBound bound;
    float     half; // how far each bubble may stray
};

constexpr Budget budgetOf(float budget)
{
    return Budget{siftBoundFor(budget), 0.5f * budget};
}

// Where the sifting found a pair (slot a | slot b << 16) worth pushing.
constexpr std::uint32_t pairOf(std::size_t a, std::size_t b)
{
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b << 16);
}

// The pairs of one cell that may collide, row by row: pair (i, j) for
// every j > i, four at a time, kept in `out` in that order. Returns how
// many were kept.
std::size_t siftRowFourWide(const Scratch& s, const Cell& cell, std::size_t i, SiftBound bound, std::uint32_t* out)
{
    const __m128      scale = _mm_set1_ps(bound.scale);
    const __m128      extra = _mm_set1_ps(bound.extra);
    const std::size_t n     = cell.size;
    const std::size_t base  = cell.base;
    std::size_t       count = 0;
    {
        const __m128 ax = _mm_set1_ps(s.x[base + i]);
        const __m128 ay = _mm_set1_ps(s.y[base + i]);
        const __m128 a2 = _mm_set1_ps(s.radius2[base + i]);
        for (std::size_t j = i + 1; j < n; j += 4)
        {
            const __m128      dx    = _mm_sub_ps(_mm_loadu_ps(s.x + base + j), ax);
            const __m128      dy    = _mm_sub_ps(_mm_loadu_ps(s.y + base + j), ay);
            const __m128      d2    = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128      limit = _mm_add_ps(_mm_mul_ps(_mm_add_ps(a2, _mm_loadu_ps(s.radius2 + base + j)), scale), extra);
            const std::size_t left  = n - j;
            const unsigned    valid = left >= 4 ? 15u : (1u << left) - 1u;
            // Not-less-than is true for NaN: such a pair is kept, and the
            // rule's own test decides it.
            const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, limit))) & valid;

            constexpr std::uint32_t laneStep = 1u << 16; // one slot on for B
            const std::uint32_t     pair     = pairOf(base + i, base + j);
            out[count]                       = pair;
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

// The same sifting eight pairs at a time, where the processor has AVX2;
// the pairs kept are packed through a table of permutations.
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

[[gnu::target("avx2")]] std::size_t siftRowEightWide(const Scratch& s, const Cell& cell, std::size_t i, SiftBound bound,
                                                     std::uint32_t* out)
{
    const __m256i     laneStep = _mm256_setr_epi32(0, 1 << 16, 2 << 16, 3 << 16, 4 << 16, 5 << 16, 6 << 16, 7 << 16);
    const __m256      scale    = _mm256_set1_ps(bound.scale);
    const __m256      extra    = _mm256_set1_ps(bound.extra);
    const std::size_t n        = cell.size;
    const std::size_t base     = cell.base;
    std::size_t       count    = 0;
    {
        const __m256 ax = _mm256_set1_ps(s.x[base + i]);
        const __m256 ay = _mm256_set1_ps(s.y[base + i]);
        const __m256 a2 = _mm256_set1_ps(s.radius2[base + i]);
        for (std::size_t j = i + 1; j < n; j += 8)
        {
            const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(s.x + base + j), ax);
            const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(s.y + base + j), ay);
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256 limit =
                _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(a2, _mm256_loadu_ps(s.radius2 + base + j)), scale), extra);
            const std::size_t left  = n - j;
            const unsigned    valid = left >= 8 ? 255u : (1u << left) - 1u;
            const unsigned    mask  = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d2, limit, _CMP_NGE_UQ))) & valid;

            const __m256i pairs = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pairOf(base + i, base + j))), laneStep);
            const __m256i order = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(packTable.order[mask])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(pairs, order));
            count += packTable.count[mask];
        }
    }
    return count;
}

// How many pairs (i, d - i) with i < d - i a run of n has.
[[gnu::always_inline]] inline std::size_t diagonalLength(std::size_t n, std::size_t d)
{
    if (d == 0 || d + 3 > 2 * n)
        return 0;
    return (d - 1) / 2 + 1 - (d >= n ? d - (n - 1) : 0);
}

// Room for every pair of the collected cells on each anti-diagonal, each
// rounded up to a block of four.
void layOutBuckets(Scratch& s)
{
    const std::size_t diagonals = 2 * s.longest - 2;
    std::uint32_t     next      = 0;
    for (std::size_t d = 0; d < diagonals; ++d)
    {
        std::size_t room = 0;
        for (std::size_t w = 0; w < s.cellCount; ++w)
            room += diagonalLength(s.cells[w].size, d);
        s.bucketStart[d] = s.bucketEnd[d] = next;
        next += static_cast<std::uint32_t>((room + 3) & ~std::size_t{3});
    }
    s.bucketStart[diagonals] = next;
}

// Each pair sifted from the cell at `base` into the bucket of its
// anti-diagonal.
void bucketPairs(Scratch& s, const std::uint32_t* pairs, std::size_t count, std::size_t base)
{
    const std::uint32_t twiceBase = static_cast<std::uint32_t>(2 * base);
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::uint32_t pair    = pairs[k];
        const std::uint32_t d       = (pair & 0xFFFFu) + (pair >> 16) - twiceBase;
        s.buckets[s.bucketEnd[d]++] = pair;
    }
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

// How far four slots at (x, y) are from where they started, |dx| + |dy|,
// kept in `strayed` where it is the farthest yet. NaN is kept: the lane
// max gives its second operand when either is NaN, and a NaN place stays
// NaN through every later push.
[[gnu::always_inline]] inline void noteStrayed(Scratch& s, const std::size_t* slots, __m128 x, __m128 y)
{
    __m128 x0, y0;
    loadFourPairs(s.start, slots, x0, y0);
    const __m128      sign = _mm_set1_ps(-0.f);
    const __m128      away = _mm_add_ps(_mm_andnot_ps(sign, _mm_sub_ps(x, x0)), _mm_andnot_ps(sign, _mm_sub_ps(y, y0)));
    const __m128      so   = _mm_setr_ps(s.strayed[slots[0]], s.strayed[slots[1]], s.strayed[slots[2]], s.strayed[slots[3]]);
    alignas(16) float lane[4];
    _mm_store_ps(lane, _mm_max_ps(so, away));
    for (int k = 0; k < 4; ++k)
        s.strayed[slots[k]] = lane[k];
}

[[gnu::always_inline]] inline __m128 select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// Four pairs that share no bubble, each exactly as pushPairApart does it,
// noting how far their bubbles have strayed.
void pushFourPairs(Scratch& s, const std::uint32_t* pairs)
{
    const std::size_t a[4] = {pairs[0] & 0xFFFFu, pairs[1] & 0xFFFFu, pairs[2] & 0xFFFFu, pairs[3] & 0xFFFFu};
    const std::size_t b[4] = {pairs[0] >> 16, pairs[1] >> 16, pairs[2] >> 16, pairs[3] >> 16};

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
    const __m128 nax     = select(hit, _mm_sub_ps(ax, _mm_mul_ps(pushX, aShare)), ax);
    const __m128 nay     = select(hit, _mm_sub_ps(ay, _mm_mul_ps(pushY, aShare)), ay);
    const __m128 nbx     = select(hit, _mm_add_ps(bx, _mm_mul_ps(pushX, bShare)), bx);
    const __m128 nby     = select(hit, _mm_add_ps(by, _mm_mul_ps(pushY, bShare)), by);
    storeFourPlaces(s.place, a, nax, nay);
    storeFourPlaces(s.place, b, nbx, nby);
    noteStrayed(s, a, nax, nay);
    noteStrayed(s, b, nbx, nby);
}

// Whether no slot of the cell strayed farther than `half`; NaN fails.
bool strayedWithin(const Scratch& s, const Cell& cell, float half)
{
    bool ok = true;
    for (std::size_t t = 0; t < cell.size; ++t)
        ok &= s.strayed[cell.base + t] <= half;
    return ok;
}

// The two ways of sifting as types, so that the wave code below is built
// once for each with its sifting inlined (see separateFourWide).
struct FourWide
{
    std::size_t operator()(const Scratch& s, const Cell& cell, std::size_t i, SiftBound bound, std::uint32_t* out) const
    {
        return siftRowFourWide(s, cell, i, bound, out);
    }
};

struct EightWide
{
    [[gnu::target("avx2")]] std::size_t operator()(const Scratch& s, const Cell& cell, std::size_t i, SiftBound bound,
                                                   std::uint32_t* out) const
    {
        return siftRowEightWide(s, cell, i, bound, out);
    }
};

// Works through the collected cells with `budget` and writes back those
// that stayed within it. Returns how many did not, moved to the front of
// the list.
template <typename Sift>
std::size_t workThrough(GameState& state, Scratch& s, Sift sift, const Budget& budget)
{
    layOutBuckets(s);
    // Rows past a cell's run, or all of a cell that takes the plain walk,
    // are not sifted.
    std::size_t rows[maxCells];
    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        const Cell& cell = s.cells[w];
        rows[w]          = cell.size - 1;
        if (!copyCell(state, s, w))
        {
            s.strayed[cell.base] = HUGE_VALF;
            rows[w]              = 0;
        }
    }

    // Once row r of every cell is sifted, anti-diagonals 2r + 1 and 2r + 2
    // have all their pairs: they are pushed, each filled up to a block of
    // four, while the next row is sifted.
    const std::size_t diagonals = 2 * s.longest - 2;
    for (std::size_t r = 0; r + 1 < s.longest; ++r)
    {
        for (std::size_t w = 0; w < s.cellCount; ++w)
            if (r < rows[w])
                bucketPairs(s, s.sifted, sift(s, s.cells[w], r, budget.bound, s.sifted), s.cells[w].base);
        for (std::size_t d = 2 * r + 1; d <= 2 * r + 2 && d < diagonals; ++d)
        {
            const std::uint32_t end = s.bucketEnd[d];
            for (std::uint32_t e = end; e % 4u != 0; ++e)
                s.buckets[e] = paddingPair;
            for (std::uint32_t q = s.bucketStart[d]; q < end; q += 4)
                pushFourPairs(s, s.buckets + q);
        }
    }

    std::size_t failed = 0;
    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        const Cell& cell = s.cells[w];
        if (!strayedWithin(s, cell, budget.half))
        {
            s.cells[failed++] = cell;
            continue;
        }
        const float* place = s.place + 2 * cell.base;
        for (std::size_t t = 0; t < cell.size; ++t)
            state.bubbles[state.gridCellBubbles[cell.begin + t]].position = {place[2 * t], place[2 * t + 1]};
    }
    return failed;
}

// Works through the collected cells of one wave and empties the list. The
// cells that strayed too far have had none of their bubbles written, so
// they start again, the second time with a wider budget.
template <typename Sift>
void flushWave(GameState& state, Scratch& s, Sift sift)
{
    constexpr Budget first = budgetOf(firstBudget), retry = budgetOf(retryBudget);
    s.cellCount = workThrough(state, s, sift, first);
    if (s.cellCount != 0)
    {
        for (std::size_t w = 0; w < s.cellCount; ++w)
            s.cells[w].base = w * slotsPerCell;
        s.longest = 0;
        for (std::size_t w = 0; w < s.cellCount; ++w)
            s.longest = std::max(s.longest, s.cells[w].size);
        const std::size_t failed = workThrough(state, s, sift, retry);
        for (std::size_t w = 0; w < failed; ++w)
            separateCellInPlace(state, s.cells[w].begin, s.cells[w].end);
    }
    s.cellCount = 0;
    s.pairCount = 0;
    s.longest   = 0;
}

template <typename Sift>
void separateInWaves(GameState& state, Sift sift)
{
    Scratch& s = state.collisionScratch;
    resetPadding(s);
    s.cellCount = 0;
    s.pairCount = 0;
    s.longest   = 0;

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
            const std::size_t n = static_cast<std::size_t>(end - begin);
            if (n < minRun || n > maxRun)
            {
                separateCellInPlace(state, begin, end);
                continue;
            }
            // The buckets hold every pair of the cells, and up to three of
            // padding per anti-diagonal.
            const std::size_t pairs   = n * (n - 1) / 2;
            const std::size_t longest = std::max(s.longest, n);
            if (s.cellCount != 0 && s.pairCount + pairs + 3 * (2 * longest - 2) > bucketCapacity)
                flushWave(state, s, sift);
            s.cells[s.cellCount] = Cell{begin, end, n, s.cellCount * slotsPerCell};
            s.pairCount += pairs;
            s.longest = std::max(s.longest, n);
            if (++s.cellCount == maxCells)
                flushWave(state, s, sift);
        }
        if (s.cellCount != 0)
            flushWave(state, s, sift);
    }
}

// Everything the wave code calls is inlined into these two, the eight-wide
// sifting too, as the second is itself built for AVX2.
[[gnu::flatten]] void separateFourWide(GameState& state)
{
    separateInWaves(state, FourWide{});
}

[[gnu::target("avx2"), gnu::flatten]] void separateEightWide(GameState& state)
{
    separateInWaves(state, EightWide{});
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
    const bool eightWide = sifting != CollisionSifting::fourWide && collision::hasEightWide();
    // A sparse field has no run long enough to be worth the waves.
    for (u64 k = 0; k < columns * rows; ++k)
        if (state.gridCellStart[k + 1] - state.gridCellStart[k] >= collision::minRun)
        {
            if (eightWide)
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
