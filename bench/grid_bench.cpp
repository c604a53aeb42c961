// Cost of the bubble grid rebuild and the collision pass from the starting
// 250 bubbles up to 50,000, with heap allocations counted per iteration.
#include "../tests/support/CountingAllocator.hpp"
#include "BubbleWorld.hpp"
#include "game/Bubbles.hpp"
#include "game/GameState.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

namespace
{
using wf::bench::frameMs;

// The settled world of `count` bubbles, built once per count and copied.
wf::GameState makeWorld(wf::u64 count)
{
    static std::map<wf::u64, wf::GameState> settled;
    const auto                              found = settled.find(count);
    if (found != settled.end())
        return found->second;
    return settled.emplace(count, wf::bench::settledBubbleWorld(count)).first->second;
}

void reportAllocations(benchmark::State& bench, std::size_t before, std::size_t listed)
{
    bench.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(wf::test::allocationCount() - before) / static_cast<double>(bench.iterations()));
    bench.counters["listed"] = static_cast<double>(listed);
}

// Each pass against its plain twin (held equal to it bit for bit): their
// ratio is what the fast one buys.
template <void (*refresh)(wf::GameState&)>
void timeGridRebuild(benchmark::State& bench)
{
    wf::GameState     state  = makeWorld(static_cast<wf::u64>(bench.range(0)));
    const std::size_t before = wf::test::allocationCount();
    for (auto _ : bench)
    {
        refresh(state);
        benchmark::DoNotOptimize(state.gridCellBubbles.data());
    }
    reportAllocations(bench, before, state.gridCellBubbles.size());
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

// The pass alone on the same positions every time: the bubbles are put
// back outside the timed region, so every iteration resolves the same
// overlaps.
template <void (*separate)(wf::GameState&)>
void timeCollisionPass(benchmark::State& bench)
{
    wf::GameState state = makeWorld(static_cast<wf::u64>(bench.range(0)));
    wf::refreshBubbleGrid(state);
    const std::vector<wf::Bubble> start  = state.bubbles;
    const std::size_t             before = wf::test::allocationCount();
    for (auto _ : bench)
    {
        separate(state);
        benchmark::DoNotOptimize(state.bubbles.data());
        bench.PauseTiming();
        std::copy(start.begin(), start.end(), state.bubbles.begin());
        bench.ResumeTiming();
    }
    reportAllocations(bench, before, state.gridCellBubbles.size());
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void separateWidest(wf::GameState& state)
{
    wf::separateBubbles(state);
}

// The AVX2 way, for processors without AVX-512.
void separateEightWide(wf::GameState& state)
{
    wf::separateBubbles(state, wf::CollisionSifting::eightWide);
}

// The SSE2 way, for processors without AVX2.
void separateFourWide(wf::GameState& state)
{
    wf::separateBubbles(state, wf::CollisionSifting::fourWide);
}

// The bubble share of a frame without pointer input: grid, motion, pushes.
void BM_BubbleFrame(benchmark::State& bench)
{
    wf::GameState     state  = makeWorld(static_cast<wf::u64>(bench.range(0)));
    const std::size_t before = wf::test::allocationCount();
    for (auto _ : bench)
    {
        wf::refreshBubbleGrid(state);
        for (wf::Bubble& b : state.bubbles)
            wf::updateBubble(b, frameMs);
        wf::separateBubbles(state);
        benchmark::DoNotOptimize(state.bubbles.data());
    }
    reportAllocations(bench, before, state.gridCellBubbles.size());
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}

void bubbleCounts(benchmark::internal::Benchmark* b)
{
    for (const int count : {250, 1000, 5000, 10000, 50000})
        b->Arg(count);
    b->Unit(benchmark::kMicrosecond);
}
} // namespace

BENCHMARK(timeGridRebuild<wf::refreshBubbleGrid>)->Name("BM_RefreshBubbleGrid")->Apply(bubbleCounts);
BENCHMARK(timeCollisionPass<separateWidest>)->Name("BM_SeparateBubbles")->Apply(bubbleCounts);
BENCHMARK(timeCollisionPass<separateEightWide>)->Name("BM_SeparateBubblesEightWide")->Apply(bubbleCounts);
BENCHMARK(timeCollisionPass<separateFourWide>)->Name("BM_SeparateBubblesFourWide")->Apply(bubbleCounts);
BENCHMARK(timeGridRebuild<wf::refreshBubbleGridPlain>)->Name("BM_RefreshBubbleGridPlain")->Apply(bubbleCounts);
BENCHMARK(timeCollisionPass<wf::separateColumnByColumn>)->Name("BM_SeparateColumnByColumn")->Apply(bubbleCounts);
BENCHMARK(BM_BubbleFrame)->Apply(bubbleCounts);
