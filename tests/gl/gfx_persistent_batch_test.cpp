// The batch over persistently mapped GPU buffers: the same pixels as the
// CPU batch, drawn twice per fill through two views as the game draws,
// frame after frame round its ring of regions and through growth; fences
// that make a fill wait for the GPU; the refusal where GL lacks what it
// needs; and frames that allocate nothing.
#include "gl/gfx_fixture.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/Text.hpp"
#include "support/CountingAllocator.hpp"

#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/Window/GlResource.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace
{
const sf::Color clearColor(40, 50, 60, 255);

struct HeldContextLock : sf::GlResource
{
    TransientContextLock lock;
};

class PersistentBatchTest : public gfxtest::GlTest
{
protected:
    PersistentBatchTest() :
    m_atlas(gfxtest::makeAtlas(1024, false)),
    m_font(wf::test::openGameFont(m_atlas))
    {
        sf::Image dot;
        dot.create(1, 1, sf::Color::White);
        m_whiteDot = *m_atlas.add(dot);
        // A gradient, so that texture coordinates that go wrong show.
        sf::Image gradient;
        gradient.create(16, 16);
        for (unsigned int y = 0; y < 16; ++y)
            for (unsigned int x = 0; x < 16; ++x)
                gradient.setPixel(x, y,
                                  sf::Color(static_cast<sf::Uint8>(16 * x), static_cast<sf::Uint8>(16 * y), 200,
                                            static_cast<sf::Uint8>(128 + 8 * x)));
        m_gradient       = *m_atlas.add(gradient);
        m_states.texture = &m_atlas.getTexture();

        m_ring.setFillColor({30, 200, 90, 160});
        m_ring.setOutlineColor({250, 220, 40, 255});
        m_ring.setOutlineThickness(3.f);
        m_ring.setTextureRect(m_whiteDot);
        m_ring.setOutlineTextureRect(m_whiteDot);
        m_ring.setOrigin({22.f, 22.f});
        m_ring.setScale({1.3f, 0.8f});
        m_box.setFillColor({200, 40, 40, 255});
        m_box.setTextureRect(m_whiteDot);
        m_box.setRotation(0.3f);
        m_text.setFillColor({255, 255, 255, 230});
        m_text.setOutlineColor({0, 0, 0, 200});
        m_text.setOutlineThickness(2.f);
        m_text.setRotation(-0.2f);
    }

    // One frame's entries: sprites turned and scaled, a ring (fan and
    // strip), a box, a text with an outline and loose triangles, moved a
    // little every frame; `extraSprites` more to make a frame outgrow its
    // region.
    template <typename Batch>
    void fill(Batch& batch, int frame, std::size_t extraSprites = 0)
    {
        const float shift = 3.f * static_cast<float>(frame % 7);
        batch.clear();
        for (int k = 0; k < 12; ++k)
        {
            wf::Sprite sprite;
            sprite.textureRect     = m_gradient;
            sprite.position        = {20.f + 25.f * static_cast<float>(k) + shift, 30.f + 7.f * static_cast<float>(k % 4)};
            sprite.origin          = {8.f, 8.f};
            sprite.scale           = {1.5f + 0.1f * static_cast<float>(k), k % 3 == 0 ? -1.f : 1.2f};
            sprite.rotationRadians = 0.4f * static_cast<float>(k + frame);
            sprite.color           = {255, 255, 255, static_cast<sf::Uint8>(120 + 10 * k)};
            batch.add(sprite);
        }
        m_ring.setPosition({90.f + shift, 120.f});
        batch.add(m_ring);
        m_box.setPosition({170.f, 110.f + shift});
        batch.add(m_box);
        m_text.setPosition({210.f + shift, 140.f});
        batch.add(m_text);

        const sf::Vector2f dot(m_whiteDot.left, m_whiteDot.top);
        const sf::Vertex   triangles[] = {{{0.f, 0.f}, sf::Color::Cyan, dot},    {{40.f, 0.f}, sf::Color::Magenta, dot},
                                          {{0.f, 30.f}, sf::Color::Yellow, dot}, {{40.f, 0.f}, sf::Color::Blue, dot},
                                          {{40.f, 30.f}, sf::Color::White, dot}, {{0.f, 30.f}, sf::Color::Red, dot}};
        batch.addTriangles(wf::makeTransform({250.f, 20.f + shift}, {1.f, 1.f}, {0.f, 0.f}, 0.5f), triangles, 6);

        for (std::size_t k = 0; k < extraSprites; ++k)
        {
            wf::Sprite sprite;
            sprite.textureRect     = m_gradient;
            sprite.position        = {static_cast<float>(k % 300), 170.f + static_cast<float>(k % 17)};
            sprite.rotationRadians = 0.01f * static_cast<float>(k);
            batch.add(sprite);
        }
    }

    // The world pass and the minimap pass: the whole scene, then again
    // shrunk into the top-right corner through a second view.
    template <typename Batch>
    sf::Image drawTwice(sf::RenderTexture& target, const Batch& batch)
    {
        target.setView(target.getDefaultView());
        target.clear(clearColor);
        wf::draw(target, batch, m_states);
        sf::View minimap(sf::FloatRect(0.f, 0.f, 320.f, 200.f));
        minimap.setViewport(sf::FloatRect(0.7f, 0.f, 0.3f, 0.3f));
        target.setView(minimap);
        wf::draw(target, batch, m_states);
        target.display();
        return target.getTexture().copyToImage();
    }

    static std::size_t differingPixels(const sf::Image& a, const sf::Image& b)
    {
        std::size_t count = 0;
        for (unsigned int y = 0; y < a.getSize().y; ++y)
            for (unsigned int x = 0; x < a.getSize().x; ++x)
                count += a.getPixel(x, y) != b.getPixel(x, y);
        return count;
    }

    static std::size_t pixelsOtherThan(const sf::Image& image, sf::Color color)
    {
        std::size_t count = 0;
        for (unsigned int y = 0; y < image.getSize().y; ++y)
            for (unsigned int x = 0; x < image.getSize().x; ++x)
                count += image.getPixel(x, y) != color;
        return count;
    }

    wf::TextureAtlas m_atlas;
    wf::Font         m_font;
    sf::FloatRect    m_whiteDot, m_gradient;
    sf::RenderStates m_states;
    // Made once, moved every frame, as the game keeps its cats' rings and
    // texts.
    wf::CircleShape    m_ring{22.f, 24};
    wf::RectangleShape m_box{{50.f, 20.f}};
    wf::Text           m_text{m_font, "+$25 x3", 22};
};

// Frame after frame, round the ring and through a frame that outgrows the
// regions (and smaller ones after it), the persistent batch puts every
// pixel where the CPU batch puts it.
TEST_F(PersistentBatchTest, DrawsTheSamePixelsAsTheCpuBatchRoundTheRingAndThroughGrowth)
{
    std::optional<wf::PersistentGPUDrawableBatch> gpu = wf::PersistentGPUDrawableBatch::create();
    ASSERT_TRUE(gpu.has_value());
    wf::CPUDrawableBatch cpu;
    sf::RenderTexture    cpuTarget, gpuTarget;
    ASSERT_TRUE(cpuTarget.create(320, 200));
    ASSERT_TRUE(gpuTarget.create(320, 200));

    // 3000 more sprites are 12,000 vertices: past the first regions' 4,096.
    const std::size_t extras[] = {0, 0, 0, 0, 3000, 0, 10, 0, 3000, 5000, 0, 0};
    for (int frame = 0; frame < static_cast<int>(std::size(extras)); ++frame)
    {
        SCOPED_TRACE(frame);
        fill(cpu, frame, extras[frame]);
        fill(*gpu, frame, extras[frame]);
        const sf::Image want = drawTwice(cpuTarget, cpu);
        const sf::Image got  = drawTwice(gpuTarget, *gpu);
        ASSERT_GT(pixelsOtherThan(want, clearColor), 8'000u); // the scene is there
        EXPECT_EQ(differingPixels(want, got), 0u);
    }
    EXPECT_GE(gpu->getStorage().growthCount(), 2u);
}

// Each fill waits on the fence of the last draw that read its region: with
// one region that is the draw just made, which the GPU has not finished
// when a heavy frame has only just been sent, so the wait has to block.
// With three, every region's reuse finds one fence to wait for (one, not
// two: the second draw's fence covers the first's in the same context).
TEST_F(PersistentBatchTest, EveryFillWaitsForTheDrawsThatReadItsRegion)
{
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(1024, 768));
    constexpr int frames = 20;
    for (const std::size_t regions : {1u, 3u})
    {
        SCOPED_TRACE(regions);
        std::optional<wf::PersistentGPUDrawableBatch> batch = wf::PersistentGPUDrawableBatch::create(regions);
        ASSERT_TRUE(batch.has_value());
        for (int frame = 0; frame < frames; ++frame)
        {
            batch->clear();
            // Large blended sprites over the whole target: milliseconds of
            // rasterising on a CPU rasteriser.
            for (int k = 0; k < 40; ++k)
            {
                wf::Sprite sprite;
                sprite.textureRect = m_gradient;
                sprite.position    = {static_cast<float>(k % 8) * 100.f, static_cast<float>(k / 8) * 120.f};
                sprite.scale       = {20.f, 20.f};
                batch->add(sprite);
            }
            target.setView(target.getDefaultView());
            wf::draw(target, *batch, m_states);
            target.setView(sf::View(sf::FloatRect(0.f, 0.f, 2048.f, 1536.f)));
            wf::draw(target, *batch, m_states);
            target.display();
        }
        const wf::FenceWaitCounts waits = batch->fenceWaitCounts();
        EXPECT_EQ(waits.waited, static_cast<std::size_t>(frames) - regions);
        if (regions == 1)
        {
            EXPECT_GT(waits.blocked, 0u);
        }
        std::printf("%zu region(s), %d frames: %zu fence waits, %zu blocked\n", regions, frames, waits.waited, waits.blocked);
    }
}

TEST_F(PersistentBatchTest, WithoutBufferStorageOrFencesCreationFailsNamingWhatIsMissing)
{
    struct Case
    {
        wf::GpuBufferCapabilities capabilities;
        const char*               named;
        const char*               notNamed;
    };
    const Case cases[] = {
        {{.bufferStorage = false, .fences = true}, "buffer storage", "fences"},
        {{.bufferStorage = true, .fences = false}, "fences", "buffer storage"},
        {{.bufferStorage = false, .fences = false},
         "buffer storage (GL 4.4 or GL_ARB_buffer_storage) and fences (GL 3.2 or GL_ARB_sync)",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        gfxtest::ErrCapture err;
        EXPECT_FALSE(wf::PersistentGPUDrawableBatch::create(3, c.capabilities).has_value());
        const std::string line = err.text();
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
        if (c.notNamed != nullptr)
        {
            EXPECT_EQ(line.find(c.notNamed), std::string::npos) << line;
        }
    }

    // This machine's context has both, and says nothing.
    gfxtest::ErrCapture             err;
    const wf::GpuBufferCapabilities here = wf::queryGpuBufferCapabilities();
    EXPECT_TRUE(here.bufferStorage);
    EXPECT_TRUE(here.fences);
    EXPECT_TRUE(wf::PersistentGPUDrawableBatch::create(3, here).has_value());
    EXPECT_EQ(err.text(), "");
}

// A batch moved from, or made without create(), has no GPU buffers. It
// still takes a frame's entries as the CPU batch does, through clear() and
// growth, draws nothing, and goes without a fault.
TEST_F(PersistentBatchTest, ABatchWithoutBuffersTakesEntriesDrawsNothingAndGoesQuietly)
{
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(320, 200));
    std::optional<wf::PersistentGPUDrawableBatch> source = wf::PersistentGPUDrawableBatch::create();
    ASSERT_TRUE(source.has_value());
    fill(*source, 0);
    std::optional<wf::PersistentGPUDrawableBatch> moved(std::move(*source));
    std::optional<wf::PersistentGPUDrawableBatch> defaultMade(std::in_place);

    for (wf::PersistentGPUDrawableBatch* batch : {&*source, &*defaultMade})
    {
        SCOPED_TRACE(batch == &*source ? "moved from" : "default-made");
        EXPECT_FALSE(batch->getStorage().hasBuffers());
        EXPECT_EQ(batch->getStorage().regionCount(), 0u);
        wf::CPUDrawableBatch cpu;
        // 3000 more sprites outgrow any first block; the frames after reuse it.
        for (const std::size_t extra : {std::size_t{0}, std::size_t{3000}, std::size_t{0}, std::size_t{10}})
        {
            SCOPED_TRACE(extra);
            batch->clear();
            fill(*batch, 1, extra);
            fill(cpu, 1, extra);
            const auto& got  = batch->getStorage();
            const auto& want = cpu.getStorage();
            ASSERT_EQ(got.vertices.size(), want.vertices.size());
            ASSERT_EQ(got.indices.size(), want.indices.size());
            EXPECT_TRUE(std::equal(got.indices.data(), got.indices.data() + got.indices.size(), want.indices.data()));
            EXPECT_TRUE(std::equal(got.vertices.data(), got.vertices.data() + got.vertices.size(), want.vertices.data(),
                                   [](const sf::Vertex& a, const sf::Vertex& b)
                                   { return a.position == b.position && a.color == b.color && a.texCoords == b.texCoords; }));

            target.clear(clearColor);
            wf::draw(target, *batch, m_states);
            target.display();
            EXPECT_EQ(pixelsOtherThan(target.getTexture().copyToImage(), clearColor), 0u);
        }
        EXPECT_EQ(batch->fenceWaitCounts().waited, 0u);
    }
    source.reset();
    defaultMade.reset();

    // The batch moved to draws what the source held.
    wf::CPUDrawableBatch cpu;
    fill(cpu, 0);
    sf::RenderTexture cpuTarget;
    ASSERT_TRUE(cpuTarget.create(320, 200));
    const sf::Image want = drawTwice(cpuTarget, cpu);
    EXPECT_EQ(differingPixels(want, drawTwice(target, *moved)), 0u);
}

// Once the largest frame has been seen, neither batch touches the heap to
// fill and draw a frame: the persistent one's regions have all grown with
// its buffers, and its fences are GL's objects, not ours.
TEST_F(PersistentBatchTest, SteadyFramesAllocateNothingWithEitherBatch)
{
    sf::RenderTexture target;
    ASSERT_TRUE(target.create(320, 200));
    std::optional<wf::PersistentGPUDrawableBatch> gpu = wf::PersistentGPUDrawableBatch::create();
    ASSERT_TRUE(gpu.has_value());
    wf::CPUDrawableBatch cpu;
    // SFML makes and frees a record of its own at every texture bind and
    // clear outside an enclosing context lock; one held across the frames
    // keeps SFML's bookkeeping out of the count.
    const HeldContextLock held;

    const auto frames = [&](auto& batch, int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            fill(batch, frame, frame % 3 == 0 ? 2000 : 500);
            target.clear(clearColor);
            wf::draw(target, batch, m_states);
            wf::draw(target, batch, m_states);
            target.display();
        }
    };
    // The warm-up sees the largest frame, and the text lays out its glyphs.
    frames(cpu, 6);
    frames(*gpu, 6);
    const std::size_t growths = gpu->getStorage().growthCount();

    for (const bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent);
        const std::size_t before = wf::test::allocationCount();
        if (persistent)
            frames(*gpu, 30);
        else
            frames(cpu, 30);
        EXPECT_EQ(wf::test::allocationCount() - before, 0u);
    }
    EXPECT_EQ(gpu->getStorage().growthCount(), growths);
}
} // namespace
