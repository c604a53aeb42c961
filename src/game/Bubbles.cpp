#include "game/Bubbles.hpp"

#include "game/GameState.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace wf
{
namespace
{
constexpr float cellScale = 0.015625f; // 1 / 64 px

// Truncated cell coordinate of a world coordinate, kept within
// [-1, limit] before the conversion so that no float leaves the integer
// range (and NaN lands on -1, outside every grid). The conversion itself
// truncates toward zero.
std::int64_t cellCoordinate(float worldCoordinate, u64 limit)
{
    float cell = worldCoordinate * cellScale;
    if (!(cell >= -1.f))
        cell = -1.f;
    if (cell > static_cast<float>(limit))
        cell = static_cast<float>(limit);
    return static_cast<std::int64_t>(cell);
}

[[gnu::always_inline]] inline CellRange cellRangeOf(const Bubble& bubble, u64 gridColumns, u64 gridRows)
{
    const std::int64_t firstColumn = std::max<std::int64_t>(0, cellCoordinate(bubble.position.x - bubble.radius, gridColumns));
    const std::int64_t lastColumn  = std::min<std::int64_t>(static_cast<std::int64_t>(gridColumns) - 1,
                                                           cellCoordinate(bubble.position.x + bubble.radius, gridColumns));
    const std::int64_t firstRow    = std::max<std::int64_t>(0, cellCoordinate(bubble.position.y - bubble.radius, gridRows));
    const std::int64_t lastRow     = std::min<std::int64_t>(static_cast<std::int64_t>(gridRows) - 1,
                                                        cellCoordinate(bubble.position.y + bubble.radius, gridRows));

    if (lastColumn < firstColumn || lastRow < firstRow)
        // First above last, so that a loop from first to last visits nothing
        // even for a caller that forgets to look at `empty`.
        return CellRange{1, 0, 1, 0, true};

    return CellRange{static_cast<u64>(firstColumn), static_cast<u64>(lastColumn), static_cast<u64>(firstRow),
                     static_cast<u64>(lastRow), false};
}

// The cells of a range at most two cells wide and high: its first cell and
// the ones right of it, below it and diagonally, with whether each exists.
struct Corners
{
    u64 cell, right, down, diagonal;
    u64 hasRight, hasDown; // 0 or 1
};

// `value` when `flag` is 1, `otherwise` when it is 0, in arithmetic: the
// compiler turns a conditional here into a branch that mispredicts.
[[gnu::always_inline]] inline u64 orElse(u64 value, u64 flag, u64 otherwise)
{
    return otherwise + ((value - otherwise) & (0 - flag));
}

[[gnu::always_inline]] inline bool isSmall(const CellRange& range)
{
    return range.lastColumn - range.firstColumn <= 1 && range.lastRow - range.firstRow <= 1;
}

[[gnu::always_inline]] inline Corners cornersOf(const CellRange& range, u64 columns)
{
    const u64 cell = range.firstRow * columns + range.firstColumn;
    return Corners{cell, cell + 1, cell + columns, cell + columns + 1, range.lastColumn - range.firstColumn,
                   range.lastRow - range.firstRow};
}

// One pair of the collision pass: A at (ax, ay), B at (bx, by), both moved
// in place when they collide. The arithmetic is the rule's, step for step,
// so every way of walking the pairs below pushes by the same amounts.
[[gnu::always_inline]] inline void pushPairApart(float& ax, float& ay, float ar, float a2, float& bx, float& by, float br, float b2)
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
    const float pushX   = (dx / dist) * overlap * 0.025f;
    const float pushY   = (dy / dist) * overlap * 0.025f;

    // The larger bubble gives way less.
    const float aShare = b2 / sum2;
    const float bShare = a2 / sum2;
    ax -= pushX * aShare;
    ay -= pushY * aShare;
    bx += pushX * bShare;
    by += pushY * bShare;
}

// A cell's pairs straight on the bubble array, for cells too crowded for
// the scratch. A cell lists a bubble once, so B is never A.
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
//   bubble: a cell can be walked anti-diagonal by anti-diagonal, four
//   independent pairs at a time.
// - When no listed bubble spans more than two cells per axis, cells that
//   share a bubble are next to each other, and the waves c * 2 + r keep
//   every such pair of cells in column order while no two cells of one
//   wave share a bubble. A wave's cells are worked through together.
//
// Most pairs are far apart, and the square roots and divisions are what
// cost. So each cell's pairs are first filtered from the positions at the
// start of its wave, keeping every pair that could come within reach if
// both bubbles moved by up to half the margin. While pushing, any bubble
// that strays further than that from its start sends its cell back to the
// pair-by-pair walk, from the untouched bubble array.
namespace collision
{
constexpr std::size_t slotsPerCell = 192; // a slot's cell is slot / 192
constexpr std::size_t maxRun       = slotsPerCell - 4; // a block of four reads up to three slots past a run
constexpr std::size_t minRun       = 16;
constexpr std::size_t maxCells     = 7; // one wave over 13 rows; more are flushed in parts
constexpr std::size_t paddingCell  = maxCells; // slots of the pairs that fill a block
constexpr std::size_t slotCount    = (maxCells + 1) * slotsPerCell;
// i + j of a pair is at most 2 * maxRun - 3; the lanes of a last, partial
// block of four reach 2 * maxRun and write (without keeping) there.
constexpr std::size_t maxDiagonal  = 2 * maxRun + 1;
constexpr std::size_t bucketTotal  = [] {
    std::size_t total = 0;
    for (std::size_t d = 0; d < maxDiagonal; ++d)
        total += maxCells * ((d + 1) / 2) + 3;
    return total;
}();

// Px two bubbles may close in by before a pair counts. Each may move half
// of it in its cell's pass; the crowded top row of a field of 50,000 moves
// them a few pixels, and a cell whose bubble strays further is worked
// through again the slow way, so a wide margin pays for its extra pairs.
constexpr float margin       = 12.f;
constexpr float typicalReach = 26.f; // px, tunes the bound below; any value is safe
// (sqrt(s) + margin)^2 <= s * (1 + margin / R) + margin * R + margin^2 for
// every R > 0; the factor 1.001 covers rounding in the filter.
constexpr float reachScale = (1.f + margin / typicalReach) * 1.001f;
constexpr float reachExtra = (margin * typicalReach + margin * margin) * 1.001f;
constexpr float strayLimit2 = (0.5f * margin) * (0.5f * margin) * 0.999f;
constexpr float farAway     = 1.0e18f; // squares stay finite

struct Cell
{
    u64         begin;
    u64         end;
    std::size_t size;
};

// Lives across frames: the pass allocates nothing. The game runs one
// collision pass at a time, on its one thread.
struct Scratch
{
    // The candidate filter: coordinates and scaled squared radii.
    alignas(16) float x[slotCount];
    alignas(16) float y[slotCount];
    alignas(16) float reach2[slotCount];
    // The pushes: x, y per slot, where it started, radius and squared
    // radius. Positions are read and written as eight-byte pairs: a wider
    // read of a pair just written would wait for the write to land.
    alignas(16) float place[2 * slotCount];
    alignas(16) float start[2 * slotCount];
    alignas(16) float size[2 * slotCount];
    // Candidate pairs (slot a | slot b << 16), one bucket per
    // anti-diagonal, each big enough for every pair of every cell on it
    // and three more to fill the last block of four.
    std::uint32_t pairs[bucketTotal];
    std::uint32_t bucketEnd[maxDiagonal];
    Cell          cells[maxCells];
    std::size_t   cellCount;
};

// Where each anti-diagonal's bucket begins: i + j = d holds at most
// (d + 1) / 2 pairs of one cell. The three spare slots take the padding
// pairs, and the write of a lane that is not kept.
struct BucketStarts
{
    std::uint32_t start[maxDiagonal + 1];

    constexpr BucketStarts() : start()
    {
        std::uint32_t total = 0;
        for (std::size_t d = 0; d < maxDiagonal; ++d)
        {
            start[d] = total;
            total += static_cast<std::uint32_t>(maxCells * ((d + 1) / 2) + 3);
        }
        start[maxDiagonal] = total;
    }
};
constexpr BucketStarts bucketStarts{};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

// Wave step 2 is safe when every listing spans at most two columns and two
// rows; otherwise one cell per wave, which is column order itself.
u64 waveStep(const GameState& state)
{
    if (state.gridBubbleRanges.size() != state.bubbles.size())
        return state.gridRows;
    for (const CellRange& range : state.gridBubbleRanges)
        if (!range.empty && (range.lastColumn - range.firstColumn > 1 || range.lastRow - range.firstRow > 1))
            return state.gridRows;
    return 2;
}

void resetPadding(Scratch& s)
{
    for (float* p : {s.place + 2 * paddingCell * slotsPerCell, s.start + 2 * paddingCell * slotsPerCell})
    {
        p[0] = p[1] = farAway;
        p[2] = p[3] = -farAway;
    }
    float* z = s.size + 2 * paddingCell * slotsPerCell;
    z[0] = z[1] = z[2] = z[3] = 0.f;
}

constexpr std::uint32_t paddingPair = static_cast<std::uint32_t>(paddingCell * slotsPerCell) |
                                      static_cast<std::uint32_t>((paddingCell * slotsPerCell + 1) << 16);

void copyCell(const GameState& state, Scratch& s, std::size_t w)
{
    const Cell&       cell = s.cells[w];
    const std::size_t base = w * slotsPerCell;
    for (std::size_t t = 0; t < cell.size; ++t)
    {
        const Bubble&     b    = state.bubbles[state.gridCellBubbles[cell.begin + t]];
        const std::size_t slot = base + t;
        const float       r2   = b.radius * b.radius;
        s.x[slot]              = b.position.x;
        s.y[slot]              = b.position.y;
        s.reach2[slot]         = r2 * reachScale;
        s.place[2 * slot] = s.start[2 * slot] = b.position.x;
        s.place[2 * slot + 1] = s.start[2 * slot + 1] = b.position.y;
        s.size[2 * slot]     = b.radius;
        s.size[2 * slot + 1] = r2;
    }
}

// Sorts cell w's candidate pairs into the anti-diagonal buckets: row by
// row, four second bubbles at a time, each lane to the bucket of its own
// i + j.
void addCandidates(Scratch& s, std::size_t w)
{
    const std::size_t n     = s.cells[w].size;
    const std::size_t base  = w * slotsPerCell;
    const float*      x     = s.x + base;
    const float*      y     = s.y + base;
    const float*      r2    = s.reach2 + base;
    for (std::size_t i = 0; i + 1 < n; ++i)
    {
        const __m128        ax  = _mm_set1_ps(x[i]);
        const __m128        ay  = _mm_set1_ps(y[i]);
        const __m128        a2  = _mm_set1_ps(r2[i] + reachExtra);
        const std::uint32_t row = static_cast<std::uint32_t>(base + i);
        for (std::size_t j = i + 1; j < n; j += 4)
        {
            const __m128      dx    = _mm_sub_ps(_mm_loadu_ps(x + j), ax);
            const __m128      dy    = _mm_sub_ps(_mm_loadu_ps(y + j), ay);
            const __m128      d2    = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128      limit = _mm_add_ps(_mm_loadu_ps(r2 + j), a2);
            const std::size_t left  = n - j;
            const unsigned    valid = left >= 4 ? 15u : (1u << left) - 1u;
            // Not-less-than is false for NaN: such a pair stays a candidate.
            const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, limit))) & valid;

            const std::uint32_t pair = row | static_cast<std::uint32_t>((base + j) << 16);
            std::uint32_t*      end  = s.bucketEnd + (i + j);
            for (unsigned lane = 0; lane < 4; ++lane)
            {
                s.pairs[end[lane]] = pair + (lane << 16);
                end[lane] += (mask >> lane) & 1u;
            }
        }
    }
}

[[gnu::always_inline]] inline __m128 loadTwoSizes(const float* size, std::size_t s0, std::size_t s1)
{
    const __m128 low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(size + 2 * s0)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(size + 2 * s1));
}

// The x and y of four slots' pairs as two columns.
[[gnu::always_inline]] inline void loadFourPlaces(const float* place, const std::size_t* slots, __m128& x, __m128& y)
{
    const __m128 p01 = loadTwoSizes(place, slots[0], slots[1]);
    const __m128 p23 = loadTwoSizes(place, slots[2], slots[3]);
    x                = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    y                = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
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

// Four pairs that share no bubble, each exactly as pushPairApart does it.
// Returns the lanes in which a bubble has strayed from its start.
unsigned pushFourPairs(Scratch& s, const std::uint32_t* pairs)
{
    const std::size_t a[4] = {pairs[0] & 0xFFFFu, pairs[1] & 0xFFFFu, pairs[2] & 0xFFFFu, pairs[3] & 0xFFFFu};
    const std::size_t b[4] = {pairs[0] >> 16, pairs[1] >> 16, pairs[2] >> 16, pairs[3] >> 16};

    __m128 ax, ay, ax0, ay0, bx, by, bx0, by0;
    loadFourPlaces(s.place, a, ax, ay);
    loadFourPlaces(s.place, b, bx, by);
    loadFourPlaces(s.start, a, ax0, ay0);
    loadFourPlaces(s.start, b, bx0, by0);
    const __m128 a01 = loadTwoSizes(s.size, a[0], a[1]);
    const __m128 a23 = loadTwoSizes(s.size, a[2], a[3]);
    const __m128 b01 = loadTwoSizes(s.size, b[0], b[1]);
    const __m128 b23 = loadTwoSizes(s.size, b[2], b[3]);
    const __m128 ar  = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 a2  = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 br  = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 b2  = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(3, 1, 3, 1));

    const __m128 dx      = _mm_sub_ps(bx, ax);
    const __m128 dy      = _mm_sub_ps(by, ay);
    const __m128 dist2   = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 sum2    = _mm_add_ps(a2, b2);
    const __m128 hit     = _mm_and_ps(_mm_cmpnge_ps(dist2, sum2), _mm_cmpneq_ps(dist2, _mm_setzero_ps()));
    const __m128 dist    = _mm_sqrt_ps(dist2);
    const __m128 overlap = _mm_sub_ps(_mm_add_ps(ar, br), dist);
    const __m128 factor  = _mm_set1_ps(0.025f);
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

    const __m128 max    = _mm_sub_ps(nax, ax0);
    const __m128 may    = _mm_sub_ps(nay, ay0);
    const __m128 mbx    = _mm_sub_ps(nbx, bx0);
    const __m128 mby    = _mm_sub_ps(nby, by0);
    const __m128 movedA = _mm_add_ps(_mm_mul_ps(max, max), _mm_mul_ps(may, may));
    const __m128 movedB = _mm_add_ps(_mm_mul_ps(mbx, mbx), _mm_mul_ps(mby, mby));
    const __m128 limit  = _mm_set1_ps(strayLimit2);
    // Not-less-or-equal is true for NaN: a bubble with no position strays.
    return static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(_mm_cmpnle_ps(movedA, limit), _mm_cmpnle_ps(movedB, limit))));
}

// Works through the collected cells of one wave and empties the list.
void flushWave(GameState& state, Scratch& s)
{
    std::size_t longest = 0;
    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        copyCell(state, s, w);
        longest = std::max(longest, s.cells[w].size);
    }

    const std::size_t diagonals = 2 * longest - 2; // i + j < 2 * longest - 2
    std::copy(bucketStarts.start, bucketStarts.start + diagonals + 3, s.bucketEnd);
    for (std::size_t w = 0; w < s.cellCount; ++w)
        addCandidates(s, w);

    unsigned strayed = 0; // bit w: cell w goes the slow way
    for (std::size_t d = 1; d < diagonals; ++d)
    {
        std::uint32_t q   = bucketStarts.start[d];
        std::uint32_t end = s.bucketEnd[d];
        while ((end - q) % 4 != 0)
            s.pairs[end++] = paddingPair;
        for (; q < end; q += 4)
        {
            const unsigned lanes = pushFourPairs(s, s.pairs + q);
            if (lanes != 0)
                for (unsigned lane = 0; lane < 4; ++lane)
                    if ((lanes >> lane) & 1u)
                        strayed |= (1u << ((s.pairs[q + lane] & 0xFFFFu) / slotsPerCell)) |
                                   (1u << ((s.pairs[q + lane] >> 16) / slotsPerCell));
        }
    }

    for (std::size_t w = 0; w < s.cellCount; ++w)
    {
        const Cell& cell = s.cells[w];
        if ((strayed >> w) & 1u)
        {
            separateCellInPlace(state, cell.begin, cell.end);
            continue;
        }
        const float* place = s.place + 2 * (w * slotsPerCell);
        for (std::size_t t = 0; t < cell.size; ++t)
            state.bubbles[state.gridCellBubbles[cell.begin + t]].position = {place[2 * t], place[2 * t + 1]};
    }
    s.cellCount = 0;
}

void separateInWaves(GameState& state)
{
    Scratch& s = scratch();
    resetPadding(s);
    s.cellCount = 0;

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
            s.cells[s.cellCount++] = Cell{begin, end, static_cast<std::size_t>(end - begin)};
            if (s.cellCount == maxCells)
                flushWave(state, s);
        }
        if (s.cellCount != 0)
            flushWave(state, s);
    }
}
} // namespace collision
#endif
} // namespace

Bubble makeRandomBubble(float bubbleRectWidth)
{
    // One statement per draw keeps the order of the random values fixed.
    Bubble bubble{};
    bubble.scale      = getRndFloat(0.07f, 0.17f) * 0.61f;
    bubble.position.x = getRndFloat(0.f, boundaries.x);
    bubble.position.y = getRndFloat(0.f, boundaries.y);
    bubble.velocity.x = getRndFloat(-0.1f, 0.1f);
    bubble.velocity.y = getRndFloat(-0.1f, 0.1f);
    bubble.radius     = (bubbleRectWidth * 0.5f) * bubble.scale;
    bubble.rotation   = 0.f;
    bubble.type       = BubbleType::Normal;
    return bubble;
}

void respawnBubble(Bubble& bubble, float bubbleRectWidth)
{
    bubble = makeRandomBubble(bubbleRectWidth);
}

void topUpBubbles(GameState& state, float bubbleRectWidth)
{
    while (state.bubbles.size() < state.targetBubbleCount)
        state.bubbles.push_back(makeRandomBubble(bubbleRectWidth));
    if (state.blastStamps.size() < state.bubbles.size())
        state.blastStamps.resize(state.bubbles.size(), 0u);
}

CellRange bubbleCellRange(const Bubble& bubble, u64 gridColumns, u64 gridRows)
{
    return cellRangeOf(bubble, gridColumns, gridRows);
}

void refreshBubbleGrid(GameState& state)
{
    const u64         columns   = state.gridColumns;
    const u64         rows      = state.gridRows;
    const u64         cellCount = columns * rows;
    const std::size_t count     = state.bubbles.size();

    // assign() and resize() reuse the capacity of earlier frames: no
    // allocation once grown.
    state.gridCellStart.assign(cellCount + 1, 0);
    // Each bubble's range is worked out once and read by both passes.
    state.gridBubbleRanges.resize(count);

    const Bubble* bubbles = state.bubbles.data();
    CellRange*    ranges  = state.gridBubbleRanges.data();
    u64*          start   = state.gridCellStart.data();

    // Counts go one slot after their cell's own. A range of at most two
    // cells per axis (nearly all of them) counts all four corners, adding 0
    // to slot 0 for the ones it lacks: bubbles span one or two cells per
    // axis about equally often, and a branch on it mispredicts for every
    // other bubble.
    for (std::size_t i = 0; i < count; ++i)
    {
        const CellRange range = cellRangeOf(bubbles[i], columns, rows);
        ranges[i]             = range;
        if (range.empty)
            continue;
        if (isSmall(range))
        {
            const Corners corners = cornersOf(range, columns);
            const u64     both    = corners.hasRight & corners.hasDown;
            start[corners.cell + 1] += 1;
            start[orElse(corners.right + 1, corners.hasRight, 0)] += corners.hasRight;
            start[orElse(corners.down + 1, corners.hasDown, 0)] += corners.hasDown;
            start[orElse(corners.diagonal + 1, both, 0)] += both;
            continue;
        }
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                ++start[r * columns + c + 1];
    }

    for (u64 k = 1; k <= cellCount; ++k)
        start[k] += start[k - 1];

    // One spare slot past the end takes the writes for missing corners; the
    // sentinel entry of the cursors points at it and never moves.
    const u64 listed = start[cellCount];
    state.gridCellBubbles.resize(listed + 1);
    state.gridCellCursor.assign(state.gridCellStart.begin(), state.gridCellStart.end());
    u64* cursor = state.gridCellCursor.data();
    u64* out    = state.gridCellBubbles.data();

    for (std::size_t i = 0; i < count; ++i)
    {
        const CellRange& range = ranges[i];
        if (range.empty)
            continue;
        if (isSmall(range))
        {
            const Corners corners = cornersOf(range, columns);
            const u64     both    = corners.hasRight & corners.hasDown;
            const u64     right   = orElse(corners.right, corners.hasRight, cellCount);
            const u64     down    = orElse(corners.down, corners.hasDown, cellCount);
            const u64     corner  = orElse(corners.diagonal, both, cellCount);
            out[cursor[corners.cell]++] = i;
            out[cursor[down]]           = i;
            cursor[down] += corners.hasDown;
            out[cursor[right]] = i;
            cursor[right] += corners.hasRight;
            out[cursor[corner]] = i;
            cursor[corner] += both;
            continue;
        }
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                out[cursor[r * columns + c]++] = i;
    }
    state.gridCellBubbles.resize(listed);
}

void updateBubble(Bubble& bubble, float deltaTimeMs)
{
    if (bubble.type == BubbleType::Bomb)
        bubble.rotation += 0.01f * deltaTimeMs;

    bubble.position += bubble.velocity * deltaTimeMs;

    // The world is a horizontal loop.
    if (bubble.position.x - bubble.radius > boundaries.x)
        bubble.position.x = -bubble.radius;
    else if (bubble.position.x + bubble.radius < 0.f)
        bubble.position.x = bubble.radius + boundaries.x;

    // Sunk out at the bottom: start again at the top, at rest, as a plain
    // bubble. Risen out at the top (stars): come back from the bottom.
    if (bubble.position.y - bubble.radius > boundaries.y)
    {
        bubble.position.y = -bubble.radius;
        bubble.velocity.y = 0.f;
        bubble.type       = BubbleType::Normal;
    }
    else if (bubble.position.y + bubble.radius < 0.f)
        bubble.position.y = bubble.radius + boundaries.y;

    bubble.velocity.y += 0.00005f * deltaTimeMs;
}

void separateBubbles(GameState& state)
{
    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    if (state.gridCellStart.size() != columns * rows + 1)
        return; // no grid built yet

#if defined(__SSE2__)
    // A sparse field has no run long enough to be worth the waves.
    for (u64 k = 0; k < columns * rows; ++k)
        if (state.gridCellStart[k + 1] - state.gridCellStart[k] >= collision::minRun)
        {
            collision::separateInWaves(state);
            return;
        }
#endif
    for (u64 c = 0; c < columns; ++c)
        for (u64 r = 0; r < rows; ++r)
            separateCellInPlace(state, state.gridCellStart[r * columns + c], state.gridCellStart[r * columns + c + 1]);
}

void updateBubbleWorld(GameState& state, const GameResources& resources)
{
    const float bubbleRectWidth = resources.rects.bubble.width;

    topUpBubbles(state, bubbleRectWidth);
    refreshBubbleGrid(state);

    for (Bubble& bubble : state.bubbles)
    {
        updateBubble(bubble, state.deltaTimeMs);

        // One click pops at most one bubble: the first that contains it.
        if (state.clickPending && popBubbleIfHit(state, bubble, state.clickPosition, resources))
        {
            state.clickPending = false;
            continue;
        }

        // A single finger pops everything under it, every frame; two or
        // more fingers pan instead.
        if (state.fingerPositions.size() == 1)
            (void)popBubbleIfHit(state, bubble, state.fingerPositions.begin()->second, resources);
    }

    separateBubbles(state);
}
} // namespace wf
