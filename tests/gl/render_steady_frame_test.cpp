// A steady frame draws without touching the heap: the batch keeps its
// storage, the ring and the reward text are reused, the HUD strings are
// formatted on the stack. Every allocation of this test program is counted.

#include "game/Cat.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/IndexedDraw.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/CountingAllocator.hpp"
#include "support/FrameScene.hpp"
#include "support/GameAssets.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Texture.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace wf
{
namespace
{
using test::packSolid;
using test::solidTexture;

// The fixture builds one crowded scene, and both tests measure it the same way: three warm-up
// frames, a change of amounts and pulses, then one more frame between two reads of the allocation
// counter. The first test calls the batch and HUD functions directly and also watches the vertex
// storage. The second goes through the full world, HUD and logo drawing into a render texture,
// once per draw path. The order matters, because anything that allocates between the two reads is
// charged to the frame.
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

// GoogleTest constructs a new fixture for each test, so amounts changed in one test do not reach
// the other. The scene is a base class, so its atlas, rects and state exist before the constructor
// body fills them.
class SteadyFrame : public ::testing::Test, protected test::FrameScene
{
protected:
    SteadyFrame() :
    FrameScene(solidTexture(512, 256, sf::Color::Blue), solidTexture(256, 128, sf::Color::Red))
    {
        // ASSERT macros cannot be used in a constructor, so a failed target ends the whole program
        // instead of leaving the tests to draw into nothing.
        if (!target.create(1366, 768))
            std::abort();
        rects.whiteDot     = packSolid(atlas, 1, 1, sf::Color::White);
        rects.bubble       = packSolid(atlas, 64, 64, sf::Color::Red);
        rects.starBubble   = packSolid(atlas, 64, 64, sf::Color::Yellow);
        rects.bomb         = packSolid(atlas, 64, 64, sf::Color::Black);
        // The cat and paw rects must be packed before the loop below, which copies them into each
        // cat's sprites.
        rects.cat          = packSolid(atlas, 100, 80, sf::Color::Green);
        rects.catPaw       = packSolid(atlas, 20, 20, sf::Color::Green);
        rects.particle     = packSolid(atlas, 8, 8, sf::Color::Cyan);
        rects.starParticle = packSolid(atlas, 8, 8, sf::Color::Cyan);
        rects.fireParticle = packSolid(atlas, 8, 8, sf::Color::Cyan);
        rects.hexParticle  = packSolid(atlas, 8, 8, sf::Color::Cyan);

        // A busy field: cats of every kind, bubbles of every kind, particles
        // and reward texts, a running combo and pulsing texts.
        for (int i = 0; i < 4; ++i)
        {
            Sprite body;
            body.position    = {200.f + 300.f * static_cast<float>(i), 400.f};
            body.scale       = {0.2f, 0.2f};
            body.textureRect = rects.cat;
            // The paw starts as a copy of the body, so it shares position and scale, and only the
            // texture rect differs.
            Sprite paw       = body;
            paw.textureRect  = rects.catPaw;
            state.cats.push_back(Cat{static_cast<CatType>(i),
                                     body.position,
                                     {0.f, 0.f},
                                     0.f,
                                     body,
                                     paw,
                                     300.f,
                                     Text(font, "Pallino", 24),
                                     Text(font, "12 pops", 16),
                                     0.f,
                                     0.f,
                                     0.f,
                                     12});
        }
        // Index 599 lands at (11980, 599), so the row runs far beyond the 1366 pixel target. The
        // types cycle, giving 200 bubbles of each.
        for (int i = 0; i < 600; ++i)
            state.bubbles.push_back(Bubble{{static_cast<float>(i * 20), static_cast<float>(i % 700)},
                                           {0.f, 0.f},
                                           0.1f,
                                           3.2f,
                                           0.3f,
                                           static_cast<BubbleType>(i % 3)});
        for (int i = 0; i < 200; ++i)
        {
            // Value initialisation zeroes the fields that are not assigned below.
            Particle p{};
            p.data.position = {static_cast<float>(i * 5), 300.f};
            p.data.scale    = 0.5f;
            p.data.opacity  = 0.7f;
            p.type          = static_cast<ParticleType>(i % 4);
            state.particles.push_back(p);
        }
        for (int i = 0; i < 20; ++i)
        {
            TextParticle t{};
            // The text is written into the particle's own array and cut to its size. The last one,
            // i = 19, reads "+$475 x6".
            std::snprintf(t.text, sizeof(t.text), "+$%d x%d", 25 * i, i % 7 + 1);
            t.data.position = {static_cast<float>(100 + i * 40), 200.f};
            t.data.scale    = 1.f;
            t.data.opacity  = 0.4f;
            state.textParticles.push_back(t);
        }
        state.money         = 1234567890; // every digit: their glyphs are laid out once
        state.comboUnlocked = true;
        state.comboCount    = 12;
        state.comboTimer    = 400.f;
        state.deltaTimeMs   = 7.f;
        state.worldView     = makeWorldView(100.f);
    }

    // Pulses set by pops between frames, as the world would set them.
    void popHappened()
    {
        // Called before every frame, measured one included, so each starts from the same pulse
        // values whatever the previous frame did to them.
        state.moneyPulseScale    = 1.f;
        state.moneyPulseRotation = 0.2f;
        state.comboPulseScale    = 1.f;
        state.comboPulseRotation = -0.2f;
    }

    sf::RenderTexture target;
};

TEST_F(SteadyFrame, FillingTheBatchAndTheHudAllocatesNothing)
{
    // The first frames grow the batch and lay out every glyph once.
    for (int i = 0; i < 3; ++i)
    {
        popHappened();
        fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Lean);
        updateMoneyText(moneyText, state);
        updateComboText(comboText, state);
        updateHudShapes(resources.hud, comboText, state);
    }
    // Taken after the warm-up, so a later difference means the measured frame made the storage
    // grow.
    const std::size_t vertexCapacity = batch.getStorage().vertices.capacity();

    popHappened();
    state.money              = 1234567899; // a new amount, same length, known glyphs
    state.comboCount         = 30;         // "x31" after "x13"
    const std::size_t before = wf::test::allocationCount();
    fillWorldBatch(batch, state, rects, resources.scratch, DrawPath::Lean);
    updateMoneyText(moneyText, state);
    updateComboText(comboText, state);
    updateHudShapes(resources.hud, comboText, state);
    // Read before the expectations, so nothing they allocate is counted.
    const std::size_t allocations = wf::test::allocationCount() - before;

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(batch.getStorage().vertices.capacity(), vertexCapacity);
    // Guards against passing with an empty batch: 600 bubbles at four vertices each make 2400, and
    // the rest of the scene must add more.
    EXPECT_GT(batch.getStorage().vertices.size(), 600u * 4u);
}

TEST_F(SteadyFrame, DrawingAWholeFrameOffScreenAllocatesNothing)
{
    // Whichever way the indexed draws reach GL, the batch uploaded once
    // for its two draws included, or written into GL's mapped buffers.
    std::optional<PersistentGPUDrawableBatch> gpuBatch = PersistentGPUDrawableBatch::create();
    // The case list below dereferences the optional, so the test has to stop here when it is
    // empty.
    ASSERT_TRUE(gpuBatch.has_value()) << "the test's GL has persistent buffers";
    struct Case
    {
        IndexedDrawStrategy         strategy;
        PersistentGPUDrawableBatch* gpuBatch;
    };
    // The strategy is set outside the fixture and would carry over into later tests, so it is
    // saved here and restored at the end.
    const IndexedDrawStrategy previous = getIndexedDrawStrategy();
    for (const Case c :
         {Case{IndexedDrawStrategy::StreamingBuffers, nullptr}, Case{IndexedDrawStrategy::ClientArrays, nullptr},
          Case{IndexedDrawStrategy::ExpandedTriangles, nullptr}, Case{IndexedDrawStrategy::StreamingBuffers, &*gpuBatch}})
    {
        const IndexedDrawStrategy strategy = c.strategy;
        setIndexedDrawStrategy(strategy);
        resources.gpuBatch = c.gpuBatch;
        // Each case warms up again, since a newly selected path may need storage the previous one
        // never used.
        for (int i = 0; i < 3; ++i)
        {
            popHappened();
            drawWorldAndHud(target, state, resources);
            drawLogo(target, logoTexture, state.deltaTimeMs);
            target.display();
        }

        popHappened();
        state.money              = 1234567899;
        state.comboCount         = 30;
        const std::size_t before = wf::test::allocationCount();
        drawWorldAndHud(target, state, resources);
        drawLogo(target, logoTexture, state.deltaTimeMs);
        const std::size_t allocations = wf::test::allocationCount() - before;
        // Display stays outside the counted range; only the drawing calls are measured.
        target.display();

        // A non-fatal check lets the remaining cases run and the restoring lines below be reached.
        EXPECT_EQ(allocations, 0u) << "strategy " << static_cast<int>(strategy)
                                   << (c.gpuBatch != nullptr ? ", persistent batch" : "");
        // Without this reset the next case would warm up on the changed amounts, and its measured
        // frame would no longer bring new text.
        state.money      = 1234567890;
        state.comboCount = 12;
    }
    // The persistent batch is local to this test and is destroyed before the fixture, so the
    // resources must not keep pointing at it.
    resources.gpuBatch = nullptr;
    setIndexedDrawStrategy(previous);
}
} // namespace
} // namespace wf
