#pragma once

#include "game/Types.hpp"
#include "game/World.hpp"

#include <cstddef>

namespace wf
{
struct GameState;
struct GameResources;

// bubbleRectWidth is the width of the Normal bubble's atlas rectangle.
[[nodiscard]] Bubble makeRandomBubble(float bubbleRectWidth);
void                 respawnBubble(Bubble& bubble, float bubbleRectWidth);
void                 topUpBubbles(GameState& state, float bubbleRectWidth);

[[nodiscard]] CellRange bubbleCellRange(const Bubble& bubble, u64 gridColumns, u64 gridRows);

void refreshBubbleGrid(GameState& state);
void updateBubble(Bubble& bubble, float deltaTimeMs);
// updateBubble for every bubble in order, several at a time where the
// processor can: the same results, bit for bit.
void updateBubbles(Bubble* bubbles, std::size_t count, float deltaTimeMs);

// How the collision pass sifts out pairs too far apart to meet before it
// pushes the rest; every way leaves the bubbles in the same places.
// `widest` takes the widest this processor offers, the others pin one for
// tests to compare. Eight-wide falls back to four where the processor
// lacks AVX2, and both to the plain walk off x86.
enum class CollisionSifting
{
    widest,
    fourWide,
    eightWide
};

void separateBubbles(GameState& state, CollisionSifting sifting = CollisionSifting::widest);

// The whole bubble step of a frame: top up, rebuild the grid, move each
// bubble and run the pointer's pop checks on it, then separate.
void updateBubbleWorld(GameState& state, const GameResources& resources);
} // namespace wf
