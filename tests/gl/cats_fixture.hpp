#pragma once

// Shared set-up for the cat tests: cats carry texts, and texts need the game
// font with its glyphs uploaded into an atlas, hence a hidden GL context.

#include "game/Bubbles.hpp"
#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"
#include "game/Sound.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/GameAssets.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace wf::cats_test
{
// Body images of 400 x 300 px, drawn at scale 0.2: an 80 x 60 px grab box
// centred on the body.
inline AtlasRects makeTestRects()
{
    AtlasRects rects{};
    rects.bubble      = {0.f, 0.f, 200.f, 200.f};
    rects.cat         = {0.f, 0.f, 400.f, 300.f};
    rects.unicat      = {400.f, 0.f, 400.f, 300.f};
    rects.devilcat    = {0.f, 300.f, 400.f, 300.f};
    rects.witchcat    = {400.f, 300.f, 400.f, 300.f};
    rects.catPaw      = {800.f, 0.f, 100.f, 80.f};
    rects.unicatPaw   = {800.f, 100.f, 100.f, 82.f};
    rects.devilcatPaw = {800.f, 200.f, 100.f, 84.f};
    rects.witchcatPaw = {800.f, 300.f, 100.f, 86.f};
    return rects;
}

class CatWorld : public ::testing::Test
{
protected:
    CatWorld()
    {
        seedRndFloat(12345u);
        state.catNames    = catNameList();
        state.deltaTimeMs = 16.f;
        state.worldView   = makeWorldView(0.f);
        // Tests keep references to the cats and bubbles they add.
        state.cats.reserve(128);
        state.bubbles.reserve(128);
    }

    void SetUp() override { ASSERT_TRUE(font.has_value()) << "cannot open " << test::gameFontPath(); }

    // A cat standing still at `at`: bought there, then let go.
    Cat& placeCat(CatType type, sf::Vector2f at)
    {
        state.mouseWorldPosition = at;
        buyCat(state, type, resources);
        state.cats.back().dragTimer = 0.f;
        state.catDragEnabled        = false;
        return state.cats.back();
    }

    Bubble& addBubble(sf::Vector2f at, BubbleType type = BubbleType::Normal, sf::Vector2f velocity = {0.f, 0.f})
    {
        const float scale = 0.1f;
        state.bubbles.push_back(Bubble{at, velocity, scale, rects.bubble.width / 2.f * scale, 0.f, type});
        state.targetBubbleCount = state.bubbles.size();
        return state.bubbles.back();
    }

    // The cats' share of a frame: dragging, then every cat's update.
    void frame(float dt = 16.f)
    {
        state.deltaTimeMs = dt;
        updateCatDragging(state, input);
        updateCats(state, resources);
    }

    [[nodiscard]] std::size_t particlesOfType(ParticleType type) const
    {
        return static_cast<std::size_t>(
            std::count_if(state.particles.begin(), state.particles.end(), [type](const Particle& p) { return p.type == type; }));
    }

    std::optional<Font>&       font{test::sharedGameFont().font};
    AtlasRects                 rects{makeTestRects()};
    test::RecordingSoundPlayer sounds;
    GameResources              resources{rects, *font, sounds};
    GameState                  state;
    RealtimeInput              input;
};
} // namespace wf::cats_test
