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
