// Cats are updated every frame, status texts included: once warmed up, a
// frame of acting cats must not touch the heap.

#include "cats_fixture.hpp"
#include "support/CountingAllocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace wf::cats_test
{
namespace
{
class SilentSounds final : public SoundPlayer
{
public:
    void play(SoundId) override {}
    void setPitch(SoundId, float) override {}
};

using CatAllocation = CatWorld;

TEST_F(CatAllocation, ActingCatsDoNotAllocateOnceWarm)
{
    SilentSounds        silent;
    const GameResources quiet{rects, *font, silent};

    // One cat of each kind in a row, each with bubbles in its circle; every
    // cat is ready every frame.
    for (int i = 0; i < 3; ++i)
    {
        const float x = 1000.f + 600.f * static_cast<float>(i);
        placeCat(CatType::Normal, {x, 400.f});
        placeCat(CatType::Uni, {x + 150.f, 400.f});
        placeCat(CatType::Devil, {x + 300.f, 300.f});
        placeCat(CatType::Witch, {x + 150.f, 450.f});
        addBubble({x + 10.f, 400.f});
        addBubble({x + 150.f, 300.f});
        addBubble({x + 310.f, 400.f});
    }
    state.catCooldownByType.fill(16.f);
    const std::vector<Bubble> layout = state.bubbles;
    refreshBubbleGrid(state);
    state.particles.reserve(4096);
    state.textParticles.reserve(256);

    const auto oneFrame = [&]
    {
        // Same bubbles every frame, so every cat always finds its target.
        std::copy(layout.begin(), layout.end(), state.bubbles.begin());
        state.particles.clear();
        state.textParticles.clear();
        state.deltaTimeMs = 16.f;
        updateCatDragging(state, input);
        updateCats(state, quiet);
    };

    // Warm up until the statuses are as long as they will get while counted
    // (two digits for one hit a frame, three for a witch's three): every
    // glyph is cached and every text has room for its string. A status
    // shows last frame's count and is laid out a frame later still.
    for (int i = 0; i < 36; ++i)
        oneFrame();
    for (const Cat& cat : state.cats)
        ASSERT_GE(cat.hits, 10) << "every cat must be acting for this test to mean anything";

    const i32         hitsBefore        = state.cats[0].hits;
    const std::size_t allocationsBefore = test::allocationCount();
    for (int i = 0; i < 50; ++i)
        oneFrame();
    const std::size_t allocations = test::allocationCount() - allocationsBefore;

    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(state.cats[0].hits, hitsBefore) << "cats acted while counted";
    EXPECT_LT(state.cats[0].hits, 100) << "still two digits";
    EXPECT_GE(state.cats[3].hits, 100);
    EXPECT_LT(state.cats[3].hits, 1000) << "the witch still has three digits";
}
} // namespace
} // namespace wf::cats_test
