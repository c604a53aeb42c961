#pragma once

#include "game/Types.hpp"
#include "game/World.hpp"

#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace wf
{
struct GameState;
struct GameResources;

// bubbleRectWidth is the width of the Normal bubble's atlas rectangle.
[[nodiscard]] Bubble makeRandomBubble(float bubbleRectWidth);
void                 respawnBubble(Bubble& bubble, float bubbleRectWidth);
void                 topUpBubbles(GameState& state, float bubbleRectWidth);

[[nodiscard]] CellRange bubbleCellRange(const Bubble& bubble, u64 gridColumns, u64 gridRows);

#if defined(__SSE2__)
// Centre and radius of four bubbles in a row, one bubble to a lane, for the
// loops that read every bubble of the field.
struct FourBubbles
{
    __m128 x, y, radius;
};

[[gnu::always_inline]] inline FourBubbles loadFourBubbles(const Bubble* b)
{
    static_assert(offsetof(Bubble, position) == 0 && offsetof(Bubble, radius) == 20 &&
                  offsetof(Bubble, scale) + 16 <= sizeof(Bubble));
    // x, y from the first 16 bytes of each, the radius from the 16 that
    // start at the scale.
    const __m128 p01 = _mm_unpacklo_ps(_mm_loadu_ps(&b[0].position.x), _mm_loadu_ps(&b[1].position.x));
    const __m128 p23 = _mm_unpacklo_ps(_mm_loadu_ps(&b[2].position.x), _mm_loadu_ps(&b[3].position.x));
    const __m128 q01 = _mm_unpacklo_ps(_mm_loadu_ps(&b[0].scale), _mm_loadu_ps(&b[1].scale));
    const __m128 q23 = _mm_unpacklo_ps(_mm_loadu_ps(&b[2].scale), _mm_loadu_ps(&b[3].scale));
    return FourBubbles{_mm_movelh_ps(p01, p23), _mm_movehl_ps(p23, p01), _mm_movehl_ps(q23, q01)};
}
#endif

void refreshBubbleGrid(GameState& state);
// The rebuild as the rule reads: count every cell of every range, column by
// column, prefix sums, then list each bubble in index order. Only the cell
// runs (gridCellStart, gridCellBubbles); it allocates. refreshBubbleGrid
// must list exactly what this lists, and the tests hold it to that.
void refreshBubbleGridPlain(GameState& state);
void updateBubble(Bubble& bubble, float deltaTimeMs);
// updateBubble for every bubble in order, several at a time where the
// processor can: the same results, bit for bit.
void updateBubbles(Bubble* bubbles, std::size_t count, float deltaTimeMs);

// How the collision pass works through its pairs: sifting out, four or
// eight at a time, those too far apart to meet before it pushes the rest,
// or sixteen lanes at a time with nothing sifted out. Every way leaves the
// bubbles in the same places. `widest` takes the widest this processor
// offers, the others pin one for tests to compare. Sixteen-wide falls back
// to eight where the processor lacks AVX-512, eight to four where it lacks
// AVX2, and all to the plain walk off x86.
enum class CollisionSifting
{
    widest,
    fourWide,
    eightWide,
    sixteenWide
};

void separateBubbles(GameState& state, CollisionSifting sifting = CollisionSifting::widest);
// The collision pass as the rule reads: cells column by column, in each
// cell every pair i < j of its run, each pair against the positions of the
// moment. separateBubbles must leave every bubble exactly where this does.
void separateColumnByColumn(GameState& state);
// The rule for one pair, both moved in place when they collide.
void pushBubblesApart(Bubble& a, Bubble& b);

// The whole bubble step of a frame: top up, rebuild the grid, move each
// bubble and run the pointer's pop checks on it, then separate.
void updateBubbleWorld(GameState& state, const GameResources& resources);
} // namespace wf
