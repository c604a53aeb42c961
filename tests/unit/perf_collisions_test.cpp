// The collision pass works through pairs on copies, several at a time,
// cells of one wave together: after sifting out pairs too far apart to
// meet, four or eight at a time, or sixteen lanes of pairs at a time with
// nothing sifted out. Whatever the shape of the field, each way
// of sifting must leave every bubble exactly where the plain pair-by-pair
// walk over the bubble array leaves it: same pairs, same order, same float
// arithmetic, bit for bit.

#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace wf
{
namespace
{
using test::WorldFixture;

std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// Positions compared as bit patterns, so even -0 against 0 counts.
::testing::AssertionResult samePositions(const std::vector<Bubble>& expected, const std::vector<Bubble>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ";
    std::size_t mismatches = 0;
    std::size_t first      = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (bits(expected[i].position.x) != bits(actual[i].position.x) ||
            bits(expected[i].position.y) != bits(actual[i].position.y))
        {
            if (mismatches++ == 0)
                first = i;
        }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " bubbles differ, first #" << first << ": expected ("
                                         << expected[first].position.x << ", " << expected[first].position.y << "), got ("
                                         << actual[first].position.x << ", " << actual[first].position.y << ")";
}

// Runs the plain pass and the fast one with each way of sifting on the
// same field for a few frames (move, rebuild, separate) and compares after
// every frame. Returns how many bubbles the first frame's pass moved, so a
// case can show it exercised pushes.
std::size_t expectSamePasses(std::vector<Bubble> bubbles, int frames = 3)
{
    struct Way
    {
        CollisionSifting sifting;
        const char*      name;
    };
    // A way the processor lacks falls back to the next narrower one.
    const Way    ways[] = {{CollisionSifting::fourWide, "four wide"},
                           {CollisionSifting::eightWide, "eight wide"},
                           {CollisionSifting::sixteenWide, "sixteen wide"}};
    WorldFixture plain;
    WorldFixture fast[std::size(ways)];
    plain.state.bubbles = bubbles;
    for (WorldFixture& f : fast)
        f.state.bubbles = bubbles;

    std::size_t moved = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        const auto moveAndRebuild = [](WorldFixture& f)
        {
            for (Bubble& b : f.state.bubbles)
                updateBubble(b, 7.f);
            refreshBubbleGrid(f.state);
        };
        moveAndRebuild(plain);
        for (WorldFixture& f : fast)
            moveAndRebuild(f);
        const std::vector<Bubble> before = plain.state.bubbles;
        separateColumnByColumn(plain.state);
        for (std::size_t k = 0; k < std::size(ways); ++k)
        {
            separateBubbles(fast[k].state, ways[k].sifting);
            EXPECT_TRUE(samePositions(plain.state.bubbles, fast[k].state.bubbles)) << "frame " << frame << ", " << ways[k].name;
        }
        if (frame == 0)
            for (std::size_t i = 0; i < before.size(); ++i)
                moved += before[i].position != plain.state.bubbles[i].position ? 1u : 0u;
    }
    return moved;
}

std::vector<Bubble> randomField(std::size_t count, sf::Vector2f min, sf::Vector2f max, float minRadius, float maxRadius)
{
    std::vector<Bubble> bubbles;
    for (std::size_t i = 0; i < count; ++i)
    {
        Bubble b =
            WorldFixture::makeBubble({getRndFloat(min.x, max.x), getRndFloat(min.y, max.y)}, getRndFloat(minRadius, maxRadius));
        b.velocity = {getRndFloat(-0.1f, 0.1f), getRndFloat(-0.1f, 0.1f)};
        bubbles.push_back(b);
    }
    return bubbles;
}

TEST(CollisionPassEquivalence, RandomFieldsOfEveryDensity)
{
    struct Case
    {
        std::size_t   count;
        std::uint32_t seed;
    };
    // From the starting field to 50,000; radii as makeRandomBubble gives
    // them for a 512 px bubble image.
    for (const Case c : {Case{250, 1}, Case{2500, 2}, Case{10000, 3}, Case{50000, 4}})
    {
        SCOPED_TRACE(std::to_string(c.count) + " bubbles");
        seedRndFloat(c.seed);
        const std::size_t moved = expectSamePasses(randomField(c.count, {0.f, 0.f}, boundaries, 10.9f, 26.5f));
        EXPECT_GT(moved, c.count / 100) << "the field must have overlapping pairs";
    }
}

TEST(CollisionPassEquivalence, CrowdedCells)
{
    // Hundreds of bubbles piled into a few cells: runs longer than the
    // copies hold go through the array directly, shorter ones through the
    // copies, and both meet in the cells they share.
    struct Case
    {
        const char*  name;
        std::size_t  count;
        sf::Vector2f min, max;
    };
    const Case cases[] = {
        {"one cell, 40 bubbles", 40, {70.f, 70.f}, {120.f, 120.f}},
        {"one cell, 100 bubbles", 100, {70.f, 70.f}, {120.f, 120.f}},
        {"one cell, 150 bubbles", 150, {70.f, 70.f}, {120.f, 120.f}},
        // The top row crowded as sunk bubbles crowd it in play: waves of a
        // long run and a short one.
        {"a crowded top row", 900, {0.f, 0.f}, {640.f, 50.f}},
        {"one cell, 257 listed", 257, {300.f, 300.f}, {310.f, 310.f}},
        {"two cells, 600 bubbles", 600, {600.f, 100.f}, {700.f, 120.f}},
        {"the world's corner", 300, {-20.f, -20.f}, {30.f, 30.f}},
    };
    seedRndFloat(99u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t moved = expectSamePasses(randomField(c.count, c.min, c.max, 2.f, 26.5f));
        EXPECT_GT(moved, 0u);
    }
}

TEST(CollisionPassEquivalence, ExactEdgesOfTheRule)
{
    struct Case
    {
        const char*         name;
        std::vector<Bubble> bubbles;
    };
    const Case cases[] = {
        // Squared distance 200 against 100 + 100: the rule's strict test
        // leaves them, a test with any slack would not.
        {"squared distance equal to the sum",
         {WorldFixture::makeBubble({300.f, 300.f}, 10.f), WorldFixture::makeBubble({310.f, 310.f}, 10.f)}},
        {"coincident centres among neighbours",
         {WorldFixture::makeBubble({300.f, 300.f}, 10.f), WorldFixture::makeBubble({300.f, 300.f}, 12.f),
          WorldFixture::makeBubble({305.f, 300.f}, 10.f), WorldFixture::makeBubble({300.f, 300.f}, 9.f),
          WorldFixture::makeBubble({296.f, 303.f}, 11.f)}},
        // One push moves A; the pairs after it in the same run must see
        // A's new place (the third bubble is only just within reach).
        {"a push changes the next test",
         {WorldFixture::makeBubble({300.f, 300.f}, 10.f), WorldFixture::makeBubble({286.f, 300.f}, 10.f),
          WorldFixture::makeBubble({314.1f, 300.f}, 10.f), WorldFixture::makeBubble({314.13f, 300.f}, 10.f),
          WorldFixture::makeBubble({285.9f, 300.f}, 10.f)}},
        {"zero radius", {WorldFixture::makeBubble({300.f, 300.f}, 0.f), WorldFixture::makeBubble({300.5f, 300.f}, 0.f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (void)expectSamePasses(c.bubbles, 1);
    }
}

TEST(CollisionPassEquivalence, BubblesPushedFarOrSpanningThreeCells)
{
    struct Case
    {
        const char*  name;
        std::size_t  count;
        sf::Vector2f min, max;
        float        minRadius, maxRadius;
    };
    // A tight pile of large bubbles pushes some of them several pixels in
    // one pass, meeting pairs that were far apart when the pass began.
    // Bubbles wider than a cell are listed in three columns or rows, so
    // cells two apart share them.
    const Case cases[] = {
        {"a pile that scatters", 30, {2000.f, 300.f}, {2006.f, 306.f}, 24.f, 26.5f},
        {"piles in neighbouring cells", 200, {3000.f, 100.f}, {3150.f, 180.f}, 20.f, 26.5f},
        {"a few giants among the small", 0, {}, {}, 0.f, 0.f},
    };
    {
        // A pile of large bubbles bursts outwards and reaches a ring of
        // small ones set just beyond it within the same pass.
        SCOPED_TRACE("a pile bursting into a ring");
        seedRndFloat(6u);
        std::vector<Bubble> bubbles = randomField(100, {995.f, 405.f}, {999.f, 409.f}, 25.f, 26.5f);
        for (int k = 0; k < 24; ++k)
        {
            const float angle = 0.2618f * static_cast<float>(k);
            bubbles.push_back(WorldFixture::makeBubble({997.f + 43.f * std::cos(angle), 407.f + 43.f * std::sin(angle)}, 10.f));
        }
        EXPECT_GT(expectSamePasses(bubbles, 1), 0u);
    }
    // Two bubbles set just beyond reach, each shoved towards the other by a
    // stack of pushers behind it, over many anti-diagonals: stacks of
    // several heights close the gap by more or less than it.
    for (int pushers = 8; pushers <= 30; pushers += 2)
    {
        SCOPED_TRACE(std::to_string(pushers) + " pushers on each side");
        std::vector<Bubble> bubbles;
        for (int k = 0; k < pushers; ++k)
            bubbles.push_back(WorldFixture::makeBubble({989.5f, 416.f}, 26.f));
        for (int k = 0; k < pushers; ++k)
            bubbles.push_back(WorldFixture::makeBubble({1040.3f, 416.f}, 26.f));
        bubbles.push_back(WorldFixture::makeBubble({990.f, 416.f}, 26.f));
        bubbles.push_back(WorldFixture::makeBubble({1039.8f, 416.f}, 26.f));
        (void)expectSamePasses(bubbles, 1);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        seedRndFloat(5u);
        std::vector<Bubble> bubbles = c.count != 0 ? randomField(c.count, c.min, c.max, c.minRadius, c.maxRadius)
                                                   : randomField(3000, {0.f, 0.f}, {2000.f, 768.f}, 10.9f, 26.5f);
        if (c.count == 0)
            for (std::size_t i = 0; i < bubbles.size(); i += 97)
                bubbles[i].radius = 40.f;
        EXPECT_GT(expectSamePasses(bubbles), 0u);
    }
}

// A pair sifted out one anti-diagonal ahead (bubbles #1 and #9, just
// beyond reach) whose two bubbles are then shoved towards each other on
// the anti-diagonal before it, each by a large bubble almost on top of it
// (#8 and #0), and meet: the sifting must allow for both pushes. The small
// ones at the top of the cell only fill the run up to the length that
// takes the fast path.
TEST(CollisionPassEquivalence, PairClosedInOnJustBeforeItsTurn)
{
    const float         big = 23.2791977f, small = 14.3185711f, filler = 0.01f;
    std::vector<Bubble> bubbles = {WorldFixture::makeBubble({672.743835f, 351.763031f}, big),
                                   WorldFixture::makeBubble({650.f, 352.f}, small)};
    for (const float x : {667.f, 692.f, 677.f, 682.f, 662.f, 652.f})
        bubbles.push_back(WorldFixture::makeBubble({x, 321.f}, filler));
    bubbles.push_back(WorldFixture::makeBubble({648.015381f, 351.529694f}, big));
    bubbles.push_back(WorldFixture::makeBubble({671.822083f, 352.f}, small));
    for (const float x : {697.f, 647.f, 672.f, 657.f, 687.f, 642.f})
        bubbles.push_back(WorldFixture::makeBubble({x, 321.f}, filler));
    EXPECT_GT(expectSamePasses(bubbles, 1), 0u);
}

// Runs are worked through four pairs at a time, short runs and runs too
// long for the copies take the plain walk: every run length around those
// edges must come out the same.
TEST(CollisionPassEquivalence, EveryRunLength)
{
    seedRndFloat(7u);
    for (std::size_t count = 2; count <= 200; count += count < 40 || count > 180 ? 1 : 10)
    {
        SCOPED_TRACE(std::to_string(count) + " in one cell");
        const float side = count < 40 ? 20.f : 50.f;
        (void)expectSamePasses(randomField(count, {1000.f, 400.f}, {1000.f + side, 400.f + side}, 5.f, 20.f), 2);
    }
}
// The cells of one wave are worked through together, each anti-diagonal of
// all of them at once, while some are long and some have run out of pairs
// long before: every cell of a wave must still get all of its own
// anti-diagonals, whatever the lengths of the others. Wave 11 holds the
// six cells (c, 11 - 2c) of the 64 px grid inside the world (the seventh
// row is below its floor); each gets its own pile, kept off the cell's
// edges so that every bubble is listed in that cell alone. A pile in cell
// (0, 0) makes wave 0 a wave of one run, which the plain walk may take.
TEST(CollisionPassEquivalence, CellsOfVeryDifferentLengthsInOneWave)
{
    struct Case
    {
        const char*              name;
        std::vector<std::size_t> lengths;             // cell c = 0, 1, ... of the wave
        std::size_t              aloneInWaveZero = 0; // a run in cell (0, 0)
    };
    const Case cases[] = {
        {"the longest run among the shortest", {16, 184, 17, 16, 17, 16}},
        {"long and short in turn", {184, 16, 150, 20, 100, 60}},
        {"shortest first, then growing", {16, 40, 80, 120, 184, 17}},
        {"runs the plain walk takes between them", {185, 15, 184, 2, 16, 300}},
        {"four alike beside one long and one short", {61, 184, 59, 62, 16, 60}},
        {"runs about as short as the waves take", {9, 10, 11, 23, 24, 25}},
        {"a wave of one short run", {184, 9}, 23},
        {"a wave of one run just long enough", {184}, 24},
    };
    const GameState grid{};
    seedRndFloat(11u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Bubble> bubbles;
        struct Placed
        {
            std::size_t column, row, length;
        };
        std::vector<Placed> placed; // cell (c, 11 - 2c) is in wave 11
        for (std::size_t column = 0; column < c.lengths.size(); ++column)
            placed.push_back({column, 11 - 2 * column, c.lengths[column]});
        if (c.aloneInWaveZero != 0)
            placed.push_back({0, 0, c.aloneInWaveZero});
        for (const Placed& p : placed)
        {
            const sf::Vector2f min{64.f * static_cast<float>(p.column) + 10.f, 64.f * static_cast<float>(p.row) + 10.f};
            for (const Bubble& b : randomField(p.length, min, min + sf::Vector2f{44.f, 44.f}, 2.f, 6.f))
            {
                const CellRange cells = bubbleCellRange(b, grid.gridColumns, grid.gridRows);
                ASSERT_TRUE(cells.firstColumn == p.column && cells.lastColumn == p.column && cells.firstRow == p.row &&
                            cells.lastRow == p.row);
                bubbles.push_back(b);
            }
        }
        EXPECT_GT(expectSamePasses(bubbles, 1), bubbles.size() / 2);
    }
}
} // namespace
} // namespace wf
