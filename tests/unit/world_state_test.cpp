/*
 * Pins the state a new game starts from and the world's fixed dimensions, so a changed default
 * shows up as a failed expectation. One test builds a state from a list of names and compares its
 * fields; the other checks constants alone. They share nothing and can run in either order, and
 * EXPECT checks let a test go on after a mismatch.
 */
#include "game/GameState.hpp"
#include "game/Input.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace wf
{
namespace
{
TEST(GameStateTest, InitialValues)
{
    std::vector<std::string> names;
    // Counts down, so the list runs from name89 to name0; sorting or reversing it would change the
    // order and fail the catNames check.
    for (int i = 0; i < 90; ++i)
        names.push_back("name" + std::to_string(89 - i));
    const GameState s = makeInitialGameState(names);

    // Economy and progression.
    EXPECT_EQ(s.money, 0u);
    EXPECT_FALSE(s.comboUnlocked);
    EXPECT_EQ(s.comboCount, 0);
    EXPECT_EQ(s.comboTimer, 0.f);
    EXPECT_EQ(s.comboDuration, 600.f);
    EXPECT_FALSE(s.longerComboBought);
    EXPECT_FALSE(s.moreBubblesBought);
    EXPECT_EQ(s.targetBubbleCount, 250u);
    EXPECT_EQ(s.bubbleValueByType, (std::array<u64, 3>{1, 25, 1}));
    EXPECT_EQ(s.catCooldownByType, (std::array<float, 5>{1000.f, 2000.f, 5000.f, 1000.f, 1000.f}));
    EXPECT_EQ(s.catRangeByType, (std::array<float, 5>{96.f, 64.f, 48.f, 256.f, 96.f}));
    EXPECT_EQ(s.catNames, names) << "the names are kept in the order given";
    EXPECT_EQ(s.nextCatName, 0u);

    // The world starts empty.
    EXPECT_TRUE(s.bubbles.empty());
    EXPECT_TRUE(s.cats.empty());
    EXPECT_TRUE(s.particles.empty());
    EXPECT_TRUE(s.textParticles.empty());
    EXPECT_EQ(s.gridColumns, 215u);
    EXPECT_EQ(s.gridRows, 13u);
    EXPECT_TRUE(s.gridCellStart.empty());
    EXPECT_TRUE(s.gridCellCursor.empty());
    EXPECT_TRUE(s.gridCellBubbles.empty());

    EXPECT_EQ(s.moneyPulseScale, 0.f);
    EXPECT_EQ(s.moneyPulseRotation, 0.f);
    EXPECT_EQ(s.comboPulseScale, 0.f);
    EXPECT_EQ(s.comboPulseRotation, 0.f);

    EXPECT_EQ(s.cameraX, 0.f);
    EXPECT_FALSE(s.isDragging);
    EXPECT_EQ(s.dragAnchorX, 0.f);
    EXPECT_TRUE(s.fingerPositions.empty());
    EXPECT_EQ(s.lastTouchPosition, sf::Vector2f(0.f, 0.f));
    EXPECT_FALSE(s.usingTouch);
    EXPECT_FALSE(s.catDragEnabled);

    EXPECT_EQ(s.deltaTimeMs, 0.f);
    EXPECT_FALSE(s.clickPending);
    // The centre is half the size, which puts the view's top left corner at the world's origin.
    EXPECT_EQ(s.worldView.getCenter(), sf::Vector2f(683.f, 384.f));
    EXPECT_EQ(s.worldView.getSize(), sf::Vector2f(1366.f, 768.f));
    EXPECT_EQ(s.input.windowSize, sf::Vector2u(1366u, 768u));
}

TEST(GameStateTest, WorldConstants)
{
    EXPECT_EQ(boundaries, sf::Vector2f(13660.f, 768.f));
    // Half of what the window leaves uncovered: 13660 - 1366 = 12294, so 6147.
    EXPECT_EQ(maxCameraX, (13660.f - 1366.f) / 2.f);
    EXPECT_EQ(windowWidth, 1366.f);
    EXPECT_EQ(windowHeight, 768.f);
}
} // namespace
} // namespace wf
