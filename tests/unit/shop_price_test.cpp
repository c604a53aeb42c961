// Prices and the small HUD rules that need neither a window nor a font.

#include "game/Input.hpp"
#include "game/Pulse.hpp"
#include "game/Render.hpp"
#include "game/Shop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
        {10.f, 1.f, 1.f, 10},             // "Combo"
        {35.f, 1.5f, 5.f, 265},           // 265.78: truncated, not rounded
        {500.f, 1.75f, 2.f, 1531},        // 1531.25
        {20.f, 1.25f, 13.f, 363},         // every cooldown row's first price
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

TEST(ShopPrice, APriceThatDoesNotFitIsTheLargestValue)
{
    const PriceCase cases[] = {
        {1.f, 2.f, 64.f, largest},        // exactly 2^64
        {25.f, 1.7f, 80.f, largest},      // about 6.8e19
        {2.f, 1.5f, 1000.f, largest},     // infinite in single precision
        {20.f, -1.25f, 0.5f, largest},    // not a number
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
        // The last decrement leaves the bump a little below 0, where it
        // rests: exactly there for every step up to the 144 Hz frame's 7 ms ...
        {0.01f, 0.f, 1.f, -0.005f, 0.f},
        {0.004f, 0.f, 7.f, -0.101f, 0.f},
        {0.5f, 0.f, 6.f, 0.41f, 0.f},
        // ... and on a longer step too, as long as it lands within 0.105
        // (one 7 ms step) of 0 ...
        {0.2f, 0.f, 16.f, -0.04f, 0.f},
        // ... but no further: a slow frame or a stall must not shrink the
        // text, or turn it inside out.
        {0.05f, 0.f, 16.f, -0.105f, 0.f},
        {1.5f, 0.f, 60000.f, -0.105f, 0.f},
        {-0.005f, 0.f, 10.f, -0.005f, 0.f},   // a bump below 0 is left alone
        {0.f, 0.003f, 1.f, 0.f, 0.f},         // a tilt that would cross 0 stops at 0
        {0.f, -0.003f, 1.f, 0.f, 0.f},
        {1.5f, 0.2f, 0.f, 1.5f, 0.2f},        // a zero step changes nothing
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

// At every step the game is built for, the bump lands exactly where the
// plain rule puts it, however close to 0 it starts.
TEST(HudPulse, StepsUpToSevenMillisecondsAreNeverHeldBack)
{
    for (float step = 1.f; step <= 7.f; step += 1.f)
        for (const float start : {0.105f, 0.01f, 1e-6f, 1.5f})
        {
            float scale = start, rotation = 0.f;
            decayPulse(scale, rotation, step);
            EXPECT_EQ(scale, start - 0.015f * step) << start << " after " << step << " ms";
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
    const sf::View     view      = makeMinimapView();
    const sf::Vector2u window    = {1366, 768};
    // World (0, 0) falls on window pixel (17, 17); (13660, 768) on (700, 55.4).
    const sf::Vector2f topLeft   = mapPixelToCoords({17, 17}, view, window);
    const sf::Vector2f farRight  = mapPixelToCoords({700, 55}, view, window);
    EXPECT_NEAR(topLeft.x, 0.f, 0.01f);
    EXPECT_NEAR(topLeft.y, 0.f, 0.01f);
    EXPECT_NEAR(farRight.x, 13660.f, 0.01f);
    EXPECT_NEAR(farRight.y, 760.f, 0.01f); // 0.4 px short of the bottom edge
}
} // namespace
} // namespace wf
