// The batch against SFML's one draw per object and against a naive
// sf::VertexArray rebuilt every frame, for the same sprites. Each iteration
// is one frame's worth of work: fill (or build) and submit, then glFinish so
// the GL work of that frame is inside the measurement.
//
// Placement 0 puts the sprites on screen, where llvmpipe's rasterising of
// the alpha-blended pixels dominates whichever way they arrive. Placement 1
// puts them outside the view, so the GL clips them before rasterising and
// what is left is the cost of submitting them. Run under xvfb-run.
#include "gfx/DrawableBatch.hpp"
#include "gfx/IndexedDraw.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/OpenGL.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace
{
// GL objects shared by every benchmark: one 1366 x 768 target, a 1024 atlas
// holding the white dot and a 32 x 32 soft disc, and a copy of the disc as a
// texture of its own for SFML's sprites (which each take a texture).
struct Scene
{
    sf::RenderTexture target;
    wf::TextureAtlas  atlas;
    sf::FloatRect     discRect;

    Scene() :
    atlas(*wf::createTexture({1024, 1024}, wf::TextureCreateSettings{.sRgb = false, .smooth = true}))
    {
        if (!target.create(1366, 768))
            std::abort();
        sf::Image dot;
        dot.create(1, 1, sf::Color::White);
        (void)atlas.add(dot);

        sf::Image disc;
        disc.create(32, 32, sf::Color::Transparent);
        for (unsigned int y = 0; y < 32; ++y)
            for (unsigned int x = 0; x < 32; ++x)
            {
                const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.f;
                if (d < 1.f)
                    disc.setPixel(x, y, {90, 160, 240, static_cast<std::uint8_t>(255.f * (1.f - d * d))});
            }
        discRect = *atlas.add(disc);
    }
};

Scene& scene()
{
    static Scene* instance = new Scene; // lives until exit with its context
    return *instance;
}

std::vector<wf::Sprite> makeSprites(std::size_t count, bool offscreen)
{
    std::minstd_rand                      engine(1234);
    std::uniform_real_distribution<float> x(0.f, 1366.f), y(0.f, 768.f), angle(0.f, 6.28f), size(0.5f, 1.5f);
    std::vector<wf::Sprite>               sprites(count);
    for (wf::Sprite& sprite : sprites)
    {
        sprite.textureRect     = scene().discRect;
        sprite.position        = {x(engine) + (offscreen ? -20000.f : 0.f), y(engine)};
        sprite.origin          = {16.f, 16.f};
        const float s          = size(engine);
        sprite.scale           = {s, s};
        sprite.rotationRadians = angle(engine);
    }
    return sprites;
}

void finishFrame()
{
    glFinish();
}

void setCounters(benchmark::State& state)
{
    state.counters["sprites"] = static_cast<double>(state.range(0));
}

template <typename Batch>
void fillAndDrawEachFrame(benchmark::State& state, Batch& batch)
{
    Scene&                        s       = scene();
    const std::vector<wf::Sprite> sprites = makeSprites(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    sf::RenderStates              states;
    states.texture = &s.atlas.getTexture();
    s.target.setActive(true);
    for (auto _ : state)
    {
        batch.clear();
        for (const wf::Sprite& sprite : sprites)
            batch.add(sprite);
        wf::draw(s.target, batch, states);
        finishFrame();
    }
    setCounters(state);
}

void runBatch(benchmark::State& state, wf::IndexedDrawStrategy strategy)
{
    const wf::IndexedDrawStrategy before = wf::getIndexedDrawStrategy();
    wf::setIndexedDrawStrategy(strategy);
    wf::CPUDrawableBatch batch;
    fillAndDrawEachFrame(state, batch);
    wf::setIndexedDrawStrategy(before);
}

void BM_BatchStreamingBuffers(benchmark::State& state)
{
    runBatch(state, wf::IndexedDrawStrategy::StreamingBuffers);
}

void BM_BatchClientArrays(benchmark::State& state)
{
    runBatch(state, wf::IndexedDrawStrategy::ClientArrays);
}

void BM_BatchExpandedTriangles(benchmark::State& state)
{
    runBatch(state, wf::IndexedDrawStrategy::ExpandedTriangles);
}

// The game's frame draws its batch twice, through the world view and the
// minimap's: handed to GL once for both (range(2) = 1) or at each draw.
// range(1) picks the strategy. Run under GALLIUM_NOOP=1 for what the CPU
// pays with a GPU that costs nothing.
void BM_BatchDrawnTwice(benchmark::State& state)
{
    static constexpr wf::IndexedDrawStrategy strategies[] = {wf::IndexedDrawStrategy::StreamingBuffers,
                                                             wf::IndexedDrawStrategy::ClientArrays,
                                                             wf::IndexedDrawStrategy::ExpandedTriangles};
    const wf::IndexedDrawStrategy            before       = wf::getIndexedDrawStrategy();
    wf::setIndexedDrawStrategy(strategies[state.range(1)]);
    const bool uploadOnce = state.range(2) != 0;

    Scene&                        s       = scene();
    const std::vector<wf::Sprite> sprites = makeSprites(static_cast<std::size_t>(state.range(0)), true);
    sf::RenderStates              states;
    states.texture = &s.atlas.getTexture();
    sf::View             minimap(sf::Vector2f(13320.f, 7340.f), sf::Vector2f(27320.f, 15360.f));
    wf::CPUDrawableBatch batch;
    s.target.setActive(true);
    for (auto _ : state)
    {
        batch.clear();
        for (const wf::Sprite& sprite : sprites)
            batch.add(sprite);
        s.target.setView(s.target.getDefaultView());
        if (uploadOnce)
        {
            const wf::UploadedTriangles uploaded = wf::upload(s.target, batch);
            wf::drawUploadedTriangles(s.target, uploaded, states);
            s.target.setView(minimap);
            wf::drawUploadedTriangles(s.target, uploaded, states);
        }
        else
        {
            wf::draw(s.target, batch, states);
            s.target.setView(minimap);
            wf::draw(s.target, batch, states);
        }
        finishFrame();
    }
    s.target.setView(s.target.getDefaultView());
    setCounters(state);
    wf::setIndexedDrawStrategy(before);
}

// The CPU batch the way the game draws it, with the indexed draw it uses.
void BM_BatchAsTheGameDraws(benchmark::State& state)
{
    wf::CPUDrawableBatch batch;
    fillAndDrawEachFrame(state, batch);
}

// The same logic writing straight into persistently mapped GL buffers.
void BM_PersistentBatch(benchmark::State& state)
{
    std::optional<wf::PersistentGPUDrawableBatch> batch = wf::PersistentGPUDrawableBatch::create();
    if (!batch)
    {
        state.SkipWithError("the GL context has no persistently mapped buffers");
        return;
    }
    fillAndDrawEachFrame(state, *batch);
}

// The CPU half alone: transforms and index writes into warm storage.
void BM_BatchFillOnly(benchmark::State& state)
{
    const std::vector<wf::Sprite> sprites = makeSprites(static_cast<std::size_t>(state.range(0)), false);
    wf::CPUDrawableBatch          batch;
    for (auto _ : state)
    {
        batch.clear();
        for (const wf::Sprite& sprite : sprites)
            batch.add(sprite);
        benchmark::DoNotOptimize(batch.getStorage().vertices.data());
        benchmark::ClobberMemory();
    }
    setCounters(state);
}

std::vector<sf::Sprite> makeSfmlSprites(const std::vector<wf::Sprite>& sprites, const sf::Texture& texture)
{
    std::vector<sf::Sprite> result;
    result.reserve(sprites.size());
    for (const wf::Sprite& sprite : sprites)
    {
        sf::Sprite sfSprite(texture,
                            sf::IntRect(static_cast<int>(sprite.textureRect.left), static_cast<int>(sprite.textureRect.top),
                                        static_cast<int>(sprite.textureRect.width), static_cast<int>(sprite.textureRect.height)));
        sfSprite.setPosition(sprite.position);
        sfSprite.setOrigin(sprite.origin);
        sfSprite.setScale(sprite.scale);
        sfSprite.setRotation(sprite.rotationRadians * 57.29578f);
        result.push_back(sfSprite);
    }
    return result;
}

// SFML's own way: one draw call per sprite.
void BM_SfmlSpritePerObject(benchmark::State& state)
{
    Scene&                        s         = scene();
    const std::vector<wf::Sprite> sprites   = makeSprites(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<sf::Sprite>       sfSprites = makeSfmlSprites(sprites, s.atlas.getTexture());
    s.target.setActive(true);
    for (auto _ : state)
    {
        for (const sf::Sprite& sprite : sfSprites)
            s.target.draw(sprite);
        finishFrame();
    }
    setCounters(state);
}

// The obvious batching with SFML alone: a triangle list rebuilt each frame
// from each sprite's sf::Transform, drawn in one call.
void BM_SfmlVertexArrayRebuilt(benchmark::State& state)
{
    Scene&                        s         = scene();
    const std::vector<wf::Sprite> sprites   = makeSprites(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<sf::Sprite>       sfSprites = makeSfmlSprites(sprites, s.atlas.getTexture());
    sf::VertexArray               vertices(sf::Triangles);
    sf::RenderStates              states;
    states.texture = &s.atlas.getTexture();
    s.target.setActive(true);
    for (auto _ : state)
    {
        vertices.clear();
        for (const sf::Sprite& sprite : sfSprites)
        {
            const sf::Transform& t = sprite.getTransform();
            const sf::IntRect    r = sprite.getTextureRect();
            const auto           w = static_cast<float>(r.width), h = static_cast<float>(r.height);
            const auto           u = static_cast<float>(r.left), v = static_cast<float>(r.top);
            const sf::Vertex     corners[4] = {sf::Vertex(t.transformPoint(0.f, 0.f), sf::Vector2f(u, v)),
                                               sf::Vertex(t.transformPoint(0.f, h), sf::Vector2f(u, v + h)),
                                               sf::Vertex(t.transformPoint(w, 0.f), sf::Vector2f(u + w, v)),
                                               sf::Vertex(t.transformPoint(w, h), sf::Vector2f(u + w, v + h))};
            for (const int i : {0, 1, 2, 1, 2, 3})
                vertices.append(corners[i]);
        }
        s.target.draw(vertices, states);
        finishFrame();
    }
    setCounters(state);
}

void placements(benchmark::internal::Benchmark* b)
{
    for (const int placement : {1, 0})
        for (const int count : {1000, 10000})
            b->Args({count, placement});
    b->ArgNames({"sprites", "offscreen"});
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();
    b->MeasureProcessCPUTime(); // llvmpipe works on threads of its own
}

// Submission alone, for the three ways that matter: every sprite outside
// the view, 10,000 and 50,000 of them.
void submission(benchmark::internal::Benchmark* b)
{
    for (const int count : {10000, 50000})
        b->Args({count, 1});
    b->ArgNames({"sprites", "offscreen"});
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();
    b->MeasureProcessCPUTime();
}

BENCHMARK(BM_SfmlSpritePerObject)->Name("Submission/SfmlSpritePerObject")->Apply(submission);
BENCHMARK(BM_BatchAsTheGameDraws)->Name("Submission/CPUDrawableBatch")->Apply(submission);
BENCHMARK(BM_PersistentBatch)->Name("Submission/PersistentGPUDrawableBatch")->Apply(submission);
BENCHMARK(BM_BatchDrawnTwice)
    ->ArgsProduct({{10000, 50000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"sprites", "strategy", "uploadOnce"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SfmlSpritePerObject)->Apply(placements);
BENCHMARK(BM_SfmlVertexArrayRebuilt)->Apply(placements);
BENCHMARK(BM_BatchStreamingBuffers)->Apply(placements);
BENCHMARK(BM_BatchClientArrays)->Apply(placements);
BENCHMARK(BM_BatchExpandedTriangles)->Apply(placements);
BENCHMARK(BM_BatchFillOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
