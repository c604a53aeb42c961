// Which bubble a cat reaches for: the first in container order inside its
// circle. The search tests four bubbles at a time; whatever the lane, the
// tail or the values, it must answer as the plain walk over the rule does.
#include "game/Cats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using wf::Bubble;
using wf::BubbleType;

// Only the place and the type vary, since the rule below reads nothing else of a bubble; the other
// fields are the same for every one.
Bubble bubbleAt(sf::Vector2f position, BubbleType type = BubbleType::Normal)
{
    return Bubble{position, {0.f, 0.f}, 0.05f, 13.f, 0.f, type};
}

// The rule, one bubble at a time.
std::size_t plainFirstInCircle(const std::vector<Bubble>& bubbles, sf::Vector2f centre, float range, bool normalOnly)
{
    // Walking from index 0 and returning at the first hit makes container order decide, not
    // distance.
    for (std::size_t i = 0; i < bubbles.size(); ++i)
    {
        const sf::Vector2f d = bubbles[i].position - centre;
        // The comparison is strict and on squares, so no root is taken. A NaN coordinate makes it
        // false, and so does an infinite one against a finite range, which leaves such bubbles
        // outside without a separate test.
        if ((!normalOnly || bubbles[i].type == BubbleType::Normal) && d.x * d.x + d.y * d.y < range * range)
            return i;
    }
    // The size stands for "none found", so an empty container answers 0.
    return bubbles.size();
}

TEST(CatTarget, FirstInContainerOrderWhateverTheLaneOrTheTail)
{
    // With range 100 the limit is 10000: near is off by (50, 20), giving 2900 and a hit; star
    // gives 100, nearer still; far gives 160000 and misses.
    const sf::Vector2f centre{500.f, 300.f};
    const float        range = 100.f;
    const float        nan   = std::numeric_limits<float>::quiet_NaN();
    const Bubble       far   = bubbleAt({900.f, 300.f});
    const Bubble       near  = bubbleAt({550.f, 320.f});
    const Bubble       star  = bubbleAt({510.f, 300.f}, BubbleType::Star);
    struct Case
    {
        const char*         name;
        std::vector<Bubble> bubbles;
        bool                normalOnly;
        // Expected index, or the number of bubbles when none qualifies.
        std::size_t         want;
    };
    const Case cases[] = {
        {"no bubbles", {}, false, 0},
        {"none in reach", {far, far, far, far, far, far}, false, 6},
        {"only the tail", {far, far, far, far, far, near}, false, 5},
        {"lane 0", {near, far, far, far}, false, 0},
        {"lane 3, before a nearer one", {far, far, far, near, star}, false, 3},
        {"second four", {far, far, far, far, far, far, near, near}, false, 6},
        {"the nearest is not the first", {far, star, near, far}, false, 1},
        {"normal only: a star before it in the same four", {star, star, near, far}, true, 2},
        {"normal only: stars fill a four", {star, star, star, star, far, near}, true, 5},
        {"normal only: only stars", {star, star, star, star, star}, true, 5},
        // Squared distance exactly the squared range: on the rim is outside.
        {"on the rim", {bubbleAt({600.f, 300.f}), bubbleAt({500.f, 200.f}), far, bubbleAt({599.99f, 300.f})}, false, 3},
        {"on the rim, in the tail", {far, far, far, far, bubbleAt({500.f, 400.f}), near}, false, 5},
        {"NaN and infinite places",
         {bubbleAt({nan, 300.f}), bubbleAt({500.f, nan}), bubbleAt({INFINITY, 300.f}), near},
         false,
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wf::firstBubbleInCircle(c.bubbles, centre, range, c.normalOnly), c.want);
        // Holding the plain walk to the same hand-written answers lets the random test below use
        // it as the reference.
        EXPECT_EQ(plainFirstInCircle(c.bubbles, centre, range, c.normalOnly), c.want);
    }
}

TEST(CatTarget, RandomFieldsAnswerAsThePlainWalk)
{
    // A fixed seed repeats the same sequence of draws, so a failing field number can be run again.
    std::uint32_t state = 99;
    const auto    next  = [&state](float below)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly; dividing by 2^24 gives a fraction
        // from 0 to just under 1.
        return below * static_cast<float>(state >> 8) / 16777216.f;
    };
    for (int field = 0; field < 300; ++field)
    {
        std::vector<Bubble> bubbles;
        // Truncation gives 0 to 59 bubbles, so empty fields and counts that are not multiples of
        // four can occur.
        const auto          count = static_cast<std::size_t>(next(60.f));
        for (std::size_t i = 0; i < count; ++i)
            bubbles.push_back(bubbleAt({next(2000.f), next(800.f)}, next(1.f) < 0.7f ? BubbleType::Normal : BubbleType::Star));
        const sf::Vector2f centre{next(2000.f), next(800.f)};
        const float        range = next(400.f);
        for (const bool normalOnly : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "field " << field << (normalOnly ? ", normal only" : ""));
            EXPECT_EQ(wf::firstBubbleInCircle(bubbles, centre, range, normalOnly),
                      plainFirstInCircle(bubbles, centre, range, normalOnly));
        }
    }
}
} // namespace
