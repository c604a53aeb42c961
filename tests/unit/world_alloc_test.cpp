#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "support/CountingAllocator.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace wf
{
namespace
{
using test::WorldFixture;

// The recording player stores its calls; this one keeps nothing.
class SilentSoundPlayer final : public SoundPlayer
{
public:
    void play(SoundId) override {}
    void setPitch(SoundId, float) override {}
};

template <typename F>
std::size_t allocationsDuring(F&& work)
{
    const std::size_t before = wf::test::allocationCount();
    work();
    return wf::test::allocationCount() - before;
}

void moveGridAndSeparate(GameState& state)
{
    refreshBubbleGrid(state);
    for (Bubble& b : state.bubbles)
        updateBubble(b, state.deltaTimeMs);
    separateBubbles(state);
}

TEST(WorldAllocationTest, CounterSeesAllocations)
{
    // Without this, a broken counter would pass every check below.
    std::vector<int> v;
    EXPECT_GE(allocationsDuring([&] { v.resize(1000); }), 1u);
}

TEST(WorldAllocationTest, GridAndCollisionsAllocateNothingOnceGrown)
{
    seedRndFloat(17u);
    for (const u64 count : {250u, 5000u, 20000u})
    {
        SCOPED_TRACE(count);
        WorldFixture f;
        f.state.targetBubbleCount = count;
        f.setDeltaTime(7.f);
        topUpBubbles(f.state, f.resources.rects.bubble.width);

        // The first rebuilds grow the arrays; bubbles crossing cell borders
        // change the listing length a little from frame to frame.
        for (int frame = 0; frame < 20; ++frame)
            moveGridAndSeparate(f.state);
        f.state.gridCellBubbles.reserve(f.state.gridCellBubbles.size() * 2);

        EXPECT_EQ(allocationsDuring(
                      [&]
                      {
                          for (int frame = 0; frame < 60; ++frame)
                              moveGridAndSeparate(f.state);
                      }),
                  0u);
    }
}

TEST(WorldAllocationTest, BubbleStepWithoutPopsAllocatesNothing)
{
    seedRndFloat(18u);
    WorldFixture f;
    f.setDeltaTime(16.f);
    updateBubbleWorld(f.state, f.resources); // first frame: spawn and grow
    f.state.gridCellBubbles.reserve(f.state.gridCellBubbles.size() * 2);

    EXPECT_EQ(allocationsDuring(
                  [&]
                  {
                      for (int frame = 0; frame < 300; ++frame)
                          updateBubbleWorld(f.state, f.resources);
                  }),
              0u);

    // More bubbles: the frame that adds them may grow the arrays, the
    // following ones allocate nothing again.
    f.state.targetBubbleCount = 2316;
    updateBubbleWorld(f.state, f.resources);
    f.state.gridCellBubbles.reserve(f.state.gridCellBubbles.size() * 2);
    EXPECT_EQ(allocationsDuring(
                  [&]
                  {
                      for (int frame = 0; frame < 100; ++frame)
                          updateBubbleWorld(f.state, f.resources);
                  }),
              0u);
}

TEST(WorldAllocationTest, BlastAllocatesNothingBeyondItsParticles)
{
    seedRndFloat(19u);
    WorldFixture f;
    f.state.targetBubbleCount = 20000;
    f.setDeltaTime(0.f);
    updateBubbleWorld(f.state, f.resources);
    f.state.particles.reserve(200000);
    f.state.textParticles.reserve(5000);
    SilentSoundPlayer   silent;
    const GameResources resources{f.rects, f.resources.font, silent};

    std::size_t popped = 0;
    EXPECT_EQ(allocationsDuring(
                  [&]
                  {
                      const std::size_t textsBefore = f.state.textParticles.size();
                      popBubble(f.state, BubbleType::Bomb, 1, 1, 6830.f, 384.f, resources);
                      popped = f.state.textParticles.size() - textsBefore - 1;
                  }),
              0u);
    // A dense world: the 9 x 9 block holds many bubbles.
    EXPECT_GT(popped, 100u);
}
} // namespace
} // namespace wf
