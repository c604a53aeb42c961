// Cats are updated every frame, status texts included: once warmed up, a
// frame of acting cats must not touch the heap.

#include "cats_fixture.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocationCount{0};

void* countedAllocate(std::size_t size)
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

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

    const i32 hitsBefore = state.cats[0].hits;
    allocationCount = 0;
    countingAllocations = true;
    for (int i = 0; i < 50; ++i)
        oneFrame();
    countingAllocations = false;

    EXPECT_EQ(allocationCount.load(), 0);
    EXPECT_GT(state.cats[0].hits, hitsBefore) << "cats acted while counted";
    EXPECT_LT(state.cats[0].hits, 100) << "still two digits";
    EXPECT_GE(state.cats[3].hits, 100);
    EXPECT_LT(state.cats[3].hits, 1000) << "the witch still has three digits";
}
} // namespace
} // namespace wf::cats_test
