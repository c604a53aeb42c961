/*
 * Checks bubbles from random spawn through motion, the lookup grid and the push between
 * overlapping neighbours. The tests fix the random seed or place bubbles by hand, then compare
 * with a replay of the same draws, a table of worked numbers or a one-by-one run. Steps such as
 * updateBubble, refreshBubbleGrid and separateBubbles are tested alone, then together through
 * updateBubbleWorld, which also fills the list up to its target count. State passes between steps
 * in the GameState held by a WorldFixture. separateBubbles reads the grid, so tests that call the
 * steps themselves refresh it first.
 */
#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Random.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wf
{
namespace
{
using test::WorldFixture;

// The draw order is part of the contract: the same seed with the calls in another order would hand
// the fields different numbers. The argument 512 is halved for the radius, so a scale of 0.1 would
// give 25.6.
TEST(BubbleSpawnTest, MakeRandomBubbleDrawsFiveValuesInOrder)
{
    seedRndFloat(31337u);
    const Bubble b = makeRandomBubble(512.f);

    // Rewinds the generator, so the five draws below repeat the ones makeRandomBubble just took.
    seedRndFloat(31337u);
    // The factor 0.61 is applied after the draw and gives scales from about 0.043 to 0.104. The
    // comparisons are exact, so both sides must round alike.
    const float scale = getRndFloat(0.07f, 0.17f) * 0.61f;
    const float x     = getRndFloat(0.f, 13660.f);
    const float y     = getRndFloat(0.f, 768.f);
    const float vx    = getRndFloat(-0.1f, 0.1f);
    const float vy    = getRndFloat(-0.1f, 0.1f);

    EXPECT_EQ(b.scale, scale);
    EXPECT_EQ(b.position, sf::Vector2f(x, y));
    EXPECT_EQ(b.velocity, sf::Vector2f(vx, vy));
    EXPECT_EQ(b.radius, 256.f * scale);
    EXPECT_EQ(b.rotation, 0.f);
    EXPECT_EQ(b.type, BubbleType::Normal);
}

// Starts from values unlike a fresh bubble's, so a field that respawnBubble left alone would show.
TEST(BubbleSpawnTest, RespawnOverwritesEveryField)
{
    Bubble b   = WorldFixture::makeBubble({5.f, 6.f}, 30.f, BubbleType::Bomb);
    b.rotation = 2.f;
    b.velocity = {1.f, 2.f};

    seedRndFloat(8u);
    respawnBubble(b, 300.f);
    // Seeding again makes makeRandomBubble take the draws respawnBubble took, which pins both the
    // values and their order.
    seedRndFloat(8u);
    const Bubble fresh = makeRandomBubble(300.f);

    EXPECT_EQ(b.position, fresh.position);
    EXPECT_EQ(b.velocity, fresh.velocity);
    EXPECT_EQ(b.scale, fresh.scale);
    EXPECT_EQ(b.radius, 150.f * fresh.scale);
    EXPECT_EQ(b.rotation, 0.f);
    EXPECT_EQ(b.type, BubbleType::Normal);
}

// Starts from an empty list and lets one updateBubbleWorld call create the whole target count.
// Three seeds are tried, so the spread doesn't rest on one lucky sequence.
TEST(BubbleSpawnTest, FirstFrameSpreadsTheTargetOverTheWorld)
{
    for (const std::uint32_t seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        seedRndFloat(seed);
        WorldFixture f;
        ASSERT_TRUE(f.state.bubbles.empty());
        f.setDeltaTime(16.f);
        updateBubbleWorld(f.state, f.resources);

        ASSERT_EQ(f.state.bubbles.size(), 250u);
        std::array<int, 10> columns{};
        std::array<int, 2>  halves{};
        for (const Bubble& b : f.state.bubbles)
        {
            EXPECT_EQ(b.type, BubbleType::Normal);
            // The limits are half of 512 times the smallest and largest scale, about 10.9 and
            // 26.5.
            EXPECT_GE(b.radius, 256.f * 0.07f * 0.61f);
            EXPECT_LE(b.radius, 256.f * 0.17f * 0.61f);
            // One frame of motion and pushes moves nothing far out.
            EXPECT_GT(b.position.x, -30.f);
            EXPECT_LT(b.position.x, 13690.f);
            // Ten columns of 1366 px cover the width of 13660. A bubble that drifted to 13665
            // would give index 10, past the array, so the clamp puts it in column 9.
            ++columns[static_cast<std::size_t>(std::clamp(b.position.x / 1366.f, 0.f, 9.f))];
            ++halves[b.position.y < 384.f ? 0 : 1];
        }
        // 25 expected per tenth of the width, 125 per half of the height.
        for (const int n : columns)
        {
            // Wide bounds allow for chance, while bubbles bunched in a few columns would leave
            // others under 10.
            EXPECT_GE(n, 10);
            EXPECT_LE(n, 45);
        }
        EXPECT_GE(halves[0], 90);
        EXPECT_GE(halves[1], 90);

        // Later frames keep the count.
        updateBubbleWorld(f.state, f.resources);
        EXPECT_EQ(f.state.bubbles.size(), 250u);

        // The 62 missing bubbles must be made up in one frame, not spread over several.
        f.state.targetBubbleCount = 312;
        updateBubbleWorld(f.state, f.resources);
        EXPECT_EQ(f.state.bubbles.size(), 312u);
    }
}

// Puts single bubbles through one updateBubble step. The rows fix the order inside it: the
// position moves by the old velocity, then gravity adds 0.00005 per ms to velocity.y. In the first
// row y goes to 100 - 0.02 x 10 = 99.8, and velocity.y rises by 0.0005.
TEST(BubbleMotionTest, MovesWrapsAndFalls)
{
    struct Case
    {
        const char*  name;
        Bubble       before;
        float        dt;
        sf::Vector2f position;
        sf::Vector2f velocity;
        BubbleType   type;
        float        rotation;
    };
    // Radius 10 in each row puts the limits one radius outside the 13660 x 768 world: x from -10
    // to 13670, y from -10 to 778.
    auto bubble = [](sf::Vector2f p, sf::Vector2f v, BubbleType t = BubbleType::Normal)
    {
        Bubble b   = WorldFixture::makeBubble(p, 10.f, t);
        b.velocity = v;
        return b;
    };

    // Limits are strict: a bubble exactly on one stays, one beyond it jumps to the opposite limit.
    // Sinking out also makes a star or bomb normal and clears velocity.y before this step's
    // gravity, so 16 ms leave 16 x 0.00005 = 0.0008. Rising out keeps kind and speed. Bombs turn
    // 0.01 per ms, and one that sinks out still gets this step's 16 x 0.01 = 0.16.
    const Case cases[] = {
        {"drifts",
         bubble({100.f, 100.f}, {0.05f, -0.02f}),
         10.f,
         {100.5f, 99.8f},
         {0.05f, -0.02f + 0.0005f},
         BubbleType::Normal,
         0.f},
        {"right edge exactly, no wrap",
         bubble({13670.f, 100.f}, {0.f, 0.f}),
         0.f,
         {13670.f, 100.f},
         {0.f, 0.f},
         BubbleType::Normal,
         0.f},
        {"out on the right", bubble({13670.5f, 100.f}, {0.f, 0.f}), 0.f, {-10.f, 100.f}, {0.f, 0.f}, BubbleType::Normal, 0.f},
        {"left edge exactly, no wrap",
         bubble({-10.f, 100.f}, {0.f, 0.f}),
         0.f,
         {-10.f, 100.f},
         {0.f, 0.f},
         BubbleType::Normal,
         0.f},
        {"out on the left",
         bubble({-5.f, 100.f}, {-0.1f, 0.f}),
         100.f,
         {13670.f, 100.f},
         {-0.1f, 0.005f},
         BubbleType::Normal,
         0.f},
        {"sunk star comes back normal at rest",
         bubble({500.f, 779.f}, {0.03f, 0.2f}, BubbleType::Star),
         16.f,
         {500.48f, -10.f},
         {0.03f, 0.0008f},
         BubbleType::Normal,
         0.f},
        {"sunk bomb comes back normal, turned",
         bubble({500.f, 778.5f}, {0.f, 0.f}, BubbleType::Bomb),
         16.f,
         {500.f, -10.f},
         {0.f, 0.0008f},
         BubbleType::Normal,
         0.16f},
        {"bottom edge exactly, no reset",
         bubble({500.f, 778.f}, {0.f, 0.f}),
         0.f,
         {500.f, 778.f},
         {0.f, 0.f},
         BubbleType::Normal,
         0.f},
        {"risen star comes back at the bottom with its speed",
         bubble({500.f, -10.5f}, {0.f, -0.1f}, BubbleType::Star),
         0.f,
         {500.f, 778.f},
         {0.f, -0.1f},
         BubbleType::Star,
         0.f},
        {"bomb turns",
         bubble({500.f, 300.f}, {0.f, 0.f}, BubbleType::Bomb),
         20.f,
         {500.f, 300.f},
         {0.f, 0.001f},
         BubbleType::Bomb,
         0.2f},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Works on a copy, as c.before is needed again for the radius and scale checks.
        Bubble b = c.before;
        updateBubble(b, c.dt);
        // Floats near 13670 are about 0.001 apart, so the position tolerance can't be much tighter
        // there. Velocities need a finer one, since a whole ms of gravity is only 0.00005.
        EXPECT_NEAR(b.position.x, c.position.x, 1e-3f);
        EXPECT_NEAR(b.position.y, c.position.y, 1e-3f);
        EXPECT_NEAR(b.velocity.x, c.velocity.x, 1e-7f);
        EXPECT_NEAR(b.velocity.y, c.velocity.y, 1e-7f);
        EXPECT_EQ(b.type, c.type);
        EXPECT_NEAR(b.rotation, c.rotation, 1e-6f);
        // Size must stay exactly the same, even when a sunk star or bomb returns as a normal
        // bubble.
        EXPECT_EQ(b.radius, c.before.radius);
        EXPECT_EQ(b.scale, c.before.scale);
    }
}

// updateBubbles takes four at a time: every field of every bubble must
// come out as updateBubble leaves it, bit for bit, at each rule's edge,
// with NaN, a kind out of range and a remainder after the last four.
TEST(BubbleMotionTest, ManyAtATimeMatchOneByOne)
{
    // Ordered comparisons with NaN are false, a case where two ways of writing the same limit test
    // can disagree.
    const float         nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Bubble> bubbles;
    // With radius 10 these points sit on each limit or half a pixel past it, and the 0 ms frame
    // tests them right there.
    const sf::Vector2f  edges[] = {{13670.f, 100.f}, {13670.5f, 100.f}, {-10.f, 100.f},  {-10.5f, 100.f}, {500.f, 778.f},
                                   {500.f, 778.5f},  {500.f, -10.f},    {500.f, -10.5f}, {nan, 300.f},    {300.f, nan}};
    for (const sf::Vector2f p : edges)
        for (const BubbleType t : {BubbleType::Normal, BubbleType::Star, BubbleType::Bomb, static_cast<BubbleType>(9)})
        {
            Bubble b   = WorldFixture::makeBubble(p, 10.f, t);
            // Moving left and down, the points on the left and bottom limits cross them in the
            // longer frames.
            b.velocity = {-0.01f, 0.02f};
            b.rotation = 0.3f;
            bubbles.push_back(b);
        }
    seedRndFloat(11u);
    // Ten points times four kinds make 40 bubbles, and 41 more make 81: twenty groups of four and
    // one left over.
    for (int i = 0; i < 41; ++i)
    {
        // The ranges reach outside the world on each side, so these bubbles can wrap or reset too.
        Bubble b   = WorldFixture::makeBubble({getRndFloat(-40.f, 13700.f), getRndFloat(-40.f, 800.f)}, getRndFloat(5.f, 30.f),
                                              static_cast<BubbleType>(i % 3));
        b.velocity = {getRndFloat(-0.1f, 0.1f), getRndFloat(-0.3f, 0.3f)};
        b.rotation = getRndFloat(0.f, 7.f);
        bubbles.push_back(b);
    }

    // Comparing bit patterns lets a NaN match itself and tells 0 from -0; == does neither.
    auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    for (const float dt : {0.f, 7.f, 16.f, 1000.f})
    {
        SCOPED_TRACE("frame of " + std::to_string(dt) + " ms");
        // Both runs start from the same untouched list for each frame length, so a difference in
        // one pass can't carry into the next.
        std::vector<Bubble> one  = bubbles;
        std::vector<Bubble> many = bubbles;
        for (Bubble& b : one)
            updateBubble(b, dt);
        updateBubbles(many.data(), many.size(), dt);
        for (std::size_t i = 0; i < bubbles.size(); ++i)
        {
            const Bubble& e = one[i];
            const Bubble& g = many[i];
            EXPECT_TRUE(bits(e.position.x) == bits(g.position.x) && bits(e.position.y) == bits(g.position.y) &&
                        bits(e.velocity.x) == bits(g.velocity.x) && bits(e.velocity.y) == bits(g.velocity.y) &&
                        bits(e.scale) == bits(g.scale) && bits(e.radius) == bits(g.radius) &&
                        bits(e.rotation) == bits(g.rotation) && e.type == g.type)
                << "bubble " << i;
        }
    }
}

// Pins the order of move and gravity over many frames. Each 16 ms frame adds 0.0008 to the speed
// after the move, so y after n frames is 0.0064 x n x (n - 1): 763.97 at 346 and 768.40 at 347,
// past the limit of 768. Gravity before the move would end the fall one frame earlier.
TEST(BubbleMotionTest, SinksThroughTheWorldInTheExpectedFrame)
{
    // Radius 0 puts the vertical limits at exactly 0 and 768.
    Bubble b         = WorldFixture::makeBubble({100.f, 0.f}, 0.f);
    int    frame     = 0;
    float  previousY = b.position.y;
    // The counter is declared outside the loop so that it survives the break. If the bubble never
    // restarted, it would end at 1001 and fail the check.
    for (frame = 1; frame <= 1000; ++frame)
    {
        updateBubble(b, 16.f);
        if (b.position.y < previousY)
            break; // passed 768 and restarted at the top
        previousY = b.position.y;
    }
    EXPECT_EQ(frame, 347);
    EXPECT_GT(previousY, 760.f);
    EXPECT_LE(previousY, 768.f);
}

// The bubble indices listed in cell (c, r), in grid order.
std::vector<u64> cellContents(const GameState& s, u64 c, u64 r)
{
    // Cells are numbered row by row, so with 215 columns cell (1, 1) is k = 216. Entries k and k +
    // 1 of gridCellStart bound the cell's part of gridCellBubbles, which is why there must be one
    // entry more than there are cells.
    const u64 k = r * s.gridColumns + c;
    return {s.gridCellBubbles.begin() + static_cast<std::ptrdiff_t>(s.gridCellStart[k]),
            s.gridCellBubbles.begin() + static_cast<std::ptrdiff_t>(s.gridCellStart[k + 1])};
}

// Cells are 64 px square, and a bubble is listed from column (x - r) / 64 to column (x + r) / 64,
// rows likewise. At x = 118 with radius 10, 108 / 64 falls in column 1 and 128 / 64 is exactly 2,
// so both list it.
TEST(BubbleGridTest, ListsEachBubbleInEveryCellItsSquareTouches)
{
    WorldFixture f;
    struct Placed
    {
        sf::Vector2f                     position;
        float                            radius;
        std::vector<std::pair<u64, u64>> cells; // (column, row)
    };
    // The 215 x 13 grid spans 13760 x 832 px, a margin beyond the world on the right and below.
    // The three rows with empty lists lie far enough outside to get no cell; the last row's square
    // reaches down to y = 10 and so is listed in row 0.
    const std::vector<Placed> placed = {
        {{32.f, 32.f}, 10.f, {{0, 0}}},
        {{64.f, 64.f}, 10.f, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, // on a cell corner
        {{5.f, 5.f}, 10.f, {{0, 0}}},                           // past the left and top edge
        {{138.f, 32.f}, 10.f, {{2, 0}}},                        // left side exactly on a border
        {{118.f, 32.f}, 10.f, {{1, 0}, {2, 0}}},                // right side exactly on a border
        {{13655.f, 760.f}, 20.f, {{213, 11}, {213, 12}}},       // bottom-right of the world
        {{13740.f, 820.f}, 10.f, {{214, 12}}},                  // outside the world, inside the grid
        {{-100.f, 300.f}, 10.f, {}},                            // wholly left of the grid
        {{13800.f, 300.f}, 10.f, {}},                           // wholly right of the grid
        {{300.f, 900.f}, 10.f, {}},                             // below the grid
        {{3000.f, -50.f}, 60.f, {{45, 0}, {46, 0}, {47, 0}}},   // reaching in from above
    };
    for (const Placed& p : placed)
        f.addBubble(p.position, p.radius);

    refreshBubbleGrid(f.state);

    // One start per cell plus the closing end, 2795 + 1 entries. It is an assertion because
    // cellContents would read past a shorter array.
    ASSERT_EQ(f.state.gridCellStart.size(), 215u * 13u + 1u);
    std::map<std::pair<u64, u64>, std::vector<u64>> expected;
    std::size_t                                     listed = 0;
    for (u64 i = 0; i < placed.size(); ++i)
        for (const auto& cell : placed[i].cells)
        {
            // Going through the bubbles by rising index makes each expected list ascend, so the
            // order inside a cell is checked as well: (0, 0) must hold 0, 1, 2.
            expected[cell].push_back(i);
            ++listed;
        }

    // The closing entry is the total number of listings: 15 for these 11 bubbles, as some span
    // several cells and some have none.
    EXPECT_EQ(f.state.gridCellStart.back(), listed);
    EXPECT_EQ(f.state.gridCellBubbles.size(), listed);
    for (u64 c = 0; c < 215; ++c)
        for (u64 r = 0; r < 13; ++r)
        {
            // A cell absent from the map must be empty, which catches stray listings.
            const auto it = expected.find({c, r});
            EXPECT_EQ(cellContents(f.state, c, r), it == expected.end() ? std::vector<u64>{} : it->second)
                << "cell " << c << ", " << r;
        }
}

// A refresh must start over and not add to the old lists. Bubble 0 moves to column 1, where it
// comes before bubble 1 because lists follow bubble order. Two bubbles in one cell each leave 2
// entries, not 4.
TEST(BubbleGridTest, RebuildReflectsTheLatestPositions)
{
    WorldFixture f;
    f.addBubble({32.f, 32.f}, 10.f);
    f.addBubble({96.f, 32.f}, 10.f);
    refreshBubbleGrid(f.state);
    EXPECT_EQ(cellContents(f.state, 0, 0), (std::vector<u64>{0}));

    f.state.bubbles[0].position = {96.f, 40.f};
    refreshBubbleGrid(f.state);
    EXPECT_TRUE(cellContents(f.state, 0, 0).empty());
    EXPECT_EQ(cellContents(f.state, 1, 0), (std::vector<u64>{0, 1}));
    EXPECT_EQ(f.state.gridCellBubbles.size(), 2u);
}

// Truncation toward zero decides the left side: -10 / 64 still counts as column 0, but -70 / 64 =
// -1.09 becomes -1 and is empty. On the right, 13759 / 64 = 214.98 is the last column and 13760 /
// 64 = 215 is outside. A radius of 1e9 must be cut to the whole grid.
TEST(BubbleCellRangeTest, ClampsAndReportsEmptyRanges)
{
    struct Case
    {
        sf::Vector2f position;
        float        radius;
        bool         empty;
        // Not compared in rows marked empty, where the zeros are only fillers.
        u64          firstColumn, lastColumn, firstRow, lastRow;
    };
    const Case cases[] = {
        {{64.f, 64.f}, 10.f, false, 0, 1, 0, 1},
        {{-20.f, 10.f}, 10.f, false, 0, 0, 0, 0}, // x + r = -10: trunc(-0.16) is column 0
        {{-80.f, 10.f}, 10.f, true, 0, 0, 0, 0},  // x + r = -70: column -1
        {{20000.f, 10.f}, 10.f, true, 0, 0, 0, 0},
        {{100.f, 1000.f}, 10.f, true, 0, 0, 0, 0},
        {{13759.f, 831.f}, 0.f, false, 214, 214, 12, 12},
        {{13760.f, 832.f}, 0.f, true, 0, 0, 0, 0},
        {{6830.f, 384.f}, 1e9f, false, 0, 214, 0, 12},
    };
    for (const Case& c : cases)
    {
        const CellRange range = bubbleCellRange(WorldFixture::makeBubble(c.position, c.radius), 215, 13);
        EXPECT_EQ(range.empty, c.empty) << c.position.x << ", " << c.position.y;
        if (c.empty)
        {
            // A loop from first to last must visit nothing.
            EXPECT_TRUE(range.lastColumn < range.firstColumn || range.lastRow < range.firstRow);
            continue;
        }
        EXPECT_EQ(range.firstColumn, c.firstColumn);
        EXPECT_EQ(range.lastColumn, c.lastColumn);
        EXPECT_EQ(range.firstRow, c.firstRow);
        EXPECT_EQ(range.lastRow, c.lastRow);
    }
}

// Pushes one pair and measures how far each centre moves. The rows fit a total of 0.025 x (sum of
// radii - distance), as in 0.025 x (20 - 14) = 0.15. Each share fits the other bubble's squared
// radius: with radii 10 and 20 a total of 0.25 splits into 0.25 x 400 / 500 = 0.2 and 0.25 x 100 /
// 500 = 0.05.
TEST(BubbleCollisionTest, PushesOverlappingPairsApart)
{
    struct Case
    {
        const char*  name;
        sf::Vector2f a;
        float        ra;
        sf::Vector2f b;
        float        rb;
        sf::Vector2f moveA;
        sf::Vector2f moveB;
    };
    // Radii that add up to 20 still overlap at 15 px, yet the pair is left alone from there on.
    // Equal centres give no direction to push in. The pushed pairs share just one cell, since a
    // second shared cell would add a second push.
    const Case cases[] = {
        {"14 px apart: 0.15 in total", {200.f, 300.f}, 10.f, {214.f, 300.f}, 10.f, {-0.075f, 0.f}, {0.075f, 0.f}},
        {"15 px apart: left alone", {200.f, 300.f}, 10.f, {215.f, 300.f}, 10.f, {0.f, 0.f}, {0.f, 0.f}},
        {"coincident centres: left alone", {200.f, 300.f}, 10.f, {200.f, 300.f}, 10.f, {0.f, 0.f}, {0.f, 0.f}},
        {"vertical pair", {224.f, 290.f}, 10.f, {224.f, 304.f}, 10.f, {0.f, -0.075f}, {0.f, 0.075f}},
        {"the larger one gives way less", {200.f, 300.f}, 10.f, {220.f, 300.f}, 20.f, {-0.2f, 0.f}, {0.05f, 0.f}},
        {"far apart", {200.f, 300.f}, 10.f, {400.f, 300.f}, 10.f, {0.f, 0.f}, {0.f, 0.f}},
        {"last row of the grid", {100.f, 800.f}, 10.f, {114.f, 800.f}, 10.f, {-0.075f, 0.f}, {0.075f, 0.f}},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorldFixture f;
        f.addBubble(c.a, c.ra);
        f.addBubble(c.b, c.rb);
        // separateBubbles finds its pairs through the grid, so the grid must first be built from
        // these positions.
        refreshBubbleGrid(f.state);
        separateBubbles(f.state);

        EXPECT_NEAR(f.state.bubbles[0].position.x - c.a.x, c.moveA.x, 1e-4f);
        EXPECT_NEAR(f.state.bubbles[0].position.y - c.a.y, c.moveA.y, 1e-4f);
        EXPECT_NEAR(f.state.bubbles[1].position.x - c.b.x, c.moveB.x, 1e-4f);
        EXPECT_NEAR(f.state.bubbles[1].position.y - c.b.y, c.moveB.y, 1e-4f);
        // A push corrects positions only and must not add speed.
        EXPECT_EQ(f.state.bubbles[0].velocity, sf::Vector2f(0.f, 0.f));
        EXPECT_EQ(f.state.bubbles[1].velocity, sf::Vector2f(0.f, 0.f));
    }
}

// A pair is pushed once for each cell that lists both, so the result depends on where the cell
// borders lie.
TEST(BubbleCollisionTest, PairSharingTwoCellsIsPushedTwice)
{
    WorldFixture f;
    // Both squares span columns 0 and 1 of row 0.
    const Bubble a            = WorldFixture::makeBubble({59.f, 32.f}, 10.f);
    const Bubble b            = WorldFixture::makeBubble({69.f, 32.f}, 10.f);
    f.state.bubbles           = {a, b};
    f.state.targetBubbleCount = 2;
    refreshBubbleGrid(f.state);
    // Without both bubbles in both cells the test would say nothing about a double push.
    ASSERT_EQ(cellContents(f.state, 0, 0).size(), 2u);
    ASSERT_EQ(cellContents(f.state, 1, 0).size(), 2u);

    separateBubbles(f.state);

    Bubble once[2] = {a, b};
    // The second push sees the gap the first one left: 10 grows by 0.025 x 10 to 10.25, then by
    // 0.025 x 9.75 to about 10.494.
    for (int push = 0; push < 2; ++push)
        pushBubblesApart(once[0], once[1]);
    EXPECT_FLOAT_EQ(f.state.bubbles[0].position.x, once[0].position.x);
    EXPECT_FLOAT_EQ(f.state.bubbles[1].position.x, once[1].position.x);
    // 0.25 from the first push, a little less from the second.
    const float gap = f.state.bubbles[1].position.x - f.state.bubbles[0].position.x;
    EXPECT_GT(gap, 10.49f);
    EXPECT_LT(gap, 10.50f);
}

// Order matters because the first push moves X, which changes distance and direction for the
// second. Although cells are stored row by row, (0, 1) must be handled before (1, 0).
TEST(BubbleCollisionTest, CellsAreVisitedColumnByColumn)
{
    // X spans cells (0, 0) to (1, 1); B overlaps it only in cell (1, 0) and
    // C only in cell (0, 1). Column order pushes X against C first.
    const Bubble x = WorldFixture::makeBubble({64.f, 64.f}, 10.f);
    const Bubble b = WorldFixture::makeBubble({72.f, 55.f}, 8.f);
    const Bubble c = WorldFixture::makeBubble({55.f, 72.f}, 8.f);

    // Replays the two pushes on copies. The condition picks C in step 0 if cFirst is true and in
    // step 1 if it is false; B takes the other step.
    auto pushInOrder = [&](bool cFirst)
    {
        std::array<Bubble, 3> out{x, b, c};
        for (int step = 0; step < 2; ++step)
        {
            Bubble& other = (step == 0) == cFirst ? out[2] : out[1];
            pushBubblesApart(out[0], other);
        }
        return out;
    };
    const std::array<Bubble, 3> columnOrder = pushInOrder(true);
    const std::array<Bubble, 3> rowOrder    = pushInOrder(false);
    // If both orders ended alike, the final comparison would pass for either one.
    ASSERT_NE(columnOrder[0].position, rowOrder[0].position) << "the fixture must tell the orders apart";

    WorldFixture f;
    f.state.bubbles           = {x, b, c};
    f.state.targetBubbleCount = 3;
    refreshBubbleGrid(f.state);
    separateBubbles(f.state);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.state.bubbles[i].position, columnOrder[i].position) << i;
}

// The bubble step with time passing: the grid is rebuilt before the
// bubbles move, and the push after the move works on their new positions
// but looks them up in that grid. A pair that overlapped only before the
// move is not pushed; nor is a pair that came to overlap in a cell neither
// was listed in. Both with and without a click to test on the way.
TEST(BubbleCollisionTest, PushesAfterTheMoveThroughTheGridBuiltBeforeIt)
{
    struct Case
    {
        const char*  name;
        sf::Vector2f a, velocityA, b, velocityB;
    };
    const Case cases[] = {
        // 14 px apart in cell (3, 4), drifting to 16 px apart.
        {"overlapping only before the move", {200.f, 300.f}, {-0.01f, 0.f}, {214.f, 300.f}, {0.01f, 0.f}},
        // In columns 1 and 2 at the rebuild, 10 px apart across both after it.
        {"overlapping only after the move", {100.f, 300.f}, {0.0625f, 0.f}, {160.f, 300.f}, {-0.0625f, 0.f}},
    };
    for (const bool click : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (click ? ", with a click that misses" : ""));
            WorldFixture f;
            f.addBubble(c.a, 10.f);
            f.addBubble(c.b, 10.f);
            f.state.bubbles[0].velocity = c.velocityA;
            f.state.bubbles[1].velocity = c.velocityB;
            // The click lies more than 1000 px from either pair, so it must leave both bubbles as
            // they are.
            f.state.clickPending        = click;
            f.state.clickPosition       = {1300.f, 700.f};
            // In 400 ms each bubble of the second pair moves 0.0625 x 400 = 25 px, from 60 px
            // apart to 10. Before the move one square ends at x = 110 and the other starts at 150,
            // on either side of the border at 128, so they share no cell.
            f.setDeltaTime(400.f);

            // Copies moved by updateBubble alone give the expected positions, and the exact
            // comparison below would show even a slight push.
            Bubble movedA = f.state.bubbles[0];
            Bubble movedB = f.state.bubbles[1];
            updateBubble(movedA, 400.f);
            updateBubble(movedB, 400.f);

            updateBubbleWorld(f.state, f.resources);

            EXPECT_EQ(f.state.bubbles[0].position, movedA.position);
            EXPECT_EQ(f.state.bubbles[1].position, movedB.position);
        }
    }
}

// Motion and gravity scale with the frame time but the push does not, so overlapping bubbles still
// part at 0 ms. The first two are 14 px apart and move 0.075 each. The third has speed but no
// neighbour, so it must stay exactly as it was.
TEST(BubbleCollisionTest, ZeroStepMovesNothingButStillPushes)
{
    WorldFixture f;
    f.addBubble({200.f, 300.f}, 10.f);
    f.addBubble({214.f, 300.f}, 10.f);
    f.addBubble({600.f, 300.f}, 10.f);
    f.state.bubbles[2].velocity = {0.1f, 0.1f};
    f.setDeltaTime(0.f);

    updateBubbleWorld(f.state, f.resources);

    EXPECT_NEAR(f.state.bubbles[0].position.x, 199.925f, 1e-4f);
    EXPECT_NEAR(f.state.bubbles[1].position.x, 214.075f, 1e-4f);
    EXPECT_EQ(f.state.bubbles[2].position, sf::Vector2f(600.f, 300.f));
    EXPECT_EQ(f.state.bubbles[2].velocity, sf::Vector2f(0.1f, 0.1f));
}
} // namespace
} // namespace wf
