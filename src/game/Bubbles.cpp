#include "game/Bubbles.hpp"

#include "game/GameState.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
    state.gridListsWideBubble = false;

    const Bubble* bubbles  = state.bubbles.data();
    GridListing*  listings = state.gridBubbleListings.data();
    u64*          start    = state.gridCellStart.data();

    // Counts go one slot after their cell's own. A range of at most two
    // cells per axis (nearly all of them) counts all four corners, adding 0
    // to slot 0 for the ones it lacks: bubbles span one or two cells per
    // axis about equally often, and a branch on it mispredicts for every
    // other bubble.
    for (std::size_t i = 0; i < count; ++i)
    {
        const GridListing listing = listingOf(bubbles[i], columns, rows);
        listings[i]               = listing;
        if (listing.shape < GridListing::listWide)
        {
            const u64 hasRight = listing.shape & GridListing::listRight;
            const u64 hasDown  = (listing.shape & GridListing::listDown) >> 1;
            const u64 both     = hasRight & hasDown;
            const u64 cell     = listing.firstCell;
            start[cell + 1] += 1;
            start[orElse(cell + 2, hasRight, 0)] += hasRight;
            start[orElse(cell + columns + 1, hasDown, 0)] += hasDown;
            start[orElse(cell + columns + 2, both, 0)] += both;
            continue;
        }
        if (listing.shape == GridListing::listNone)
            continue;
        state.gridListsWideBubble = true;
        const CellRange range     = cellRangeOf(bubbles[i], columns, rows);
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
        const GridListing listing = listings[i];
        if (listing.shape < GridListing::listWide)
        {
            const u64 hasRight = listing.shape & GridListing::listRight;
            const u64 hasDown  = (listing.shape & GridListing::listDown) >> 1;
            const u64 both     = hasRight & hasDown;
            const u64 cell     = listing.firstCell;
            const u64 right    = orElse(cell + 1, hasRight, cellCount);
            const u64 down     = orElse(cell + columns, hasDown, cellCount);
            const u64 corner   = orElse(cell + columns + 1, both, cellCount);
            out[cursor[cell]++] = i;
            out[cursor[down]]   = i;
            cursor[down] += hasDown;
            out[cursor[right]] = i;
            cursor[right] += hasRight;
            out[cursor[corner]] = i;
            cursor[corner] += both;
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
