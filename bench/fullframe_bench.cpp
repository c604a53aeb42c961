// Whole frames of the real game in a real window: event pump, world, shop,
// drawing with the GUI and logo, display with vertical sync and the 144 per
// second limit, and the title, exactly as the frame loop runs them (the
// player's input is scripted: nobody touches anything). Under Xvfb the GPU
// is Mesa's llvmpipe, which rasterises on the CPU threads of its own.
//
// Counters: fps, the frames per second the window presented, and ms/frame;
// the CPU column is the main thread's own time per frame. The uncapped run
// lifts the 144 limit and vertical sync to show how much of the frame the
// work takes. Needs the game's resources (WF_BINARY_DIR)
// and a display: run under xvfb-run, as scripts/bench.sh does.
#include "FrameWorld.hpp"

#include "game/Shell.hpp"
#include "gfx/ClearBeyond.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "platform/GraphicsContext.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/Window.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/System/Clock.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace
{
using wf::bench::World;
using wf::bench::WorldSize;

wf::RealtimeInput nobodyTouches(const sf::Window& window)
{
    wf::RealtimeInput input;
    input.windowSize = window.getSize();
    input.mousePixel = {-1, -1};
    return input;
}

// The game's window with its settings; unless `capped`, without vsync or a
// frame limit, so a frame takes what it costs.
void createGameWindow(sf::RenderWindow& window, bool capped)
{
    wf::WindowSettings settings = wf::makeGameWindowSettings(wf::GraphicsContext::getMaximumAntiAliasingLevel());
    if (!capped)
    {
        settings.vsync          = false;
        settings.frameRateLimit = 0;
    }
    wf::createWindow(window, settings);
}

// The window, GUI and frame resources the program entry makes, around a
// benchmark world.
struct Game
{
    sf::RenderWindow                              window;
    wf::GuiBinding                                gui;
    ImFont*                                       guiFont{nullptr};
    sf::Texture                                   background;
    sf::Texture                                   logo;
    wf::Text                                      moneyText;
    wf::Text                                      comboText;
    std::unique_ptr<wf::RenderResources>          renderResources;
    std::optional<wf::PersistentGPUDrawableBatch> gpuBatch;
    sf::Clock                                     fpsClock;
    sf::Clock                                     deltaClock;
    std::string                                   error;

    Game(wf::bench::Assets& assets, World& world, bool capped) :
    moneyText(*assets.font, "$0", 32),
    comboText(*assets.font, "x1", 24)
    {
        createGameWindow(window, capped);
        if (!gui.init(window))
        {
            error = "cannot start the GUI";
            return;
        }
        const std::string dir = wf::bench::resourceDirectory().string();
        guiFont               = gui.addFontFromFile((dir + "/dailybubble.ttf").c_str(), 32.f);
        if (!background.loadFromFile(dir + "/background.png") || !logo.loadFromFile(dir + "/logo.png"))
        {
            error = "cannot load the background or logo from " + dir;
            return;
        }
        background.setSmooth(true);
        logo.setSmooth(true);
        wf::setUpHudTexts(moneyText, comboText);
        renderResources = std::make_unique<wf::RenderResources>(assets.atlas, assets.rects, *assets.font, background, logo,
                                                                moneyText, comboText, world.batch);
        gpuBatch        = wf::PersistentGPUDrawableBatch::create();
        renderResources->gpuBatch = gpuBatch.has_value() ? &*gpuBatch : nullptr;
    }
};

// Frames of the running game with `size` in the field.
void runGame(benchmark::State& bench, WorldSize size, bool capped)
{
    wf::bench::Assets& assets = wf::bench::assets();
    if (!assets.ok())
    {
        bench.SkipWithError(assets.error.c_str());
        return;
    }
    World world(assets, size);
    Game  game(assets, world, capped);
    if (!game.error.empty())
    {
        bench.SkipWithError(game.error.c_str());
        return;
    }

    wf::Frame frame{game.window,  game.gui,      world.state,     world.resources, *game.renderResources,
                    game.guiFont, game.fpsClock, game.deltaClock, &nobodyTouches};
    // Past the start-up logo's fade (two seconds of frame time) and the
    // growth of every array.
    for (int i = 0; i < 400; ++i)
        (void)wf::runFrame(frame);

    sf::Clock wall;
    for (auto _ : bench)
    {
        if (wf::runFrame(frame) == wf::FrameResult::Quit)
        {
            bench.SkipWithError("the window closed");
            break;
        }
        if (size.particles != 0)
        {
            bench.PauseTiming();
            world.refill();
            bench.ResumeTiming();
        }
    }
    // Wall time of the whole loop, the refills included: they are brief
    // next to a frame that waits for the rasteriser.
    const double seconds       = static_cast<double>(wall.getElapsedTime().asMicroseconds()) / 1.0e6;
    bench.counters["fps"]      = static_cast<double>(bench.iterations()) / seconds;
    bench.counters["ms/frame"] = 1000.0 * seconds / static_cast<double>(bench.iterations());
    bench.counters["bubbles"]  = static_cast<double>(world.state.bubbles.size());
}

// The floor under every frame: the game's window cleared and displayed,
// nothing drawn. With the highest anti-aliasing level the system reports
// (4 samples under llvmpipe) this alone is the bulk of a frame under Xvfb.
void BM_EmptyFrame(benchmark::State& bench)
{
    sf::RenderWindow window;
    createGameWindow(window, false);
    for (int i = 0; i < 30; ++i)
    {
        window.clear();
        window.display();
    }
    sf::Clock wall;
    for (auto _ : bench)
    {
        window.clear(sf::Color(157, 171, 191, 255));
        window.display();
    }
    const double seconds       = static_cast<double>(wall.getElapsedTime().asMicroseconds()) / 1.0e6;
    bench.counters["fps"]      = static_cast<double>(bench.iterations()) / seconds;
    bench.counters["ms/frame"] = 1000.0 * seconds / static_cast<double>(bench.iterations());
    bench.counters["samples"]  = static_cast<double>(window.getSettings().antialiasingLevel);
}

// What the lean frame pays, where the background hides the clear, to clear
// what may lie beyond the size SFML knows (nothing, unless the window grew
// unnoticed): the frame's start, an opaque window-sized background drawn
// unblended, alone, after those two empty clears, and after the whole
// clear that the lean frame leaves out. Each frame is waited for with
// glFinish, so the rasteriser's share is counted.
void BM_FrameStartWhereTheBackgroundHidesTheClear(benchmark::State& bench)
{
    sf::RenderWindow window;
    createGameWindow(window, false);
    sf::Image image;
    image.create(1366, 768, sf::Color(90, 120, 160, 255));
    sf::Texture texture;
    if (!texture.loadFromImage(image))
    {
        bench.SkipWithError("cannot make the background texture");
        return;
    }
    const sf::Sprite background(texture);
    sf::RenderStates unblended;
    unblended.blendMode = sf::BlendNone;
    const sf::Color clearColor(157, 171, 191, 255);
    for (auto _ : bench)
    {
        if (bench.range(0) == 1)
            wf::clearBeyond(window, window.getSize(), clearColor);
        else if (bench.range(0) == 2)
            window.clear(clearColor);
        window.draw(background, unblended);
        glFinish();
    }
    bench.SetLabel(bench.range(0) == 1   ? "cleared beyond the known size"
                   : bench.range(0) == 2 ? "whole window cleared"
                                         : "no clear");
}

// 5,000 bubbles as a player has them after buying "More bubbles": nothing
// else in the field.
void BM_FullFrame(benchmark::State& bench)
{
    runGame(bench, WorldSize{.bubbles = static_cast<wf::u64>(bench.range(0)), .particles = 0, .cats = 0}, bench.range(1) != 0);
}

// The same with 20,000 particles and 200 cats in the field.
void BM_FullFrameLoaded(benchmark::State& bench)
{
    runGame(bench, WorldSize{.bubbles = static_cast<wf::u64>(bench.range(0)), .particles = 20000, .cats = 200},
            bench.range(1) != 0);
}
} // namespace

BENCHMARK(BM_FrameStartWhereTheBackgroundHidesTheClear)
    ->DenseRange(0, 2)
    ->ArgName("clear")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame)
    ->Args({250, 1})
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->ArgNames({"bubbles", "capped"})
    ->Iterations(600)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrameLoaded)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->ArgNames({"bubbles", "capped"})
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
