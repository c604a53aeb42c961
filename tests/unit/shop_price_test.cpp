// Prices and the small HUD rules that need neither a window nor a font.

#include "game/Input.hpp"
#include "game/Pulse.hpp"
#include "game/Render.hpp"
#include "game/Shop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace wf
{
namespace
{
constexpr u64 largest = std::numeric_limits<u64>::max();

struct PriceCase
{
    float basePrice;
    float growth;
    float exponent;
    u64   expected;
};

TEST(ShopPrice, IsTheTruncatedSinglePrecisionProduct)
{
    const PriceCase cases[] = {
        {10.f, 1.f, 1.f, 10},      // "Combo"
        {35.f, 1.5f, 5.f, 265},    // 265.78: truncated, not rounded
        {500.f, 1.75f, 2.f, 1531}, // 1531.25
        {20.f, 1.25f, 13.f, 363},  // every cooldown row's first price
        {18.f, 1.75f, 256.f / 15.f, 253000},
        // Above 2^24 a float cannot hold every integer: the float product is
        // 1917510656 where double precision would give 1917510592.
        {10000.f, 1.5f, 30.f, 1917510656},
        {1.f, 2.f, 63.f, 9223372036854775808u},
        // The largest float below 2^64 still fits.
        {std::nextafter(18446744073709551616.f, 0.f), 1.f, 1.f, 18446742974197923840u},
    };
    for (const PriceCase& c : cases)
        EXPECT_EQ(shopPrice(c.basePrice, c.growth, c.exponent), c.expected)
            << c.basePrice << " * " << c.growth << "^" << c.exponent;
}

// The prices a player meets row by row, from the figures the rows are
// known by: the number of cats bought, the combo's 600, 690 and 793.5 ms
// (shown 0.60s, 0.69s, 0.79s), the 250, 312, 390 and 487 bubbles.
TEST(ShopPrice, ClimbsEachRowsLadder)
{
    struct Ladder
    {
        const char*        row;
        float              basePrice, growth, divisor; // exponent = value / divisor
        std::vector<float> values;
        std::vector<u64>   prices;
    };
    const Ladder ladders[] = {
        {"Cat", 35.f, 1.5f, 1.f, {0, 1, 2, 3, 4, 5}, {35, 52, 78, 118, 177, 265}},
        {"Unicat", 250.f, 1.5f, 1.f, {0, 1, 2, 3}, {250, 375, 562, 843}},
        {"Devilcat", 1000.f, 1.5f, 1.f, {0, 1, 2, 3}, {1000, 1500, 2250, 3375}},
        {"Witch cat", 10000.f, 1.5f, 1.f, {0, 1, 2, 3}, {10000, 15000, 22500, 33750}},
        {"Longer combo", 2.f, 1.5f, 100.f, {600.f, 690.f, 793.5f}, {22, 32, 49}},
        {"More bubbles", 25.f, 1.7f, 100.f, {250, 312, 390, 487}, {94, 130, 198, 331}},
    };
    for (const Ladder& ladder : ladders)
        for (std::size_t k = 0; k < ladder.values.size(); ++k)
        {
            EXPECT_EQ(shopPrice(ladder.basePrice, ladder.growth, ladder.values[k] / ladder.divisor), ladder.prices[k])
                << ladder.row << " at " << ladder.values[k];
        }
}

TEST(ShopPrice, APriceThatDoesNotFitIsTheLargestValue)
{
    const PriceCase cases[] = {
        {1.f, 2.f, 64.f, largest},     // exactly 2^64
        {25.f, 1.7f, 80.f, largest},   // about 6.8e19
        {2.f, 1.5f, 1000.f, largest},  // infinite in single precision
        {20.f, -1.25f, 0.5f, largest}, // not a number
    };
    for (const PriceCase& c : cases)
        EXPECT_EQ(shopPrice(c.basePrice, c.growth, c.exponent), c.expected)
            << c.basePrice << " * " << c.growth << "^" << c.exponent;
}

struct PulseCase
{
    float scale, rotation, deltaTimeMs;
    float expectedScale, expectedRotation;
};

TEST(HudPulse, DecaysTowardRest)
{
    const PulseCase cases[] = {
        {1.f, 0.3f, 10.f, 0.85f, 0.25f},
        {1.f, -0.3f, 10.f, 0.85f, -0.25f},
        // The last decrement leaves the bump a little below 0, where it rests.
        {0.01f, 0.f, 1.f, -0.005f, 0.f},
        {0.004f, 0.f, 7.f, -0.101f, 0.f},
        {0.5f, 0.f, 6.f, 0.41f, 0.f},
        {0.2f, 0.f, 16.f, -0.04f, 0.f},
        {-0.005f, 0.f, 10.f, -0.005f, 0.f}, // a bump below 0 is left alone
        {0.f, 0.003f, 1.f, 0.f, 0.f},       // a tilt that would cross 0 stops at 0
        {0.f, -0.003f, 1.f, 0.f, 0.f},
        {1.5f, 0.2f, 0.f, 1.5f, 0.2f}, // a zero step changes nothing
    };
    for (const PulseCase& c : cases)
    {
        float scale    = c.scale;
        float rotation = c.rotation;
        decayPulse(scale, rotation, c.deltaTimeMs);
        EXPECT_FLOAT_EQ(scale, c.expectedScale) << c.scale << " after " << c.deltaTimeMs << " ms";
        EXPECT_FLOAT_EQ(rotation, c.expectedRotation) << c.rotation << " after " << c.deltaTimeMs << " ms";
    }
}

// A bump falls 0.015 a millisecond and rests where its last step leaves
// it, below 0: at 16 ms steps (a 60 Hz display) a bump of 1 ends at -0.20,
// its text drawn at 0.96. That holds for every step up to 100 ms; only a
// stall beyond it ends at -1.5 (the text at 0.7), never at -14 or lower,
// where the text would be drawn inside out.
TEST(HudPulse, RestsWhereTheLastStepLeavesItUpTo100MsAndNoLowerThanMinus1_5)
{
    struct Case
    {
        float bump, stepMs;
        int   frames; // until it is no longer above 0
        float rest;
    };
    const Case cases[] = {
        {1.f, 7.f, 10, -0.05f},                                                       // 144 Hz
        {1.f, 16.f, 5, -0.2f},                                                        // 60 Hz
        {1.5f, 16.f, 7, -0.18f},                                                      // an action's bump
        {1.f, 33.f, 3, -0.485f},                                                      // 30 Hz, a slow software frame
        {1.5f, 33.f, 4, -0.48f},   {1.f, 100.f, 1, -0.5f}, {0.01f, 100.f, 1, -1.49f}, // as deep as a step the rule keeps goes
        {1.f, 1000.f, 1, -1.5f},                                                      // a stall
        {1.5f, 60000.f, 1, -1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bump << " at " << c.stepMs << " ms steps");
        float scale = c.bump, rotation = 0.f;
        int   frames = 0;
        while (scale > 0.f && frames < 100)
        {
            decayPulse(scale, rotation, c.stepMs);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_NEAR(scale, c.rest, 1e-5f);
        decayPulse(scale, rotation, c.stepMs);
        EXPECT_NEAR(scale, c.rest, 1e-5f) << "it rests there";
    }
}

TEST(Logo, FadeValueBecomesAnAlphaClampedToAByte)
{
    EXPECT_EQ(logoAlpha(1000.f), 255);
    EXPECT_EQ(logoAlpha(255.f), 255);
    EXPECT_EQ(logoAlpha(254.9f), 254);
    EXPECT_EQ(logoAlpha(0.5f), 0);
    EXPECT_EQ(logoAlpha(0.f), 0);
    EXPECT_EQ(logoAlpha(-745.f), 0);
}

TEST(MinimapView, ShowsTheWholeWorldInsideTheFrame)
{
    const sf::View     view   = makeMinimapView();
    const sf::Vector2u window = {1366, 768};
    // World (0, 0) falls on window pixel (17, 17); (13660, 768) on (700, 55.4).
    const sf::Vector2f topLeft  = mapPixelToCoords({17, 17}, view, window);
    const sf::Vector2f farRight = mapPixelToCoords({700, 55}, view, window);
    EXPECT_NEAR(topLeft.x, 0.f, 0.01f);
    EXPECT_NEAR(topLeft.y, 0.f, 0.01f);
    EXPECT_NEAR(farRight.x, 13660.f, 0.01f);
    EXPECT_NEAR(farRight.y, 760.f, 0.01f); // 0.4 px short of the bottom edge
}
} // namespace
} // namespace wf
