/*
 * Pins the random generator, and the particle code that draws from it, down to single draws and
 * float results. Generator tests compare getRndFloat with the standard library's engine and with
 * the recurrence written out. Creation tests reseed and repeat the draws to predict what
 * makeParticle, makeRewardText and the spawn recipes produce, so they depend on the number and
 * order of draws. Update tests fill the lists of a WorldFixture and run updateParticles, which
 * moves, fades and removes entries. The generator is shared state, so tests that need known draws
 * seed it first.
 */
#include "game/GameState.hpp"
#include "game/Particles.hpp"
#include "game/Random.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace wf
{
namespace
{
// Field by field: the records have padding bytes, so no memcmp.
void expectSameData(const ParticleData& a, const ParticleData& b)
{
    // EXPECT does not stop at a mismatch, so one run reports each field that differs.
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.velocity, b.velocity);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.gravity, b.gravity);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.opacityDecay, b.opacityDecay);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.torque, b.torque);
}

void expectSameParticle(const Particle& a, const Particle& b)
{
    expectSameData(a.data, b.data);
    EXPECT_EQ(a.type, b.type);
}

// The canonical float of one engine output, as the game must compute it.
float expectedDraw(std::minstd_rand0& reference, float min, float max)
{
    // The engine yields 1 to 2^31 - 2, so taking 1 off makes 0 the lowest value and lets the lower
    // bound itself be drawn.
    const auto x = static_cast<std::uint32_t>(reference());
    float      u = static_cast<float>(x - 1u) / 2147483648.f;
    // Floats just below 2^31 are 128 apart, so the topmost values round up to 2^31 and the
    // quotient becomes 1. Stepping back to the float below 1 keeps the upper bound out.
    if (u >= 1.f)
        u = std::nextafter(1.f, 0.f);
    // Results are compared exactly, so the game must round the same way: scale first, then add
    // min.
    return u * (max - min) + min;
}

// Seeds are reduced before use: 2147483650 - 2147483647 = 3, and 4294967295 = 2 x 2147483647 + 1
// gives 1.
TEST(RandomTest, FollowsTheMinimalStandardEngineForAFixedSeed)
{
    struct Case
    {
        std::uint32_t seed;
        std::uint32_t engineSeed; // after mod 2^31 - 1 and 0 -> 1
    };
    const Case cases[] = {
        {1u, 1u},          {42u, 42u}, {0u, 1u}, // zero would freeze the engine
        {2147483647u, 1u},                       // the modulus itself reduces to zero
        {2147483650u, 3u},                       // above the modulus
        {4294967295u, 1u},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        seedRndFloat(c.seed);
        // Gets the already reduced seed, so the reduction under test is the game's and not the
        // library's.
        std::minstd_rand0 reference(c.engineSeed);
        for (int i = 0; i < 1000; ++i)
        {
            // Switching ranges between draws shows that a draw takes one engine output whatever
            // its bounds.
            const float min = (i % 3 == 0) ? -0.75f : 0.f;
            const float max = (i % 3 == 0) ? 0.75f : 13660.f;
            ASSERT_EQ(getRndFloat(min, max), expectedDraw(reference, min, max)) << "draw " << i;
        }
    }
}

TEST(RandomTest, EngineIsTheParkMillerRecurrence)
{
    // Independent of the standard library: x' = 16807 x mod (2^31 - 1).
    seedRndFloat(12345u);
    std::uint64_t x = 12345u;
    for (int i = 0; i < 200; ++i)
    {
        // The product can reach about 2^45, so it needs 64 bits. From 12345 the first step gives
        // 207482415, a draw of about 0.0966.
        x               = (x * 16807u) % 2147483647u;
        const float exp = static_cast<float>(static_cast<std::uint32_t>(x) - 1u) / 2147483648.f;
        ASSERT_EQ(getRndFloat(0.f, 1.f), exp < 1.f ? exp : std::nextafter(1.f, 0.f)) << "draw " << i;
    }
}

// Rounding in u x 13660 could reach the bound even with u below 1, so the scaled result is checked
// over many draws.
TEST(RandomTest, StaysInsideTheHalfOpenRange)
{
    seedRndFloat(7u);
    for (int i = 0; i < 200000; ++i)
    {
        const float v = getRndFloat(0.f, 13660.f);
        ASSERT_GE(v, 0.f);
        ASSERT_LT(v, 13660.f);
    }
}

TEST(RandomTest, TopEngineOutputStaysBelowOne)
{
    // This seed makes the engine's first output 2^31 - 2, whose float
    // quotient rounds up to exactly 1.
    seedRndFloat(739806647u);
    EXPECT_EQ(getRndFloat(0.f, 1.f), std::nextafter(1.f, 0.f));

    // Seeds again because the draw above used up that first output. The largest u times 13660
    // falls about 0.0008 short of the bound and rounds to the float just below it.
    seedRndFloat(739806647u);
    EXPECT_LT(getRndFloat(0.f, 13660.f), 13660.f);
}

// Equal bounds make the width 0, so u drops out and u x 0 + a must be exactly a, for tiny and
// negative values too.
TEST(RandomTest, EmptyRangeGivesItsBound)
{
    seedRndFloat(99u);
    for (const float a : {0.f, -3.5f, 13660.f, 1e-30f, -0.002f})
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(getRndFloat(a, a), a);
}

// Six draws in a fixed order: velocity x and y, scale, decay, rotation, torque. The last two
// arguments multiply velocity and scale after the draw, so they don't change which numbers come
// up. With 1.25 the scale runs from 0.1 to about 0.34.
TEST(ParticleTest, MakeParticleDrawsInOrder)
{
    seedRndFloat(2024u);
    const Particle p = makeParticle({12.f, 34.f}, ParticleType::Fire, 0.35f, 1.25f);

    seedRndFloat(2024u);
    const float vx     = getRndFloat(-0.75f, 0.75f);
    const float vy     = getRndFloat(-0.75f, 0.75f);
    const float scale  = getRndFloat(0.08f, 0.27f);
    const float decay  = getRndFloat(0.00025f, 0.0015f);
    const float rot    = getRndFloat(0.f, 6.2831855f);
    const float torque = getRndFloat(-0.002f, 0.002f);

    EXPECT_EQ(p.type, ParticleType::Fire);
    EXPECT_EQ(p.data.position, sf::Vector2f(12.f, 34.f));
    EXPECT_EQ(p.data.velocity.x, vx * 0.35f);
    EXPECT_EQ(p.data.velocity.y, vy * 0.35f);
    EXPECT_EQ(p.data.scale, scale * 1.25f);
    EXPECT_EQ(p.data.gravity, 0.002f);
    EXPECT_EQ(p.data.opacity, 1.f);
    EXPECT_EQ(p.data.opacityDecay, decay);
    EXPECT_EQ(p.data.rotation, rot);
    EXPECT_EQ(p.data.torque, torque);
}

// Only three values are drawn; the rest is fixed or follows from the arguments. The text starts 10
// px above the given y, so 200 becomes 190, and it rises at first because the range for vy is
// negative.
TEST(ParticleTest, MakeRewardTextDrawsInOrder)
{
    seedRndFloat(77u);
    const TextParticle t = makeRewardText(100.f, 200.f, 42u, 3);

    seedRndFloat(77u);
    const float vx     = getRndFloat(-0.1f, 0.1f);
    const float vy     = getRndFloat(-1.65f, -1.35f);
    const float torque = getRndFloat(-0.002f, 0.002f);
    // Nothing else may have been drawn.
    const float next = getRndFloat(0.f, 1.f);

    EXPECT_STREQ(t.text, "+$42");
    EXPECT_EQ(t.data.position, sf::Vector2f(100.f, 190.f));
    EXPECT_EQ(t.data.velocity.x, vx * 0.5f);
    EXPECT_EQ(t.data.velocity.y, vy * 0.5f);
    EXPECT_EQ(t.data.gravity, 0.0045f);
    EXPECT_EQ(t.data.opacity, 1.f);
    EXPECT_EQ(t.data.opacityDecay, 0.002f);
    EXPECT_EQ(t.data.rotation, 0.f);
    EXPECT_EQ(t.data.torque, torque);
    EXPECT_FLOAT_EQ(t.data.scale, 1.2f);

    // Replays the seed with other arguments. The draw that follows equals the fourth one above
    // only if makeRewardText took three, whatever the reward and combo.
    seedRndFloat(77u);
    (void)makeRewardText(0.f, 0.f, 1u, 1);
    EXPECT_EQ(getRndFloat(0.f, 1.f), next);
}

// The prefix takes 2 characters and leaves 13 for digits. A longer reward loses its last digits
// with no sign of it: 12345678901234 shows the same text as 1234567890123.
TEST(ParticleTest, RewardTextIsCutToFifteenCharacters)
{
    struct Case
    {
        u64         reward;
        const char* shown;
    };
    const Case cases[] = {
        {0u, "+$0"},
        {1u, "+$1"},
        {1234567890123u, "+$1234567890123"},  // 13 digits: exactly 15 characters
        {12345678901234u, "+$1234567890123"}, // 14 digits: the last one is cut
        {std::numeric_limits<u64>::max(), "+$1844674407370"},
    };
    for (const Case& c : cases)
    {
        const TextParticle t = makeRewardText(0.f, 0.f, c.reward, 1);
        EXPECT_STREQ(t.text, c.shown) << c.reward;
        EXPECT_LE(std::strlen(t.text), 15u);
    }
}

// The rows follow 1.05 + 0.05 x combo: a combo of 10 gives 1.55, and 0 gives 1.05.
TEST(ParticleTest, RewardTextGrowsWithTheCombo)
{
    struct Case
    {
        i32   combo;
        float scale;
    };
    for (const Case c : {Case{1, 1.1f}, Case{2, 1.15f}, Case{10, 1.55f}, Case{0, 1.05f}})
        EXPECT_FLOAT_EQ(makeRewardText(0.f, 0.f, 1u, c.combo).data.scale, c.scale) << c.combo;
}

// Each recipe must equal a row of makeParticle calls with the listed kind, speed and size,
// appended after what the list already held.
TEST(ParticleTest, RecipesAppendTheirParticles)
{
    using Recipe = std::function<void(std::vector<Particle>&, sf::Vector2f)>;
    struct Case
    {
        const char*  name;
        Recipe       recipe;
        int          count;
        ParticleType type;
        float        speed;
        float        size;
    };
    const Case cases[] = {
        {"popSparkle", spawnPopSparkle, 32, ParticleType::Normal, 0.5f, 0.5f},
        {"popBurst", spawnPopBurst, 8, ParticleType::Normal, 0.25f, 1.2f},
        {"starSparkle", spawnStarSparkle, 16, ParticleType::Star, 0.35f, 0.25f},
        {"explosionFire", spawnExplosionFire, 32, ParticleType::Fire, 1.f, 3.f},
        {"shineSparkle", spawnShineSparkle, 4, ParticleType::Star, 0.35f, 0.25f},
        {"devilSpark", spawnDevilSpark, 8, ParticleType::Fire, 0.35f, 1.25f},
        {"hexSparkle", spawnHexSparkle, 8, ParticleType::Hex, 0.35f, 0.5f},
    };

    const sf::Vector2f at{321.f, 123.f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An entry already in the list, made before the seeding so that its draws don't shift the
        // recipe's. It must come through unchanged.
        std::vector<Particle> particles{makeParticle({0.f, 0.f}, ParticleType::Hex, 1.f, 1.f)};
        const Particle        first = particles.front();

        seedRndFloat(5u);
        c.recipe(particles, at);

        // From here the makeParticle calls in the loop repeat the recipe's draws, one particle
        // after another in list order.
        seedRndFloat(5u);
        ASSERT_EQ(particles.size(), static_cast<std::size_t>(c.count) + 1);
        expectSameParticle(particles[0], first);
        for (int i = 1; i <= c.count; ++i)
        {
            SCOPED_TRACE(i);
            expectSameParticle(particles[static_cast<std::size_t>(i)], makeParticle(at, c.type, c.speed, c.size));
        }
    }
}

// Leaves motion and fade to the caller and gives the other fields nonzero values, so that a change
// to them shows. The decay is opacity lost per ms.
ParticleData dataAt(sf::Vector2f position, sf::Vector2f velocity, float opacity, float decay)
{
    ParticleData d{};
    d.position     = position;
    d.velocity     = velocity;
    d.scale        = 0.5f;
    d.gravity      = 0.002f;
    d.opacity      = opacity;
    d.opacityDecay = decay;
    d.rotation     = 1.f;
    d.torque       = 0.001f;
    return d;
}

// One 10 ms step on a sprite and a text. Gravity is added to the velocity first and the move uses
// the new value, the reverse of updateBubble's order: -0.25 + 0.02 = -0.23, then y = 20 - 2.3 =
// 17.7.
TEST(ParticleUpdateTest, MovesTurnsAndFades)
{
    test::WorldFixture f;
    f.state.particles.push_back({dataAt({10.f, 20.f}, {0.5f, -0.25f}, 0.9f, 0.001f), ParticleType::Star});
    TextParticle text{};
    std::strcpy(text.text, "+$5");
    text.data         = dataAt({100.f, 200.f}, {0.f, -0.5f}, 1.f, 0.002f);
    text.data.gravity = 0.0045f;
    f.state.textParticles.push_back(text);

    updateParticles(f.state, 10.f);

    const ParticleData& p = f.state.particles.at(0).data;
    EXPECT_FLOAT_EQ(p.velocity.y, -0.25f + 0.002f * 10.f);
    // Moved with the velocity already raised by gravity.
    EXPECT_FLOAT_EQ(p.position.x, 10.f + 0.5f * 10.f);
    EXPECT_FLOAT_EQ(p.position.y, 20.f + (-0.25f + 0.02f) * 10.f);
    EXPECT_FLOAT_EQ(p.rotation, 1.f + 0.001f * 10.f);
    EXPECT_FLOAT_EQ(p.opacity, 0.9f - 0.01f);
    EXPECT_EQ(p.scale, 0.5f);
    EXPECT_EQ(f.state.particles[0].type, ParticleType::Star);

    const ParticleData& t = f.state.textParticles.at(0).data;
    EXPECT_FLOAT_EQ(t.velocity.y, -0.5f + 0.045f);
    EXPECT_FLOAT_EQ(t.position.y, 200.f + (-0.5f + 0.045f) * 10.f);
    EXPECT_FLOAT_EQ(t.opacity, 0.98f);
    EXPECT_STREQ(f.state.textParticles[0].text, "+$5");
}

// At 0 ms gravity, motion, turning and fading must add exactly nothing, and no entry may be
// removed, however often the step runs.
TEST(ParticleUpdateTest, ZeroStepChangesNothing)
{
    test::WorldFixture f;
    seedRndFloat(11u);
    spawnPopSparkle(f.state.particles, {50.f, 60.f});
    spawnExplosionFire(f.state.particles, {70.f, 80.f});
    f.state.textParticles.push_back(makeRewardText(1.f, 2.f, 3u, 4));
    // Copies are needed because the update changes the lists in place.
    const auto particles = f.state.particles;
    const auto texts     = f.state.textParticles;

    for (int frame = 0; frame < 5; ++frame)
        updateParticles(f.state, 0.f);

    ASSERT_EQ(f.state.particles.size(), particles.size());
    ASSERT_EQ(f.state.textParticles.size(), texts.size());
    for (std::size_t i = 0; i < particles.size(); ++i)
        expectSameParticle(f.state.particles[i], particles[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_STREQ(f.state.textParticles[i].text, texts[i].text);
        expectSameData(f.state.textParticles[i].data, texts[i].data);
    }
}

// After 16 ms the first entry would reach 1 + 0.5 x 16 = 9 and is cut to 1. The second keeps 0.5 -
// 0.016 = 0.484. The third falls far below 0 and is removed.
TEST(ParticleUpdateTest, OpacityIsClampedIntoZeroToOne)
{
    test::WorldFixture f;
    // A negative decay must not brighten past 1; a huge one removes.
    f.state.particles.push_back({dataAt({0.f, 0.f}, {0.f, 0.f}, 1.f, -0.5f), ParticleType::Normal});
    f.state.particles.push_back({dataAt({0.f, 0.f}, {0.f, 0.f}, 0.5f, 0.001f), ParticleType::Normal});
    f.state.particles.push_back({dataAt({0.f, 0.f}, {0.f, 0.f}, 0.5f, 1000.f), ParticleType::Normal});

    updateParticles(f.state, 16.f);

    ASSERT_EQ(f.state.particles.size(), 2u);
    EXPECT_EQ(f.state.particles[0].data.opacity, 1.f);
    EXPECT_FLOAT_EQ(f.state.particles[1].data.opacity, 0.484f);
}

TEST(ParticleUpdateTest, RemovalKeepsSurvivorsInOrderAndCapacity)
{
    test::WorldFixture f;
    f.state.particles.reserve(64);
    // Opacity decays by decay x 100 this frame; every third one fades out.
    for (int i = 0; i < 30; ++i)
    {
        // In 100 ms a decay of 0.01 uses up the whole opacity, while 0.001 takes 0.1 and leaves
        // 0.9. Entries 1, 4, 7 and so on up to 28 go, and 20 remain.
        const float decay = (i % 3 == 1) ? 0.01f : 0.001f;
        // The x position carries the entry's number. With zero velocity it stays put and
        // identifies the survivors afterwards.
        f.state.particles.push_back({dataAt({static_cast<float>(i), 0.f}, {0.f, 0.f}, 1.f, decay), ParticleType::Normal});
    }
    // Removal has to keep the existing storage; a list built anew could come back with another
    // capacity.
    const std::size_t capacity = f.state.particles.capacity();

    updateParticles(f.state, 100.f);

    std::vector<float> survivors;
    for (const Particle& p : f.state.particles)
        survivors.push_back(p.data.position.x);
    std::vector<float> expected;
    for (int i = 0; i < 30; ++i)
        if (i % 3 != 1)
            expected.push_back(static_cast<float>(i));
    EXPECT_EQ(survivors, expected);
    EXPECT_EQ(f.state.particles.capacity(), capacity);
}

// Reward texts lose 0.002 per ms, so the full opacity lasts 1 / 0.002 = 500 ms. After 499 ms about
// 0.002 is left and the text stays; one more ms uses it up.
TEST(ParticleUpdateTest, HalfSecondFrameRemovesEveryRewardText)
{
    test::WorldFixture f;
    seedRndFloat(3u);
    // Rewards and combos from 0 to 19 show that neither changes the lifetime.
    for (int i = 0; i < 20; ++i)
        f.state.textParticles.push_back(makeRewardText(static_cast<float>(i), 300.f, static_cast<u64>(i), i));

    updateParticles(f.state, 499.f);
    EXPECT_EQ(f.state.textParticles.size(), 20u) << "a text lives exactly 500 ms";

    updateParticles(f.state, 1.f);
    EXPECT_TRUE(f.state.textParticles.empty());

    for (int i = 0; i < 5; ++i)
        f.state.textParticles.push_back(makeRewardText(0.f, 300.f, 1u, 1));
    // Decays are drawn below 0.0015 per ms, so 500 ms take at most 0.75 and leave these sprites at
    // least 0.25.
    spawnPopBurst(f.state.particles, {0.f, 0.f});
    updateParticles(f.state, 500.f);
    EXPECT_TRUE(f.state.textParticles.empty());
    // Sprite particles live at least 667 ms.
    EXPECT_EQ(f.state.particles.size(), 8u);
}
} // namespace
} // namespace wf
