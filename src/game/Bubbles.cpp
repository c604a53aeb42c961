#include "game/Bubbles.hpp"

#include "game/GameState.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// `value` when `flag` is 1, `otherwise` when it is 0, in arithmetic: the
// compiler turns a conditional here into a branch that mispredicts.
[[gnu::always_inline]] inline u64 orElse(u64 value, u64 flag, u64 otherwise)
{
    return otherwise + ((value - otherwise) & (0 - flag));
}

[[gnu::always_inline]] inline GridListing listingOf(const Bubble& bubble, u64 columns, u64 rows)
{
    const CellRange range = cellRangeOf(bubble, columns, rows);
    if (range.empty)
        return GridListing{0, GridListing::listNone};
    const u64 width  = range.lastColumn - range.firstColumn;
    const u64 height = range.lastRow - range.firstRow;
    const u32 cell   = static_cast<u32>(range.firstRow * columns + range.firstColumn);
    if (width > 1 || height > 1)
        return GridListing{cell, GridListing::listWide};
    return GridListing{cell, static_cast<u32>(width * GridListing::listRight + height * GridListing::listDown)};
}

#if defined(__SSE2__)
// listingOf for four bubbles at once, for grids whose cell indices floats
// hold exactly. Every step keeps cellCoordinate's results: NaN meets the
// lower bound first and lands on it, clamping and truncation commute for
// the bounds 0 and limit - 1, and the truncated values are whole numbers
// that the float arithmetic below carries without rounding.
struct FourListings
{
    __m128i cell;
    __m128i shape;
};

[[gnu::always_inline]] inline FourListings listFour(const Bubble* b, __m128 columns, __m128 rows)
{
    const auto [x, y, r] = loadFourBubbles(b);

    const __m128 scale = _mm_set1_ps(cellScale);
    const __m128 zero  = _mm_setzero_ps();
    const __m128 minus = _mm_set1_ps(-1.f);
    const __m128 one   = _mm_set1_ps(1.f);
    // max(v, bound) gives bound when v is NaN.
    const __m128i firstColumn = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(x, r), scale), zero), columns));
    const __m128i lastColumn =
        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(x, r), scale), minus), _mm_sub_ps(columns, one)));
    const __m128i firstRow = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(y, r), scale), zero), rows));
    const __m128i lastRow =
        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_add_ps(y, r), scale), minus), _mm_sub_ps(rows, one)));

    const __m128i width  = _mm_sub_epi32(lastColumn, firstColumn);
    const __m128i height = _mm_sub_epi32(lastRow, firstRow);
    const __m128i empty = _mm_or_si128(_mm_cmplt_epi32(width, _mm_setzero_si128()), _mm_cmplt_epi32(height, _mm_setzero_si128()));
    const __m128i wide  = _mm_or_si128(_mm_cmpgt_epi32(width, _mm_set1_epi32(1)), _mm_cmpgt_epi32(height, _mm_set1_epi32(1)));
    const __m128i small = _mm_add_epi32(_mm_and_si128(width, _mm_set1_epi32(GridListing::listRight)),
                                        _mm_and_si128(_mm_slli_epi32(height, 1), _mm_set1_epi32(GridListing::listDown)));
    const __m128i shape =
        _mm_or_si128(_mm_and_si128(empty, _mm_set1_epi32(GridListing::listNone)),
                     _mm_andnot_si128(empty, _mm_or_si128(_mm_and_si128(wide, _mm_set1_epi32(GridListing::listWide)),
                                                          _mm_andnot_si128(wide, small))));
    const __m128i cell =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(firstRow), columns), _mm_cvtepi32_ps(firstColumn)));
    return FourListings{_mm_andnot_si128(empty, cell), shape};
}
#endif

#if defined(__SSE2__)
// listFour sixteen bubbles at a time, where the processor has AVX-512: the
// same operations lane for lane, so the same listings. At 50,000 bubbles
// the listing had about a fifth of the rebuild's samples in the game; with
// this, BM_RefreshBubbleGrid/50000 took 230 to 232 us against 270 to 273,
// and /10000 45.5 against 54.2 to 54.9 (one core of a Zen 5, alternated).
struct SixteenBubbles
{
    __m512 x, y, radius;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline SixteenBubbles loadSixteenBubbles(const Bubble* b)
{
    static_assert(sizeof(Bubble) == 32 && offsetof(Bubble, position) == 0 && offsetof(Bubble, radius) == 20);
    // Two bubbles a register; first x, y and the radius of four bubbles in
    // lanes 0 to 3, 4 to 7 and 8 to 11, then of eight, then of sixteen.
    const __m512i fourOfTwo = _mm512_set_epi32(0, 0, 0, 0, 29, 21, 13, 5, 25, 17, 9, 1, 24, 16, 8, 0);
    __m512        four[4];
    for (int k = 0; k < 4; ++k)
        four[k] = _mm512_maskz_permutex2var_ps(0xFFFF, _mm512_loadu_ps(&b[4 * k].position.x), fourOfTwo,
                                               _mm512_loadu_ps(&b[4 * k + 2].position.x));
    const __m512i placesOfEight = _mm512_set_epi32(23, 22, 21, 20, 7, 6, 5, 4, 19, 18, 17, 16, 3, 2, 1, 0);
    const __m512i radiiOfEight  = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 27, 26, 25, 24, 11, 10, 9, 8);
    const __m512  placesLow     = _mm512_maskz_permutex2var_ps(0xFFFF, four[0], placesOfEight, four[1]);
    const __m512  placesHigh    = _mm512_maskz_permutex2var_ps(0xFFFF, four[2], placesOfEight, four[3]);
    const __m512  radiiLow      = _mm512_maskz_permutex2var_ps(0xFFFF, four[0], radiiOfEight, four[1]);
    const __m512  radiiHigh     = _mm512_maskz_permutex2var_ps(0xFFFF, four[2], radiiOfEight, four[3]);
    return SixteenBubbles{_mm512_maskz_shuffle_f32x4(0xFFFF, placesLow, placesHigh, _MM_SHUFFLE(1, 0, 1, 0)),
                          _mm512_maskz_shuffle_f32x4(0xFFFF, placesLow, placesHigh, _MM_SHUFFLE(3, 2, 3, 2)),
                          _mm512_maskz_shuffle_f32x4(0xFFFF, radiiLow, radiiHigh, _MM_SHUFFLE(1, 0, 1, 0))};
}

// The zero-masked forms give the same results; GCC 12's unmasked ones
// start from a self-initialised register and warn.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 min(__m512 a, __m512 b)
{
    return _mm512_maskz_min_ps(0xFFFF, a, b);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 max(__m512 a, __m512 b)
{
    return _mm512_maskz_max_ps(0xFFFF, a, b);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i truncated(__m512 a)
{
    return _mm512_maskz_cvttps_epi32(0xFFFF, a);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 toFloat(__m512i a)
{
    return _mm512_maskz_cvtepi32_ps(0xFFFF, a);
}

// Listings from i on, sixteen at a time, while sixteen are left; moves i
// on past them and returns whether any is wide.
[[gnu::target("avx512f")]] bool listSixteenAtATime(const Bubble* bubbles, std::size_t count, u64 columns, u64 rows,
                                                   GridListing* listings, std::size_t& i)
{
    const __m512  columnsF = _mm512_set1_ps(static_cast<float>(columns));
    const __m512  rowsF    = _mm512_set1_ps(static_cast<float>(rows));
    const __m512  scale    = _mm512_set1_ps(cellScale);
    const __m512  zero     = _mm512_setzero_ps();
    const __m512  minus    = _mm512_set1_ps(-1.f);
    const __m512  one      = _mm512_set1_ps(1.f);
    const __m512i one32    = _mm512_set1_epi32(1);
    const __m512i wideF    = _mm512_set1_epi32(GridListing::listWide);
    const __m512i firstOf  = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
    const __m512i secondOf = _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
    __mmask16     anyWide  = 0;
    for (; i + 16 <= count; i += 16)
    {
        const auto [x, y, r] = loadSixteenBubbles(bubbles + i);
        // max(v, bound) gives bound when v is NaN, as in listFour.
        const __m512i firstColumn = truncated(min(max(_mm512_mul_ps(_mm512_sub_ps(x, r), scale), zero), columnsF));
        const __m512i lastColumn =
            truncated(min(max(_mm512_mul_ps(_mm512_add_ps(x, r), scale), minus), _mm512_sub_ps(columnsF, one)));
        const __m512i firstRow = truncated(min(max(_mm512_mul_ps(_mm512_sub_ps(y, r), scale), zero), rowsF));
        const __m512i lastRow  = truncated(min(max(_mm512_mul_ps(_mm512_add_ps(y, r), scale), minus), _mm512_sub_ps(rowsF, one)));

        const __m512i   width  = _mm512_sub_epi32(lastColumn, firstColumn);
        const __m512i   height = _mm512_sub_epi32(lastRow, firstRow);
        const __mmask16 empty =
            _mm512_cmplt_epi32_mask(width, _mm512_setzero_si512()) | _mm512_cmplt_epi32_mask(height, _mm512_setzero_si512());
        const __mmask16 wide  = _mm512_cmpgt_epi32_mask(width, one32) | _mm512_cmpgt_epi32_mask(height, one32);
        const __m512i   small = _mm512_add_epi32(
              _mm512_and_si512(width, _mm512_set1_epi32(GridListing::listRight)),
              _mm512_and_si512(_mm512_maskz_slli_epi32(0xFFFF, height, 1), _mm512_set1_epi32(GridListing::listDown)));
        const __m512i shape =
            _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(small, wide, wideF), empty, _mm512_set1_epi32(GridListing::listNone));
        const __m512i cell = _mm512_maskz_cvttps_epi32(
            static_cast<__mmask16>(~empty), _mm512_add_ps(_mm512_mul_ps(toFloat(firstRow), columnsF), toFloat(firstColumn)));
        static_assert(sizeof(GridListing) == 8 && offsetof(GridListing, shape) == 4);
        _mm512_storeu_si512(listings + i, _mm512_maskz_permutex2var_epi32(0xFFFF, cell, firstOf, shape));
        _mm512_storeu_si512(listings + i + 8, _mm512_maskz_permutex2var_epi32(0xFFFF, cell, secondOf, shape));
        anyWide |= _mm512_cmpeq_epi32_mask(shape, wideF);
    }
    return anyWide != 0;
}

bool hasSixteenWideListing()
{
    static const bool supported = __builtin_cpu_supports("avx512f");
    return supported;
}
#endif

// The cells right of, below and diagonally from a small listing's first
// cell, each 1 when the listing covers it and 0 when not.
struct ListingCorners
{
    u64 cell, right, down, both;
};

[[gnu::always_inline]] inline ListingCorners cornersOf(GridListing listing)
{
    const u64 right = listing.shape & GridListing::listRight;
    const u64 down  = (listing.shape & GridListing::listDown) >> 1;
    return ListingCorners{listing.firstCell, right, down, right & down};
}

// Where the fill writes a small listing's missing corners: a run of
// spareRun cursors per corner, taken in turn by consecutive bubbles, so
// that a bubble's write to one does not wait on the bubble just before it.
constexpr u64 spareRun   = 8;
constexpr u64 spareSlots = 3 * spareRun;

[[gnu::always_inline]] inline u64 spareSlot(u64 first, std::size_t bubble)
{
    return first + (bubble & (spareRun - 1));
}

// How many bubbles ahead the fill fetches the lines it will write to.
constexpr std::size_t fillAhead = 32;

// Fetches the lines where a small listing's four corners would go now. The
// bubbles come in no order of place, so each write lands in a different run,
// mostly in a line the cache no longer holds (the runs' current lines add up
// to far more than the first-level cache): unfetched, every write waits for
// its line. A corner the listing lacks fetches the line its cell's next
// bubble will take, which is no waste.
[[gnu::always_inline]] inline void fetchCornerLines(const u64* out, const u64* cursor, GridListing ahead, u64 columns,
                                                    u64 cellCount)
{
    const u64 cell = ahead.firstCell;
    __builtin_prefetch(out + cursor[cell]);
    __builtin_prefetch(out + cursor[cell + 1]);
    __builtin_prefetch(out + cursor[std::min(cell + columns, cellCount)]);
    __builtin_prefetch(out + cursor[std::min(cell + columns + 1, cellCount)]);
}

// Every bubble's listing into `listings`; whether any range is wider or
// taller than two cells.
bool listBubbles(const Bubble* bubbles, std::size_t count, u64 columns, u64 rows, GridListing* listings)
{
    std::size_t i    = 0;
    bool        wide = false;
#if defined(__SSE2__)
    // Cell indices below 2^24 are exact in floats.
    if (columns * rows < (u64{1} << 24))
    {
        if (hasSixteenWideListing())
            wide = listSixteenAtATime(bubbles, count, columns, rows, listings, i);
        const __m128 columnsF = _mm_set1_ps(static_cast<float>(columns));
        const __m128 rowsF    = _mm_set1_ps(static_cast<float>(rows));
        __m128i      anyWide  = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4)
        {
            const FourListings four = listFour(bubbles + i, columnsF, rowsF);
            static_assert(sizeof(GridListing) == 8 && offsetof(GridListing, shape) == 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(listings + i), _mm_unpacklo_epi32(four.cell, four.shape));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(listings + i + 2), _mm_unpackhi_epi32(four.cell, four.shape));
            anyWide = _mm_or_si128(anyWide, _mm_cmpeq_epi32(four.shape, _mm_set1_epi32(GridListing::listWide)));
        }
        wide = wide || _mm_movemask_epi8(anyWide) != 0;
    }
#endif
    for (; i < count; ++i)
    {
        listings[i] = listingOf(bubbles[i], columns, rows);
        wide        = wide || listings[i].shape == GridListing::listWide;
    }
    return wide;
}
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
    // Each bubble's range is worked out once, kept in eight bytes for the
    // second pass.
    state.gridBubbleListings.resize(count);

    const Bubble* bubbles     = state.bubbles.data();
    GridListing*  listings    = state.gridBubbleListings.data();
    u64*          start       = state.gridCellStart.data();
    state.gridListsWideBubble = listBubbles(bubbles, count, columns, rows, listings);

    // Counts go one slot after their cell's own, into the cursors first. A
    // range of at most two cells per axis (nearly all of them) is counted
    // once, by its first cell and shape, with one add where counting its
    // cells would take up to four to all over the grid; a cell's count is
    // then what starts in it and what reaches into it from the left, from
    // above and from above left.
    state.gridCellCursor.assign(cellCount + 1 + spareSlots, 0);
    state.gridShapeCounts.assign(4 * cellCount, 0);
    u64* tally  = state.gridCellCursor.data();
    u32* shapes = state.gridShapeCounts.data();
    static_assert(GridListing::listRight == 1 && GridListing::listDown == 2 && GridListing::listWide == 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        const GridListing listing = listings[i];
        if (listing.shape < GridListing::listWide)
        {
            ++shapes[4 * listing.firstCell + listing.shape];
            continue;
        }
        if (listing.shape == GridListing::listNone)
            continue;
        const CellRange range = cellRangeOf(bubbles[i], columns, rows);
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                ++tally[r * columns + c + 1];
    }

    // A range reaches right only inside its row (the last column is as far
    // as ranges go), so the cell before a row's first one adds nothing.
    const auto startingIn = [shapes](u64 cell, u32 shape) { return u64{shapes[4 * cell + shape]}; };
    for (u64 k = 0; k < cellCount; ++k)
    {
        u64 reaching = startingIn(k, 0) + startingIn(k, 1) + startingIn(k, 2) + startingIn(k, 3);
        if (k >= 1)
            reaching += startingIn(k - 1, 1) + startingIn(k - 1, 3);
        if (k >= columns)
            reaching += startingIn(k - columns, 2) + startingIn(k - columns, 3);
        if (k >= columns + 1)
            reaching += startingIn(k - columns - 1, 3);
        start[k + 1] = start[k] + tally[k + 1] + reaching;
    }

    // One spare entry past the end takes the writes for missing corners;
    // the spare cursors point at it and never move.
    const u64 listed = start[cellCount];
    state.gridCellBubbles.resize(listed + 1);
    u64* cursor = tally;
    std::copy(start, start + cellCount, cursor);
    std::fill(cursor + cellCount, cursor + cellCount + 1 + spareSlots, listed);
    u64* out = state.gridCellBubbles.data();

    for (std::size_t i = 0; i < count; ++i)
    {
        const GridListing listing = listings[i];
        fetchCornerLines(out, cursor, listings[std::min(i + fillAhead, count - 1)], columns, cellCount);
        if (listing.shape < GridListing::listWide)
        {
            const ListingCorners k      = cornersOf(listing);
            const u64            spare  = spareSlot(cellCount, i);
            const u64            right  = orElse(k.cell + 1, k.right, spare);
            const u64            down   = orElse(k.cell + columns, k.down, spare + spareRun);
            const u64            corner = orElse(k.cell + columns + 1, k.both, spare + 2 * spareRun);
            out[cursor[k.cell]++]       = i;
            out[cursor[down]]           = i;
            cursor[down] += k.down;
            out[cursor[right]] = i;
            cursor[right] += k.right;
            out[cursor[corner]] = i;
            cursor[corner] += k.both;
            continue;
        }
        if (listing.shape == GridListing::listNone)
            continue;
        const CellRange range = cellRangeOf(bubbles[i], columns, rows);
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                out[cursor[r * columns + c]++] = i;
    }
    state.gridCellBubbles.resize(listed);
}

void refreshBubbleGridPlain(GameState& state)
{
    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    state.gridCellStart.assign(columns * rows + 1, 0);
    for (const Bubble& b : state.bubbles)
    {
        const CellRange range = cellRangeOf(b, columns, rows);
        if (range.empty)
            continue;
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                ++state.gridCellStart[r * columns + c + 1];
    }
    for (std::size_t k = 1; k < state.gridCellStart.size(); ++k)
        state.gridCellStart[k] += state.gridCellStart[k - 1];
    state.gridCellBubbles.assign(state.gridCellStart.back(), 0);
    std::vector<u64> cursor = state.gridCellStart;
    for (u64 i = 0; i < state.bubbles.size(); ++i)
    {
        const CellRange range = cellRangeOf(state.bubbles[i], columns, rows);
        if (range.empty)
            continue;
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                state.gridCellBubbles[cursor[r * columns + c]++] = i;
    }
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

#if defined(__SSE2__)
namespace
{
// Four bubbles' updateBubble in SSE2 registers, a bubble per lane, with the
// same float operations and the same strict comparisons (NaN takes no
// branch).
void updateFourBubbles(Bubble* b, float deltaTimeMs)
{
    static_assert(sizeof(Bubble) == 32 && offsetof(Bubble, position) == 0 && offsetof(Bubble, velocity) == 8 &&
                  offsetof(Bubble, scale) == 16 && offsetof(Bubble, radius) == 20 && offsetof(Bubble, rotation) == 24 &&
                  offsetof(Bubble, type) == 28 && sizeof(BubbleType) == 1);
    // Each load is one bubble's x, y, velocity x and y, or its scale,
    // radius, rotation and type byte with padding; transposed, each
    // register holds one field of the four bubbles, as named.
    __m128 x        = _mm_loadu_ps(&b[0].position.x);
    __m128 y        = _mm_loadu_ps(&b[1].position.x);
    __m128 vx       = _mm_loadu_ps(&b[2].position.x);
    __m128 vy       = _mm_loadu_ps(&b[3].position.x);
    __m128 scale    = _mm_loadu_ps(&b[0].scale);
    __m128 radius   = _mm_loadu_ps(&b[1].scale);
    __m128 rotation = _mm_loadu_ps(&b[2].scale);
    __m128 type     = _mm_loadu_ps(&b[3].scale);
    _MM_TRANSPOSE4_PS(x, y, vx, vy);
    _MM_TRANSPOSE4_PS(scale, radius, rotation, type);

    const __m128  dt       = _mm_set1_ps(deltaTimeMs);
    const __m128i typeByte = _mm_set1_epi32(0xFF);
    const __m128  bomb     = _mm_castsi128_ps(
             _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(type), typeByte), _mm_set1_epi32(static_cast<int>(BubbleType::Bomb))));
    rotation = _mm_or_ps(_mm_and_ps(bomb, _mm_add_ps(rotation, _mm_set1_ps(0.01f * deltaTimeMs))), _mm_andnot_ps(bomb, rotation));

    x = _mm_add_ps(x, _mm_mul_ps(vx, dt));
    y = _mm_add_ps(y, _mm_mul_ps(vy, dt));

    const __m128 width       = _mm_set1_ps(boundaries.x);
    const __m128 height      = _mm_set1_ps(boundaries.y);
    const __m128 zero        = _mm_setzero_ps();
    const __m128 minusRadius = _mm_xor_ps(radius, _mm_set1_ps(-0.f));
    const __m128 pastRight   = _mm_cmpgt_ps(_mm_sub_ps(x, radius), width);
    const __m128 pastLeft    = _mm_andnot_ps(pastRight, _mm_cmplt_ps(_mm_add_ps(x, radius), zero));
    x                        = _mm_or_ps(_mm_and_ps(pastRight, minusRadius), _mm_andnot_ps(pastRight, x));
    x                        = _mm_or_ps(_mm_and_ps(pastLeft, _mm_add_ps(radius, width)), _mm_andnot_ps(pastLeft, x));

    const __m128 sunk  = _mm_cmpgt_ps(_mm_sub_ps(y, radius), height);
    const __m128 risen = _mm_andnot_ps(sunk, _mm_cmplt_ps(_mm_add_ps(y, radius), zero));
    y                  = _mm_or_ps(_mm_and_ps(sunk, minusRadius), _mm_andnot_ps(sunk, y));
    y                  = _mm_or_ps(_mm_and_ps(risen, _mm_add_ps(radius, height)), _mm_andnot_ps(risen, y));
    vy                 = _mm_andnot_ps(sunk, vy);
    type               = _mm_andnot_ps(_mm_and_ps(sunk, _mm_castsi128_ps(typeByte)), type); // Normal is 0; the padding stays
    static_assert(static_cast<int>(BubbleType::Normal) == 0);
    vy = _mm_add_ps(vy, _mm_set1_ps(0.00005f * deltaTimeMs));

    _MM_TRANSPOSE4_PS(x, y, vx, vy);
    _MM_TRANSPOSE4_PS(scale, radius, rotation, type);
    _mm_storeu_ps(&b[0].position.x, x);
    _mm_storeu_ps(&b[1].position.x, y);
    _mm_storeu_ps(&b[2].position.x, vx);
    _mm_storeu_ps(&b[3].position.x, vy);
    _mm_storeu_ps(&b[0].scale, scale);
    _mm_storeu_ps(&b[1].scale, radius);
    _mm_storeu_ps(&b[2].scale, rotation);
    _mm_storeu_ps(&b[3].scale, type);
}
} // namespace
#endif

void updateBubbles(Bubble* bubbles, std::size_t count, float deltaTimeMs)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        updateFourBubbles(bubbles + i, deltaTimeMs);
#endif
    for (; i < count; ++i)
        updateBubble(bubbles[i], deltaTimeMs);
}

void updateBubbleWorld(GameState& state, const GameResources& resources)
{
    const float bubbleRectWidth = resources.rects.bubble.width;

    topUpBubbles(state, bubbleRectWidth);
    refreshBubbleGrid(state);

    // Without a click or a single finger there is nothing to pop between
    // the steps.
    if (!state.clickPending && state.fingerPositions.size() != 1)
    {
        updateBubbles(state.bubbles.data(), state.bubbles.size(), state.deltaTimeMs);
        separateBubbles(state);
        return;
    }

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
