// Our glyph-atlas Text against sf::Text on the same font: laying out a
// changed string, and drawing many texts each frame (one draw per text, or
// all of ours in one batch). Draws end with glFinish so the GL work is
// inside the measurement; placement 1 puts the texts outside the view
// (submission only), placement 0 on screen. Run under xvfb-run.
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/OpenGL.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Looked up relative to the working directory, so a run from the build directory gets the game's
// font and a run from elsewhere gets the system one. Scene loads both of its fonts through this
// function, so the two text classes are compared on the same file.
std::string fontPath()
{
    const std::filesystem::path built = std::filesystem::path("resources") / "dailybubble.ttf";
    if (std::filesystem::exists(built))
        return built.string();
    return "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
}

// Members are initialised in the order they are declared: the font is handed the atlas's address,
// so the atlas has to stay above it.
struct Scene
{
    sf::RenderTexture target;
    wf::TextureAtlas  atlas;
    wf::Font          font;
    sf::Font          sfFont;

    Scene() :
    atlas(*wf::createTexture({4096, 4096}, wf::TextureCreateSettings{.sRgb = false, .smooth = true})),
    font(*wf::Font::openFromFile(fontPath(), &atlas))
    {
        // Without a render target or SFML's copy of the font there is nothing to compare, so the
        // process ends here.
        if (!target.create(1366, 768) || !sfFont.loadFromFile(fontPath()))
            std::abort();
    }
};

// Built on the first call, which each benchmark makes before its timed loop. It is never deleted,
// so no GL object is released during static destruction at exit.
Scene& scene()
{
    static Scene* instance = new Scene;
    return *instance;
}

// Two strings of the same length, as the money text changes every frame.
const char* const strings[2] = {"$1234567890", "$9876543210"};

void BM_WfTextLayout(benchmark::State& state)
{
    wf::Text text(scene().font, strings[0], 32);
    text.setOutlineThickness(2.f);
    std::size_t frame = 0;
    for (auto _ : state)
    {
        // The increment comes first, so the first pass sets strings[1] while the text still holds
        // strings[0]; every pass therefore changes the string.
        text.setString(strings[++frame % 2]);
        benchmark::DoNotOptimize(text.getVertices().data());
    }
}

void BM_SfTextLayout(benchmark::State& state)
{
    sf::Text text(strings[0], scene().sfFont, 32);
    text.setOutlineThickness(2.f);
    std::size_t frame = 0;
    for (auto _ : state)
    {
        text.setString(strings[++frame % 2]);
        benchmark::DoNotOptimize(text.getLocalBounds()); // forces SFML's layout
    }
}

// Ten columns, 130 pixels apart, in rows 70 apart. Text 37 is in column 7 of row 3: x = 7 * 130 +
// 10 = 920, y = 3 * 70 + 20 = 230; offscreen, x is -19090. A hundred texts start no further than
// (1180, 650), inside the 1366 x 768 target.
sf::Vector2f placeText(int i, bool offscreen)
{
    return {static_cast<float>(i % 10) * 130.f + (offscreen ? -20000.f : 10.f), static_cast<float>(i / 10) * 70.f + 20.f};
}

// The vertices are asked for before each text is stored, to keep first-time layout out of the
// timed loops.
std::vector<wf::Text> makeTexts(int count, bool offscreen)
{
    std::vector<wf::Text> texts;
    for (int i = 0; i < count; ++i)
    {
        wf::Text text(scene().font, "+$" + std::to_string(1000 + 37 * i), 16);
        text.setOutlineThickness(1.f);
        text.setOutlineColor({50, 84, 135, 255});
        text.setPosition(placeText(i, offscreen));
        (void)text.getVertices();
        texts.push_back(std::move(text));
    }
    return texts;
}

void BM_WfTextDrawEach(benchmark::State& state)
{
    Scene&                      s     = scene();
    const std::vector<wf::Text> texts = makeTexts(static_cast<int>(state.range(0)), state.range(1) != 0);
    s.target.setActive(true);
    for (auto _ : state)
    {
        for (const wf::Text& text : texts)
            text.draw(s.target);
        glFinish();
    }
}

void BM_WfTextBatched(benchmark::State& state)
{
    Scene&                      s     = scene();
    const std::vector<wf::Text> texts = makeTexts(static_cast<int>(state.range(0)), state.range(1) != 0);
    wf::CPUDrawableBatch        batch;
    sf::RenderStates            states;
    // One texture serves the whole batch because all the texts share the scene's font, which was
    // given this atlas.
    states.texture = &s.atlas.getTexture();
    s.target.setActive(true);
    for (auto _ : state)
    {
        // Refilling is part of the measured cost; without the clear, the batch would grow by all
        // the texts on every pass.
        batch.clear();
        for (const wf::Text& text : texts)
            batch.add(text);
        wf::draw(s.target, batch, states);
        glFinish();
    }
}

void BM_SfTextDrawEach(benchmark::State& state)
{
    Scene&                s = scene();
    std::vector<sf::Text> texts;
    for (int i = 0; i < state.range(0); ++i)
    {
        // Same strings, size, outline and positions as makeTexts, so only the text class differs.
        sf::Text text("+$" + std::to_string(1000 + 37 * i), s.sfFont, 16);
        text.setOutlineThickness(1.f);
        text.setOutlineColor({50, 84, 135, 255});
        text.setPosition(placeText(i, state.range(1) != 0));
        (void)text.getLocalBounds();
        texts.push_back(text);
    }
    s.target.setActive(true);
    for (auto _ : state)
    {
        for (const sf::Text& text : texts)
            s.target.draw(text);
        glFinish();
    }
}

void drawArgs(benchmark::internal::Benchmark* b)
{
    b->Args({100, 1})->Args({100, 0})->ArgNames({"texts", "offscreen"});
    b->Unit(benchmark::kMicrosecond);
    // Wall-clock time includes the wait in glFinish, and process CPU time also counts work done on
    // threads other than this one.
    b->UseRealTime();
    b->MeasureProcessCPUTime();
}

BENCHMARK(BM_WfTextLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SfTextLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SfTextDrawEach)->Apply(drawArgs);
BENCHMARK(BM_WfTextDrawEach)->Apply(drawArgs);
BENCHMARK(BM_WfTextBatched)->Apply(drawArgs);
} // namespace
