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

TEST(GridRebuildEquivalence, EdgesOfTheWorldAndOddBubbles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    WorldFixture f;
    const std::vector<Bubble> odd{
        WorldFixture::makeBubble({0.f, 0.f}, 10.f),            // the first cell's corner
        WorldFixture::makeBubble({13660.f, 768.f}, 10.f),      // the last cell's corner, past the last row
        WorldFixture::makeBubble({13755.f, 830.f}, 10.f),      // the last column and row, one cell only
        WorldFixture::makeBubble({64.f, 64.f}, 0.f),           // on a cell corner, no size
        WorldFixture::makeBubble({63.9f, 63.9f}, 0.2f),        // just across four cells
        WorldFixture::makeBubble({-50.f, 300.f}, 10.f),        // outside on the left: no cell
        WorldFixture::makeBubble({500.f, -40.f}, 10.f),        // above the top: no cell
        WorldFixture::makeBubble({700.f, 400.f}, 70.f),        // three cells wide and high
        WorldFixture::makeBubble({900.f, 400.f}, 33.f),        // two or three per axis
        WorldFixture::makeBubble({nan, 300.f}, 10.f),          // no position
        WorldFixture::makeBubble({300.f, inf}, 10.f),          // infinitely far down
        WorldFixture::makeBubble({13650.f, 760.f}, 20.f),      // spans the last column and row
        WorldFixture::makeBubble({300.f, 300.f}, -10.f),       // negative radius: no cell
        WorldFixture::makeBubble({300.f, 300.f}, nan),         // no radius
        WorldFixture::makeBubble({-inf, 1.0e30f}, 10.f),       // infinitely far left, far below
        WorldFixture::makeBubble({-0.f, 64.f}, 0.f),           // on the left edge and a row's top
    };
    // Repeated, so that every odd shape also meets a later bubble in a cell.
    for (int copy = 0; copy < 3; ++copy)
        f.state.bubbles.insert(f.state.bubbles.end(), odd.begin(), odd.end());
    expectSameGrid(f.state);
}
} // namespace
} // namespace wf
