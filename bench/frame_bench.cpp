// The world's share of a frame, everything but the GPU and the wait for the
// display: wf::simulateFrame then wf::fillWorldBatch, from the starting 250
// bubbles up to 50,000 with 20,000 particles and 200 cats (50 of each kind
// the shop sells) in the field. Heap allocations are counted per frame, and
// a separate run counts them over 1,000 frames after warm-up.
//
// Needs the game's resources (WF_BINARY_DIR=<build dir>, or run from the
// build directory) and a display for the hidden GL context the font needs:
// run under xvfb-run, as scripts/bench.sh does.
#include "../tests/support/CountingAllocator.hpp"
#include "FrameWorld.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
using wf::bench::World;
using wf::bench::WorldSize;

constexpr std::size_t loadParticles = 20000;
constexpr std::size_t loadCats      = 200;
// Bubbles start spread evenly and at rest; after one sink through the world
// (about 5.5 s, 800 frames of 7 ms) they crowd the top rows, where they
// come back slowly, and the collision pass costs its steady amount.
constexpr int warmUpFrames = 1000;

bool assetsReady(benchmark::State& bench)
{
    if (wf::bench::assets().ok())
        return true;
    bench.SkipWithError(wf::bench::assets().error.c_str());
    return false;
}

// Frames of the given world. With `holdParticles` the particles are put
// back to the load between frames with the timer stopped; without, the
// field keeps whatever the cats' pops, stars, bombs and hexes leave in it.
// Reports the load the frames actually ran with.
void runFrames(benchmark::State& bench, WorldSize size, bool holdParticles)
{
    if (!assetsReady(bench))
        return;
    World world(wf::bench::assets(), size);
    world.warmUp(warmUpFrames);

    double      particleSum = 0.0, textSum = 0.0, vertexSum = 0.0;
    std::size_t allocations = 0;
    for (auto _ : bench)
    {
        const std::size_t before = wf::test::allocationCount();
        world.frame();
        allocations += wf::test::allocationCount() - before;
        benchmark::DoNotOptimize(world.batch.getStorage().vertices.data());

        particleSum += static_cast<double>(world.state.particles.size());
        textSum += static_cast<double>(world.state.textParticles.size());
        vertexSum += static_cast<double>(world.batch.getStorage().vertices.size());
        if (holdParticles)
        {
            bench.PauseTiming();
            world.refill();
            bench.ResumeTiming();
        }
    }

    const auto frames              = static_cast<double>(bench.iterations());
    bench.counters["bubbles"]      = static_cast<double>(world.state.bubbles.size());
    bench.counters["cats"]         = static_cast<double>(world.state.cats.size());
    bench.counters["particles"]    = particleSum / frames;
    bench.counters["rewardTexts"]  = textSum / frames;
    bench.counters["vertices"]     = vertexSum / frames;
    bench.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
}

// The field as every run starts it: 250 bubbles and nothing else.
void BM_StartingFrame(benchmark::State& bench)
{
    runFrames(bench, WorldSize{.bubbles = 250, .particles = 0, .cats = 0}, false);
}

// From 250 to 50,000 bubbles, with 20,000 particles and 200 cats.
void BM_LoadedFrame(benchmark::State& bench)
{
    runFrames(bench, WorldSize{.bubbles = static_cast<wf::u64>(bench.range(0)), .particles = loadParticles, .cats = loadCats},
              true);
}

// The same field left to itself: the cats' own output decides how many
// particles and reward texts there are (a bomb set off among 50,000
// bubbles pays and bursts a thousand of them at once).
void BM_CatsOwnParticles(benchmark::State& bench)
{
    runFrames(bench, WorldSize{.bubbles = static_cast<wf::u64>(bench.range(0)), .particles = loadParticles, .cats = loadCats},
              false);
}

// The two halves of the loaded frame, to see where it goes.
void BM_LoadedSimulateOnly(benchmark::State& bench)
{
    if (!assetsReady(bench))
        return;
    World world(wf::bench::assets(), WorldSize{static_cast<wf::u64>(bench.range(0)), loadParticles, loadCats});
    world.warmUp(warmUpFrames);
    for (auto _ : bench)
    {
        wf::simulateFrame(world.state, world.resources);
        bench.PauseTiming();
        world.refill();
        bench.ResumeTiming();
    }
}

void BM_LoadedFillOnly(benchmark::State& bench)
{
    if (!assetsReady(bench))
        return;
    World world(wf::bench::assets(), WorldSize{static_cast<wf::u64>(bench.range(0)), loadParticles, loadCats});
    world.warmUp(warmUpFrames);
    for (auto _ : bench)
    {
        wf::fillWorldBatch(world.batch, world.state, world.resources.rects, world.scratch, wf::DrawPath::Lean);
        benchmark::DoNotOptimize(world.batch.getStorage().vertices.data());
    }
}

// A thousand frames after warm-up, allocations counted across all of them
// (the particle refill between frames is not counted: it stands in for
// pops that the frames would otherwise have made).
void BM_SteadyFrameAllocations(benchmark::State& bench)
{
    if (!assetsReady(bench))
        return;
    const bool      loaded = bench.range(1) != 0;
    const WorldSize size   = loaded ? WorldSize{static_cast<wf::u64>(bench.range(0)), loadParticles, loadCats}
                                    : WorldSize{static_cast<wf::u64>(bench.range(0)), 0, 0};
    World           world(wf::bench::assets(), size);
    // Also long enough for the arrays to reach their working size: the
    // reward texts of the largest blasts come a few seconds into the run.
    world.warmUp(warmUpFrames);

    constexpr int countedFrames = 1000;
    std::size_t   allocations   = 0;
    for (auto _ : bench)
    {
        for (int i = 0; i < countedFrames; ++i)
        {
            const std::size_t before = wf::test::allocationCount();
            world.frame();
            allocations += wf::test::allocationCount() - before;
            if (loaded)
                world.refill();
        }
    }
    bench.counters["frames"]      = static_cast<double>(countedFrames) * static_cast<double>(bench.iterations());
    bench.counters["allocations"] = static_cast<double>(allocations);
}

void bubbleCurve(benchmark::internal::Benchmark* b)
{
    for (const int count : {250, 1000, 2500, 5000, 10000, 25000, 50000})
        b->Arg(count);
    b->ArgName("bubbles");
    b->Unit(benchmark::kMicrosecond);
}
} // namespace

// Fixed frame counts: every run times the same deterministic frames (the
// world is seeded), so runs before and after a change compare like for like.
BENCHMARK(BM_StartingFrame)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedFrame)->Apply(bubbleCurve)->Iterations(200);
BENCHMARK(BM_CatsOwnParticles)->Arg(5000)->Arg(50000)->ArgName("bubbles")->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedSimulateOnly)
    ->Arg(250)
    ->Arg(5000)
    ->Arg(50000)
    ->ArgName("bubbles")
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedFillOnly)->Arg(250)->Arg(5000)->Arg(50000)->ArgName("bubbles")->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyFrameAllocations)
    ->Args({250, 0})
    ->Args({50000, 1})
    ->ArgNames({"bubbles", "loaded"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
