// Memory over an hour of simulated play at 7 ms frames (514,260 frames: 8,571 a minute)
// with many cats and bombs: 40 ordinary cats, 40 unicats, 40 devilcats
// turning bubbles into bombs that the ordinary cats set off, 12 witch cats
// hexing them all into acting, 2316 bubbles, a player clicking now and then
// and scrolling, and the world batch filled every frame as for drawing.
// Every simulated minute it notes the heap in use (mallinfo2) and the
// resident set; once the arrays have grown to their working sizes the heap
// must stay flat.
//
// Run from the build directory (it reads resources/, or the one under
// $WF_BINARY_DIR):
//   ./bench/memory_soak_bench
// WF_MEMSOAK_MINUTES shortens or lengthens the simulated time.

#include "FrameWorld.hpp"
#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Random.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Simulation.hpp"
#include "game/Sound.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Context.hpp>
#include <SFML/Window/Event.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wf
{
namespace
{
constexpr float       frameMs         = 7.f;
constexpr std::size_t framesPerMinute = 60000 / 7; // 8571

double heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long          pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void buyCats(GameState& state, const GameResources& resources, CatType type, int count, std::mt19937& random)
{
    for (int i = 0; i < count; ++i)
    {
        // Spread over the whole field, as a player places them.
        state.mouseWorldPosition = {std::uniform_real_distribution<float>(50.f, 13610.f)(random),
                                    std::uniform_real_distribution<float>(60.f, 700.f)(random)};
        buyCat(state, type, resources);
    }
    for (Cat& cat : state.cats)
        cat.dragTimer = 0.f; // all placed
}

void clickAt(GameState& state, sf::Vector2i pixel)
{
    sf::Event press{};
    press.type               = sf::Event::MouseButtonPressed;
    press.mouseButton.button = sf::Mouse::Left;
    press.mouseButton.x      = pixel.x;
    press.mouseButton.y      = pixel.y;
    handleInputEvent(state, press);
}

void BM_HourOfPlayMemory(benchmark::State& benchState)
{
    const char*       minutesText = std::getenv("WF_MEMSOAK_MINUTES");
    const std::size_t minutes     = minutesText != nullptr ? std::strtoul(minutesText, nullptr, 10) : 60;

    // The real sprite sizes and the game font; the atlas itself is never drawn.
    const bench::Assets& assets = bench::assets();
    if (!assets.ok())
    {
        benchState.SkipWithError(assets.error.c_str());
        return;
    }
    const AtlasRects&   rects = assets.rects;
    const auto&         font  = assets.font;
    bench::SilentSounds sounds;
    const GameResources resources{rects, *font, sounds};
    CPUDrawableBatch    batch;
    WorldBatchScratch   scratch(*font);
    Text                moneyText(*font, "$0", 32);
    Text                comboText(*font, "x1", 24);

    for (auto _ : benchState)
    {
        seedRndFloat(7);
        std::mt19937 random(7);
        GameState    state      = makeInitialGameState(makeShuffledCatNames());
        state.comboUnlocked     = true;
        state.longerComboBought = true;
        state.moreBubblesBought = true;
        state.targetBubbleCount = 2316; // ten "More bubbles"
        state.catCooldownByType = {600.f, 1200.f, 3000.f, 800.f, 1000.f};
        state.catRangeByType    = {140.f, 96.f, 80.f, 400.f, 96.f};
        buyCats(state, resources, CatType::Normal, 40, random);
        buyCats(state, resources, CatType::Uni, 40, random);
        buyCats(state, resources, CatType::Devil, 40, random);
        buyCats(state, resources, CatType::Witch, 12, random);

        RealtimeInput input;
        input.windowSize = {1366, 768};

        std::vector<double> heapByMinute;
        std::size_t         mostParticles = 0, mostTexts = 0;
        // The arrays' capacities show whether a step in the heap is an array
        // growing to a new high or something that keeps growing.
        std::printf("%8s %16s %14s %12s %10s %10s %10s %12s\n", "minute", "heap in use", "resident", "particles", "(room)",
                    "texts", "(room)", "money");
        for (std::size_t frame = 0; frame < minutes * framesPerMinute; ++frame)
        {
            state.clickPending = false;
            if (frame % 40 == 0)
                clickAt(state, {std::uniform_int_distribution<int>(0, 1365)(random),
                                std::uniform_int_distribution<int>(0, 767)(random)});
            // Scroll across the field and back every half minute.
            const std::size_t phase = frame % 4286;
            input.rightKey          = phase < 1000;
            input.leftKey           = phase >= 2143 && phase < 3143;
            input.mousePixel        = {static_cast<int>(frame % 1366), 400};

            state.deltaTimeMs = frameMs;
            state.frameTime   = sf::milliseconds(7);
            state.input       = input;
            simulateFrame(state, resources);
            fillWorldBatch(batch, state, rects, scratch, DrawPath::Lean);
            updateMoneyText(moneyText, state);
            updateComboText(comboText, state);
            benchmark::DoNotOptimize(batch);

            mostParticles = std::max(mostParticles, state.particles.size());
            mostTexts     = std::max(mostTexts, state.textParticles.size());
            if ((frame + 1) % framesPerMinute == 0)
            {
                const double heap = heapInUseKiB();
                heapByMinute.push_back(heap);
                std::printf("%8zu %12.1f KiB %10.2f MiB %12zu %10zu %10zu %10zu %12llu\n", heapByMinute.size(), heap,
                            residentMiB(), state.particles.size(), state.particles.capacity(), state.textParticles.size(),
                            state.textParticles.capacity(), static_cast<unsigned long long>(state.money));
                std::fflush(stdout);
            }
        }

        if (heapByMinute.empty())
            continue;
        // Warmed up after the first tenth of the run (six minutes of an hour).
        const std::size_t warm         = std::max<std::size_t>(1, heapByMinute.size() / 10) - 1;
        const double      atWarm       = heapByMinute[warm];
        const double      highest      = *std::max_element(heapByMinute.begin() + static_cast<long>(warm), heapByMinute.end());
        benchState.counters["minutes"] = static_cast<double>(heapByMinute.size());
        benchState.counters["heap_warm_MiB"]           = atWarm / 1024.0;
        benchState.counters["heap_end_MiB"]            = heapByMinute.back() / 1024.0;
        benchState.counters["heap_max_after_warm_MiB"] = highest / 1024.0;
        benchState.counters["growth_after_warm_KiB"]   = highest - atWarm;
        benchState.counters["rss_peak_MiB"]            = peakResidentMiB();
        benchState.counters["most_particles"]          = static_cast<double>(mostParticles);
        benchState.counters["most_reward_texts"]       = static_cast<double>(mostTexts);
        benchState.counters["cats"]                    = static_cast<double>(state.cats.size());
    }
}
BENCHMARK(BM_HourOfPlayMemory)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
} // namespace wf
