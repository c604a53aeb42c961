#pragma once

// The bubble world the collision benchmarks share: `count` bubbles after
// 1,000 frames of 7 ms. Every bubble has sunk through the world at least
// once, so sunk ones crowd the top rows as in play, the grid arrays have
// grown and the pushes run at their usual load.

#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"

#include <string>
#include <vector>

namespace wf::bench
{
inline constexpr float bubbleRectWidth = 512.f;
inline constexpr float frameMs         = 7.f; // one frame at 144 per second

inline GameState settledBubbleWorld(u64 count)
{
    seedRndFloat(1234u);
    GameState state         = makeInitialGameState(std::vector<std::string>(90, "Cat"));
    state.targetBubbleCount = count;
    state.deltaTimeMs       = frameMs;
    topUpBubbles(state, bubbleRectWidth);
    for (int frame = 0; frame < 1000; ++frame)
    {
        refreshBubbleGrid(state);
        for (Bubble& b : state.bubbles)
            updateBubble(b, frameMs);
        separateBubbles(state);
    }
    return state;
}
} // namespace wf::bench
