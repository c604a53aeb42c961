// Long stalls: the window dragged by the system or the machine asleep give
// one huge time step, used unchanged, and sometimes several in a row. Every
// update must come out of them with a world that still makes sense. Cats
// carry texts, and texts need the game font in an atlas: a hidden GL
// context.

#include "game/Bubbles.hpp"
#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"
#include "game/Simulation.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"
#include "support/GameAssets.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace wf
{
namespace
{
bool finite(sf::Vector2f v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A cat of the given kind bought at `at` and put down there.
Cat& placeCat(test::WorldFixture& world, CatType type, sf::Vector2f at)
{
    world.state.mouseWorldPosition = at;
    buyCat(world.state, type, world.resources);
    world.state.cats.back().dragTimer = 0.f;
    return world.state.cats.back();
}

class PawAfterStalls : public ::testing::TestWithParam<float>
{
};

// The paw covers 1 % of its way home per millisecond: a frame of 100 ms or
// more brings it all the way, never past. Before, a frame of 200 ms threw
// it as far beyond the rest point as it had been short of it, and longer
// frames further each time, until it was infinitely far away.
TEST_P(PawAfterStalls, ThePawComesHomeAndStaysThere)
{
    ASSERT_TRUE(test::sharedGameFont().font.has_value());
    test::WorldFixture world(&*test::sharedGameFont().font);
    const float        stall = GetParam();
    placeCat(world, CatType::Normal, {5000.f, 400.f}); // the paw starts at (200, 200)

    for (int frame = 0; frame < 30; ++frame)
    {
        const Cat&         cat     = world.state.cats.front();
        const sf::Vector2f pawRest = cat.bodySprite.position + sf::Vector2f(-20.f, 20.f);
        world.setDeltaTime(stall);
        updateCats(world.state, world.resources);

        const sf::Vector2f paw = world.state.cats.front().pawSprite.position;
        ASSERT_TRUE(finite(paw)) << "frame " << frame;
        if (cat.cooldownTimer != 0.f) // an action puts the paw on its target instead
        {
            EXPECT_NEAR(paw.x, pawRest.x, 0.01f) << "frame " << frame;
            EXPECT_NEAR(paw.y, pawRest.y, 0.01f) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stalls, PawAfterStalls, ::testing::Values(100.f, 150.f, 200.f, 250.f, 1000.f, 60000.f));

TEST(PawGlide, AShortFrameStillGlidesPartOfTheWay)
{
    ASSERT_TRUE(test::sharedGameFont().font.has_value());
    test::WorldFixture world(&*test::sharedGameFont().font);
    placeCat(world, CatType::Normal, {5000.f, 400.f});
    world.setDeltaTime(50.f);
    updateCats(world.state, world.resources);
    // Half the way from (200, 200) to the body's first rest point (200, 200) + (-20, 20).
    const sf::Vector2f paw = world.state.cats.front().pawSprite.position;
    EXPECT_NEAR(paw.x, 200.f - 10.f, 1e-3f);
    EXPECT_NEAR(paw.y, 200.f + 10.f, 1e-3f);
}

// A busy world (every kind of cat, bombs, particles in the air) through a
// run of one-minute frames: nothing may become infinite, every particle and
// reward text (none lives longer than four seconds) is gone after each of
// them, and every bubble has wrapped back to within a radius of the world.
TEST(WorldAfterStalls, OneMinuteFramesLeaveEverythingFiniteAndInPlace)
{
    ASSERT_TRUE(test::sharedGameFont().font.has_value());
    test::WorldFixture world(&*test::sharedGameFont().font);
    seedRndFloat(99);
    GameState& state        = world.state;
    state.targetBubbleCount = 1500;
    state.catRangeByType    = {300.f, 300.f, 300.f, 600.f, 96.f};
    for (int i = 0; i < 6; ++i)
    {
        const float x = 1000.f + 2000.f * static_cast<float>(i);
        placeCat(world, CatType::Normal, {x, 300.f});
        placeCat(world, CatType::Uni, {x + 200.f, 500.f});
        placeCat(world, CatType::Devil, {x + 400.f, 200.f});
        placeCat(world, CatType::Witch, {x + 300.f, 400.f});
    }

    // Warm up at steady frames so that bombs, stars and particles exist.
    for (int frame = 0; frame < 300; ++frame)
    {
        world.setDeltaTime(7.f);
        state.clickPending = false;
        simulateFrame(state, world.resources);
    }
    ASSERT_FALSE(state.particles.empty());

    for (int frame = 0; frame < 20; ++frame)
    {
        world.setDeltaTime(60000.f);
        state.clickPending = false;
        simulateFrame(state, world.resources);

        EXPECT_TRUE(state.particles.empty()) << "frame " << frame;
        EXPECT_TRUE(state.textParticles.empty()) << "frame " << frame;
        ASSERT_EQ(state.bubbles.size(), 1500u);
        for (const Bubble& b : state.bubbles)
        {
            ASSERT_TRUE(finite(b.position) && finite(b.velocity)) << "frame " << frame;
            ASSERT_GE(b.position.x, -2.f * b.radius) << "frame " << frame;
            ASSERT_LE(b.position.x, boundaries.x + 2.f * b.radius) << "frame " << frame;
            ASSERT_GE(b.position.y, -2.f * b.radius) << "frame " << frame;
            ASSERT_LE(b.position.y, boundaries.y + 2.f * b.radius) << "frame " << frame;
        }
        for (const Cat& cat : state.cats)
        {
            ASSERT_TRUE(finite(cat.pawSprite.position) && finite(cat.bodySprite.position)) << "frame " << frame;
            ASSERT_LE(std::abs(cat.bodySprite.position.y - cat.position.y), 7.5f) << "frame " << frame;
        }
    }
}
} // namespace
} // namespace wf
