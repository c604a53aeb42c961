#include "game/Bubbles.hpp"

#include "game/GameState.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"

#include <algorithm>
#include <cmath>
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

void refreshBubbleGrid(GameState& state)
{
    const u64 columns   = state.gridColumns;
    const u64 rows      = state.gridRows;
    const u64 cellCount = columns * rows;

    // assign() and resize() reuse the capacity of earlier frames: no
    // allocation once grown.
    state.gridCellStart.assign(cellCount + 1, 0);
    // Each bubble's range is worked out once and read by both passes.
    state.gridBubbleRanges.resize(state.bubbles.size());

    for (std::size_t i = 0; i < state.bubbles.size(); ++i)
    {
        const CellRange range       = bubbleCellRange(state.bubbles[i], columns, rows);
        state.gridBubbleRanges[i] = range;
        if (range.empty)
            continue;
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                ++state.gridCellStart[r * columns + c + 1];
    }

    for (u64 k = 1; k < state.gridCellStart.size(); ++k)
        state.gridCellStart[k] += state.gridCellStart[k - 1];

    state.gridCellBubbles.resize(state.gridCellStart.back());
    state.gridCellCursor.assign(state.gridCellStart.begin(), state.gridCellStart.end());

    for (u64 i = 0; i < state.bubbles.size(); ++i)
    {
        const CellRange& range = state.gridBubbleRanges[i];
        if (range.empty)
            continue;
        for (u64 c = range.firstColumn; c <= range.lastColumn; ++c)
            for (u64 r = range.firstRow; r <= range.lastRow; ++r)
                state.gridCellBubbles[state.gridCellCursor[r * columns + c]++] = i;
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

void separateBubbles(GameState& state)
{
    const u64 columns = state.gridColumns;
    const u64 rows    = state.gridRows;
    if (state.gridCellStart.size() != columns * rows + 1)
        return; // no grid built yet

    for (u64 c = 0; c < columns; ++c)
    {
        for (u64 r = 0; r < rows; ++r)
        {
            const u64 k     = r * columns + c;
            const u64 begin = state.gridCellStart[k];
            const u64 end   = state.gridCellStart[k + 1];

            for (u64 i = begin; i < end; ++i)
            {
                // A cell lists a bubble once, so B is never A: A can live in
                // locals for the inner loop and be stored once after it.
                Bubble&      a  = state.bubbles[state.gridCellBubbles[i]];
                sf::Vector2f ap = a.position;
                const float  ar = a.radius;
                const float  a2 = ar * ar;

                for (u64 j = i + 1; j < end; ++j)
                {
                    Bubble& b = state.bubbles[state.gridCellBubbles[j]];

                    const sf::Vector2f d     = b.position - ap;
                    const float        dist2 = d.x * d.x + d.y * d.y;
                    const float        b2    = b.radius * b.radius;
                    const float        sum2  = a2 + b2;

                    // Coincident centres have no direction to push along.
                    if (dist2 >= sum2 || dist2 == 0.f)
                        continue;

                    const float        dist    = std::sqrt(dist2);
                    const float        overlap = (ar + b.radius) - dist;
                    const sf::Vector2f push    = (d / dist) * overlap * 0.025f;

                    // The larger bubble gives way less.
                    ap -= push * (b2 / sum2);
                    b.position += push * (a2 / sum2);
                }

                a.position = ap;
            }
        }
    }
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
