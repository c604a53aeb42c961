// The grid rebuild counts and lists the corners of small ranges without
// branching on their shape. Its cell runs must be exactly the counting sort
// the rule describes: same cells, same bubbles, same ascending order.

#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::WorldFixture;

void expectSameGrid(GameState& state)
{
    GameState expected = state;
    refreshBubbleGridPlain(expected);
    refreshBubbleGrid(state);
    EXPECT_EQ(state.gridCellStart, expected.gridCellStart);
    EXPECT_EQ(state.gridCellBubbles, expected.gridCellBubbles);
    // The scratch the collision pass reads: each bubble's first cell and
    // shape, and whether any range is wider or taller than two cells.
    ASSERT_EQ(state.gridBubbleListings.size(), state.bubbles.size());
    bool anyWide = false;
    for (std::size_t i = 0; i < state.bubbles.size(); ++i)
    {
        const CellRange   range = bubbleCellRange(state.bubbles[i], state.gridColumns, state.gridRows);
        const GridListing got   = state.gridBubbleListings[i];
        if (range.empty)
        {
            EXPECT_EQ(got.shape, GridListing::listNone) << "bubble " << i;
            continue;
        }
        const u64  width  = range.lastColumn - range.firstColumn;
        const u64  height = range.lastRow - range.firstRow;
        const bool wide   = width > 1 || height > 1;
        anyWide           = anyWide || wide;
        EXPECT_EQ(got.firstCell, range.firstRow * state.gridColumns + range.firstColumn) << "bubble " << i;
        EXPECT_EQ(got.shape, wide ? GridListing::listWide
                                  : (width == 1 ? GridListing::listRight : 0u) | (height == 1 ? GridListing::listDown : 0u))
            << "bubble " << i;
    }
    EXPECT_EQ(state.gridListsWideBubble, anyWide);
}

TEST(GridRebuildEquivalence, RandomFieldsFromSparseToCrowded)
{
    for (const std::size_t count : {std::size_t{1}, std::size_t{250}, std::size_t{5000}, std::size_t{50000}})
    {
        SCOPED_TRACE(std::to_string(count) + " bubbles");
        seedRndFloat(static_cast<std::uint32_t>(count));
        WorldFixture f;
        f.state.targetBubbleCount = count;
        topUpBubbles(f.state, test::fixtureBubbleRectWidth);
        expectSameGrid(f.state);

        // The arrays are reused the next frame, after the bubbles moved.
        for (Bubble& b : f.state.bubbles)
            updateBubble(b, 700.f);
        expectSameGrid(f.state);
    }
}

// Bubbles that lack corners count and list them in spare slots, taken in
// turn by consecutive bubbles: fields where many bubbles in a row lack the
// same corners, or none, or alternate, must still list exactly the rule's.
TEST(GridRebuildEquivalence, RunsOfBubblesLackingTheSameCorners)
{
    struct Case
    {
        const char*  name;
        sf::Vector2f min, max;
        float        radius;
    };
    const Case cases[] = {
        {"crowded row 0, one row each", {0.f, 12.f}, {13660.f, 50.f}, 10.f},        // most lack the row below
        {"crowded row 0, across rows 0 and 1", {0.f, 55.f}, {13660.f, 72.f}, 10.f}, // all four corners often
        {"at the left wrap edge", {-12.f, 0.f}, {12.f, 768.f}, 11.f},               // column 0 only, or none
        {"at the right wrap edge", {13650.f, 0.f}, {13672.f, 768.f}, 11.f},         // the last column only
        {"one cell, inside it", {10.f, 10.f}, {50.f, 50.f}, 10.f},                  // no corner but the first
        {"on a cell corner", {60.f, 60.f}, {68.f, 68.f}, 10.f},                     // all four
        {"below and past the world", {13500.f, 740.f}, {13800.f, 900.f}, 26.5f},    // clamped and empty ranges
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        seedRndFloat(31u);
        WorldFixture f;
        for (int i = 0; i < 3000; ++i)
            f.state.bubbles.push_back(
                WorldFixture::makeBubble({getRndFloat(c.min.x, c.max.x), getRndFloat(c.min.y, c.max.y)}, c.radius));
        expectSameGrid(f.state);
    }

    // Shapes in every order of eight: each bubble i lacks the corners of
    // pattern (i / 8 + i) % 4, so every spare slot meets every shape.
    WorldFixture       f;
    const sf::Vector2f shapes[] = {{30.f, 30.f}, {62.f, 30.f}, {30.f, 62.f}, {62.f, 62.f}};
    for (int i = 0; i < 256; ++i)
    {
        const sf::Vector2f cell{static_cast<float>(64 * (i % 9)), static_cast<float>(64 * (i % 5))};
        f.state.bubbles.push_back(WorldFixture::makeBubble(cell + shapes[(i / 8 + i) % 4], 5.f));
    }
    expectSameGrid(f.state);
}

TEST(GridRebuildEquivalence, EdgesOfTheWorldAndOddBubbles)
{
    const float               nan = std::numeric_limits<float>::quiet_NaN();
    const float               inf = std::numeric_limits<float>::infinity();
    WorldFixture              f;
    const std::vector<Bubble> odd{
        WorldFixture::makeBubble({0.f, 0.f}, 10.f),       // the first cell's corner
        WorldFixture::makeBubble({13660.f, 768.f}, 10.f), // the last cell's corner, past the last row
        WorldFixture::makeBubble({13755.f, 830.f}, 10.f), // the last column and row, one cell only
        WorldFixture::makeBubble({64.f, 64.f}, 0.f),      // on a cell corner, no size
        WorldFixture::makeBubble({63.9f, 63.9f}, 0.2f),   // just across four cells
        WorldFixture::makeBubble({-50.f, 300.f}, 10.f),   // outside on the left: no cell
        WorldFixture::makeBubble({500.f, -40.f}, 10.f),   // above the top: no cell
        WorldFixture::makeBubble({700.f, 400.f}, 70.f),   // three cells wide and high
        WorldFixture::makeBubble({900.f, 400.f}, 33.f),   // two or three per axis
        WorldFixture::makeBubble({nan, 300.f}, 10.f),     // no position
        WorldFixture::makeBubble({300.f, inf}, 10.f),     // infinitely far down
        WorldFixture::makeBubble({13650.f, 760.f}, 20.f), // spans the last column and row
        WorldFixture::makeBubble({300.f, 300.f}, -10.f),  // negative radius: no cell
        WorldFixture::makeBubble({300.f, 300.f}, nan),    // no radius
        WorldFixture::makeBubble({-inf, 1.0e30f}, 10.f),  // infinitely far left, far below
        WorldFixture::makeBubble({-0.f, 64.f}, 0.f),      // on the left edge and a row's top
    };
    // Repeated, so that every odd shape also meets a later bubble in a cell.
    for (int copy = 0; copy < 3; ++copy)
        f.state.bubbles.insert(f.state.bubbles.end(), odd.begin(), odd.end());
    expectSameGrid(f.state);
}
} // namespace
} // namespace wf
