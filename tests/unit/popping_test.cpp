/*
 * Exercises bubble popping from the pointer test down to money, combo, particles, text and sound.
 * A hit in popBubbleIfHit advances the combo, pays, shows the effects and gives the bubble a new
 * life, while popBubble alone produces the effects and, for a bomb, the blast that pays and
 * respawns its neighbours. The blast finds those neighbours through the cell grid, so tests that
 * need it call refreshBubbleGrid after placing bubbles. updateBubbleWorld is run for the
 * frame-level rules on clicks and fingers, and updateCombo for the running out of a combo. The
 * cases share no state, since each builds its own fixture around one GameState and a sound player
 * that records its calls.
 */
#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Popping.hpp"
#include "game/Random.hpp"
#include "support/RecordingSoundPlayer.hpp"
#include "support/WorldFixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace wf
{
namespace
{
using test::RecordingSoundPlayer;
using test::WorldFixture;

// A fixture whose bubbles sit still where the test puts them.
struct PopFixture : WorldFixture
{
    // Removes what would make results vary: random rebirths repeat from a fixed seed, time stands
    // still, and the camera starts at x 0, where pixel and world coordinates agree at the
    // fixture's window size.
    PopFixture()
    {
        seedRndFloat(4242u);
        // With a zero step a whole updateBubbleWorld call moves nothing by velocity. Tests about
        // movement or combo time set their own step afterwards.
        setDeltaTime(0.f);
        state.worldView = makeWorldView(0.f);
    }
};

// Particles one pop of each kind adds: sparkle and burst, plus stars or fire.
constexpr std::size_t popParticles     = 32 + 8;
// 40 + 16 = 56 for a star, and 40 + 32 = 72 for a bomb. The blast tests add these up per popped
// bubble.
constexpr std::size_t starPopParticles = popParticles + 16;
constexpr std::size_t bombPopParticles = popParticles + 32;

// The pixel is cut to whole numbers before it is mapped, and the distance must be less than the
// radius. So 309.9 becomes 309, 9 away from the centre, and hits, while 310.9 becomes 310, exactly
// 10 away, and misses.
TEST(PopHitTest, StrictlyInsideAfterTruncatingThePixel)
{
    struct Case
    {
        const char*  name;
        // World x is pixel x plus this value: with 100, pixel 100 lands on the bubble at 300, and
        // pixel 300 lands at 400, well outside it.
        float        cameraX;
        sf::Vector2f pixel;
        bool         pops;
    };
    // Bubble of radius 10 at world (300, 100).
    const Case cases[] = {
        {"centre", 0.f, {300.f, 100.f}, true},
        {"just inside", 0.f, {309.f, 100.f}, true},
        {"on the rim", 0.f, {310.f, 100.f}, false},
        {"fraction truncated inwards", 0.f, {309.9f, 100.f}, true},
        {"fraction truncated onto the rim", 0.f, {310.9f, 100.f}, false},
        {"outside", 0.f, {300.f, 120.f}, false},
        {"scrolled view", 100.f, {100.f, 100.f}, true},
        {"scrolled view, unscrolled pixel", 100.f, {300.f, 100.f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture per case, because a hit changes the money, the combo and the bubble
        // itself.
        PopFixture f;
        f.addBubble({300.f, 100.f}, 10.f);
        f.state.worldView = makeWorldView(c.cameraX);
        const bool popped = popBubbleIfHit(f.state, f.state.bubbles[0], c.pixel, f.resources);
        EXPECT_EQ(popped, c.pops);
        EXPECT_EQ(f.state.money, c.pops ? 1u : 0u);
        EXPECT_EQ(f.state.textParticles.size(), c.pops ? 1u : 0u);
        EXPECT_EQ(f.sounds.playCount(SoundId::Pop), c.pops ? 1u : 0u);
        // A miss must leave no trace: a bubble that moved would have been reborn, and a combo
        // count above 0 would raise later pay.
        if (!c.pops)
        {
            EXPECT_EQ(f.state.bubbles[0].position, sf::Vector2f(300.f, 100.f));
            EXPECT_EQ(f.state.comboCount, 0);
        }
    }
}

TEST(PopHitTest, MapsThroughTheCurrentWindowSize)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    // Twice 1366 x 768, so the mapping has to halve the pixel. Read unscaled, (600, 200) would be
    // far from the bubble.
    f.state.input.windowSize = {2732, 1536};
    // Pixel (600, 200) of a doubled window is world (300, 100).
    EXPECT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {600.f, 200.f}, f.resources));
}

// The pointer is deliberately off the bubble's centre, so that effects placed at the centre would
// be noticed. A star is used because both its pay and its rebirth as a normal bubble can be told
// apart from the defaults.
TEST(PopHitTest, EffectsGoToThePointerAndTheBubbleIsReborn)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f, BubbleType::Star);
    f.state.bubbles[0].velocity = {0.05f, 0.05f};
    ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {305.f, 103.f}, f.resources));

    ASSERT_EQ(f.state.textParticles.size(), 1u);
    // The text starts 10 above the pointer: 103 - 10 = 93.
    EXPECT_EQ(f.state.textParticles[0].data.position, sf::Vector2f(305.f, 93.f));
    EXPECT_STREQ(f.state.textParticles[0].text, "+$25");
    ASSERT_EQ(f.state.particles.size(), starPopParticles);
    for (const Particle& p : f.state.particles)
        EXPECT_EQ(p.data.position, sf::Vector2f(305.f, 103.f));
    // The type-specific particles are added after the common ones, so the last entry shows which
    // kind was popped.
    EXPECT_EQ(f.state.particles.back().type, ParticleType::Star);

    const Bubble& reborn = f.state.bubbles[0];
    EXPECT_EQ(reborn.type, BubbleType::Normal);
    // The radius follows from the newly drawn scale. Keeping the old radius of 10 would leave the
    // hit area out of step with the drawn size.
    EXPECT_EQ(reborn.radius, 256.f * reborn.scale);
    EXPECT_NE(reborn.position, sf::Vector2f(300.f, 100.f));
    EXPECT_NE(reborn.velocity, sf::Vector2f(0.05f, 0.05f));
    // The reward is that of the star that was hit, although the bubble is already a normal one by
    // now.
    EXPECT_EQ(f.state.money, 25u);
}

// Starts from a given combo state, pops one normal bubble and checks the state after it. Since a
// normal bubble has base 1, the money earned equals the new count.
TEST(ComboTest, StatesOfAPop)
{
    struct Case
    {
        const char* name;
        bool        unlocked;
        i32         count;
        float       timer;
        i32         countAfter;
        float       timerAfter;
        bool        pulse;
    };
    // An unlocked first pop sets the timer to 600. Later pop n adds 150 - 5n ms: 140 for the 2nd,
    // 0 for the 30th, -5 for the 31st and -50 for the 40th, so long combos shorten their own time.
    // While locked, the count stays at 1 and the timer at 0.
    const Case cases[] = {
        {"locked, first pop", false, 0, 0.f, 1, 0.f, false},
        {"locked, later pop", false, 1, 0.f, 1, 0.f, false},
        {"idle starts a combo", true, 0, 0.f, 1, 600.f, false},
        {"running, second pop", true, 1, 500.f, 2, 640.f, true},
        {"running, 30th pop", true, 29, 100.f, 30, 100.f, true},
        {"running, 31st pop takes time off", true, 30, 100.f, 31, 95.f, true},
        {"running, 40th pop", true, 39, 100.f, 40, 50.f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PopFixture f;
        f.addBubble({300.f, 100.f}, 10.f);
        f.state.comboUnlocked = c.unlocked;
        f.state.comboCount    = c.count;
        f.state.comboTimer    = c.timer;
        ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {300.f, 100.f}, f.resources));
        EXPECT_EQ(f.state.comboCount, c.countAfter);
        EXPECT_FLOAT_EQ(f.state.comboTimer, c.timerAfter);
        EXPECT_EQ(f.state.money, static_cast<u64>(c.countAfter));
        if (c.pulse)
        {
            // The bump grows with the count after the pop: 1.4 for the 2nd. The tilt is random, so
            // only its bound is checked, here 0.2 x 1.4 = 0.28 either way.
            const float s = 1.f + 0.2f * static_cast<float>(c.countAfter);
            EXPECT_FLOAT_EQ(f.state.comboPulseScale, s);
            EXPECT_LE(std::abs(f.state.comboPulseRotation), 0.2f * s);
        }
        else
        {
            // A single pop is not yet a combo to show, so the first one leaves the pulse at rest.
            EXPECT_EQ(f.state.comboPulseScale, 0.f);
            EXPECT_EQ(f.state.comboPulseRotation, 0.f);
        }
    }
}

// Pop n pays n times the base, so twelve pops come to 78 times the base: 78 for normal bubbles and
// bombs, 1950 for stars. updateCombo is not called in between, so the combo cannot run out.
TEST(ComboTest, NthPopOfAComboPaysNTimesTheBase)
{
    struct Case
    {
        BubbleType type;
        u64        base;
    };
    // The bomb case has no other bubble in its world, so its blast adds nothing and the combo's
    // pay can be checked alone.
    for (const Case c : {Case{BubbleType::Normal, 1}, Case{BubbleType::Star, 25}, Case{BubbleType::Bomb, 1}})
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        PopFixture f;
        f.state.comboUnlocked = true;
        f.addBubble({300.f, 100.f}, 10.f);
        u64 paid = 0;
        for (i32 n = 1; n <= 12; ++n)
        {
            // The popped bubble is reborn elsewhere: put it back under the pointer.
            f.state.bubbles[0] = WorldFixture::makeBubble({300.f, 100.f}, 10.f, c.type);
            // Taking the difference checks each pop by itself, so two errors that cancel in the
            // total would still show.
            const u64 before   = f.state.money;
            ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {300.f, 100.f}, f.resources));
            EXPECT_EQ(f.state.money - before, c.base * static_cast<u64>(n)) << "pop " << n;
            paid += c.base * static_cast<u64>(n);
        }
        EXPECT_EQ(f.state.money, paid);
        // The 12th pop is 11 steps above the first, and each step raises the pitch by 1/9.
        EXPECT_FLOAT_EQ(f.sounds.lastPitch(SoundId::Pop), 1.f + 11.f / 9.f);
    }
}

// While the combo is locked the count does not pass 1, and with it pay, text size and pitch keep
// their first-pop values however many pops follow.
TEST(ComboTest, WithoutTheUpgradeEveryPopIsPlain)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    for (int n = 0; n < 5; ++n)
    {
        f.state.bubbles[0] = WorldFixture::makeBubble({300.f, 100.f}, 10.f);
        ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {300.f, 100.f}, f.resources));
    }
    EXPECT_EQ(f.state.money, 5u);
    for (const TextParticle& t : f.state.textParticles)
    {
        EXPECT_STREQ(t.text, "+$1");
        // The text size for combo 1. At combo 4 it is 1.25, so it too would give away a growing
        // count.
        EXPECT_FLOAT_EQ(t.data.scale, 1.1f);
    }
    for (const RecordingSoundPlayer::Call& call : f.sounds.calls())
    {
        // Play calls are skipped because the pitch belongs to the SetPitch calls.
        if (call.kind == RecordingSoundPlayer::Kind::SetPitch)
        {
            EXPECT_EQ(call.pitch, 1.f);
        }
    }
}

// The pitch is 1 + (combo - 1) / 9, so nine more pops add 1: combo 10 gives 2 and combo 19 gives
// 3. At combo 100 it is 12, with no ceiling applied by then.
TEST(PopEffectsTest, PitchRisesWithTheCombo)
{
    struct Case
    {
        i32   combo;
        float pitch;
    };
    for (const Case c : {Case{1, 1.f}, Case{2, 1.f + 1.f / 9.f}, Case{10, 2.f}, Case{19, 3.f}, Case{100, 12.f}})
    {
        PopFixture f;
        // The reward of 7 is unrelated to the combo, which shows that the pitch depends on the
        // combo argument alone. The state's own combo count is not set here.
        popBubble(f.state, BubbleType::Normal, 7, c.combo, 50.f, 60.f, f.resources);
        ASSERT_EQ(f.sounds.calls().size(), 2u);
        // Played first, then re-pitched.
        EXPECT_EQ(f.sounds.calls()[0].kind, RecordingSoundPlayer::Kind::Play);
        EXPECT_EQ(f.sounds.calls()[0].id, SoundId::Pop);
        EXPECT_EQ(f.sounds.calls()[1].kind, RecordingSoundPlayer::Kind::SetPitch);
        EXPECT_EQ(f.sounds.calls()[1].id, SoundId::Pop);
        EXPECT_FLOAT_EQ(f.sounds.calls()[1].pitch, c.pitch) << "combo " << c.combo;
    }
}

// popBubble takes the reward only to print it; paying and rebirth are left to its caller. If it
// paid as well, a pop through popBubbleIfHit would count twice.
TEST(PopEffectsTest, PopBubbleNeitherPaysNorRespawns)
{
    struct Case
    {
        BubbleType   type;
        std::size_t  particles;
        ParticleType lastType;
    };
    for (const Case c : {Case{BubbleType::Normal, popParticles, ParticleType::Normal},
                         Case{BubbleType::Star, starPopParticles, ParticleType::Star},
                         Case{BubbleType::Bomb, bombPopParticles, ParticleType::Fire}})
    {
        PopFixture f;
        f.addBubble({700.f, 400.f}, 10.f, c.type);
        // The bomb case runs a blast, which looks up cells. It then finds only the bomb itself,
        // and bombs are passed over, so money stays 0 and the bubble stays put.
        refreshBubbleGrid(f.state);
        popBubble(f.state, c.type, 123, 4, 700.f, 400.f, f.resources);

        EXPECT_EQ(f.state.money, 0u);
        EXPECT_EQ(f.state.bubbles[0].position, sf::Vector2f(700.f, 400.f));
        EXPECT_EQ(f.state.bubbles[0].type, c.type);
        ASSERT_EQ(f.state.textParticles.size(), 1u);
        EXPECT_STREQ(f.state.textParticles[0].text, "+$123");
        EXPECT_FLOAT_EQ(f.state.textParticles[0].data.scale, 1.25f);
        ASSERT_EQ(f.state.particles.size(), c.particles);
        // Stars or fire come last; a normal pop adds neither.
        EXPECT_EQ(f.state.particles.back().type, c.lastType);
        EXPECT_EQ(f.sounds.playCount(SoundId::Explosion), c.type == BubbleType::Bomb ? 1u : 0u);
    }
}

// The sum stops at the largest value instead of wrapping: most - 5 plus 10 would wrap round to 4
// and wipe out the player's money. A sum of exactly most still fits and is kept as it is.
TEST(MoneyTest, AddsSaturatesAndPulses)
{
    struct Case
    {
        u64 before;
        u64 reward;
        u64 after;
        i32 combo;
    };
    constexpr u64 most    = std::numeric_limits<u64>::max();
    const Case    cases[] = {
           {0, 1, 1, 0},          {10, 250, 260, 3},  {most - 5, 5, most, 1}, {most - 5, 10, most, 1},
           {most, most, most, 0}, {1, most, most, 0},
    };
    for (const Case& c : cases)
    {
        PopFixture f;
        f.state.money      = c.before;
        f.state.comboCount = c.combo;
        addMoney(f.state, c.reward);
        EXPECT_EQ(f.state.money, c.after);
        // The bump follows the current combo by 0.1 a pop, so combo 3 gives 1.3 and a tilt of at
        // most 0.26.
        const float s = 1.f + 0.1f * static_cast<float>(c.combo);
        EXPECT_FLOAT_EQ(f.state.moneyPulseScale, s);
        EXPECT_LE(std::abs(f.state.moneyPulseRotation), 0.2f * s);
    }
}

// One updateCombo call takes the step off the timer. A timer at or below 0 afterwards ends the
// combo, and count and timer both return to 0. The scratch sounds only when the ended combo had at
// least three pops.
TEST(ComboDecayTest, EndsRunningCombos)
{
    struct Case
    {
        const char* name;
        bool        unlocked;
        i32         count;
        float       timer;
        float       dt;
        i32         countAfter;
        float       timerAfter;
        bool        scratch;
    };
    // 100 - 16 leaves 84 and the combo runs on, while 10 - 16 ends it with the timer reset to 0
    // rather than left at -6. A locked count of 1 with a timer of 0 looks like an expired combo,
    // yet it must stay untouched.
    const Case cases[] = {
        {"counting down", true, 5, 100.f, 16.f, 5, 84.f, false},
        {"zero step", true, 5, 100.f, 0.f, 5, 100.f, false},
        {"ends at two pops, silently", true, 2, 10.f, 16.f, 0, 0.f, false},
        {"ends at three pops with the scratch", true, 3, 10.f, 16.f, 0, 0.f, true},
        {"ends exactly at zero", true, 4, 16.f, 16.f, 0, 0.f, true},
        {"pops took the timer below zero", true, 31, -5.f, 16.f, 0, 0.f, true},
        {"pops took the timer to zero, zero step", true, 31, 0.f, 0.f, 0, 0.f, true},
        {"idle stays idle", true, 0, 0.f, 16.f, 0, 0.f, false},
        {"locked never runs", false, 1, 0.f, 16.f, 1, 0.f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PopFixture f;
        f.state.comboUnlocked = c.unlocked;
        f.state.comboCount    = c.count;
        f.state.comboTimer    = c.timer;
        f.setDeltaTime(c.dt);
        updateCombo(f.state, f.sounds);
        EXPECT_EQ(f.state.comboCount, c.countAfter);
        EXPECT_FLOAT_EQ(f.state.comboTimer, c.timerAfter);
        EXPECT_EQ(f.sounds.playCount(SoundId::Scratch), c.scratch ? 1u : 0u);
        // Also rules out any other call to the player, such as a pitch change.
        EXPECT_EQ(f.sounds.calls().size(), c.scratch ? 1u : 0u);
    }
}

// Alternates locked pops with updateCombo, because a locked pop leaves count 1 and timer 0 behind,
// the state that would otherwise count as run out.
TEST(ComboDecayTest, LockedPopsNeverSoundTheEnd)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    for (int frame = 0; frame < 50; ++frame)
    {
        f.state.bubbles[0] = WorldFixture::makeBubble({300.f, 100.f}, 10.f);
        // Cleared each frame so that a scratch is reported in the frame that played it.
        f.sounds.clear();
        ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {300.f, 100.f}, f.resources));
        f.setDeltaTime(16.f);
        updateCombo(f.state, f.sounds);
        EXPECT_EQ(f.sounds.playCount(SoundId::Scratch), 0u);
        EXPECT_EQ(f.state.comboCount, 1);
    }
}

TEST(ComboDecayTest, AComboRunsOutAfterItsDuration)
{
    PopFixture f;
    f.state.comboUnlocked = true;
    f.addBubble({300.f, 100.f}, 10.f);
    for (int pop = 0; pop < 3; ++pop)
    {
        f.state.bubbles[0] = WorldFixture::makeBubble({300.f, 100.f}, 10.f);
        ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[0], {300.f, 100.f}, f.resources));
    }
    // 600 + 140 + 135 ms.
    EXPECT_FLOAT_EQ(f.state.comboTimer, 875.f);
    // Set only after the pops. 875 / 25 gives exactly 35 frames, with the timer landing on 0 in
    // the last one.
    f.setDeltaTime(25.f);
    int frames = 0;
    // The limit of 100 frames keeps a combo that never ends from hanging the test run.
    while (f.state.comboCount > 0 && frames < 100)
    {
        updateCombo(f.state, f.sounds);
        ++frames;
    }
    EXPECT_EQ(frames, 35);
    EXPECT_EQ(f.sounds.playCount(SoundId::Scratch), 1u);
}

// A bomb at world (640, 384): blast cell (10, 6), so the blast covers
// columns 6..14 and rows 2..10, world x 384..960 and y 128..704.
struct BlastFixture : PopFixture
{
    // Places one bubble for each way a blast can treat it: paid, passed over as a bomb, out of
    // reach, or listed in several cells at once.
    BlastFixture()
    {
        bomb                    = addBubble({640.f, 384.f}, 10.f, BubbleType::Bomb);
        normalIn                = addBubble({400.f, 200.f}, 10.f);                   // corner cell (6, 3)
        starIn                  = addBubble({900.f, 600.f}, 10.f, BubbleType::Star); // cell (14, 9)
        otherBomb               = addBubble({700.f, 384.f}, 10.f, BubbleType::Bomb);
        outside                 = addBubble({1000.f, 384.f}, 10.f); // column 15
        // Its centre is on the corner where four cells meet (768 = 12 x 64, 256 = 4 x 64). The
        // blast meets it four times but may pay it only once.
        fourCells               = addBubble({768.f, 256.f}, 10.f);  // columns 11-12, rows 3-4
        state.targetBubbleCount = state.bubbles.size();
        // Must come after the last addBubble, since a blast sees only bubbles listed by the latest
        // rebuild.
        refreshBubbleGrid(state);
    }
    // Indices into state.bubbles, which stay valid when the vector grows, as references would not.
    // A rebirth reuses the slot, so an index also finds the bubble afterwards.
    u64 bomb, normalIn, starIn, otherBomb, outside, fourCells;
};

TEST(BlastTest, PlayerPopOfABombPaysItsNeighboursTenfoldOnce)
{
    BlastFixture f;
    f.state.comboUnlocked  = true;
    f.state.comboCount     = 2;
    f.state.comboTimer     = 300.f;
    // Copies, not references: they must keep the values from before the pop for the comparison at
    // the end.
    const Bubble otherBomb = f.state.bubbles[f.otherBomb];
    const Bubble outside   = f.state.bubbles[f.outside];

    ASSERT_TRUE(popBubbleIfHit(f.state, f.state.bubbles[f.bomb], {640.f, 384.f}, f.resources));

    // The bomb itself: 1 x combo 3. Neighbours: 10 x base at combo 1.
    EXPECT_EQ(f.state.comboCount, 3);
    // 273 in all: the bomb, the normal bubble, the star and the one in four cells. The caught
    // bubbles neither use the running combo nor add to it.
    EXPECT_EQ(f.state.money, 3u + 10u + 250u + 10u);

    ASSERT_EQ(f.state.textParticles.size(), 4u);
    EXPECT_STREQ(f.state.textParticles[0].text, "+$3");
    // Each caught bubble shows its text at its own centre, in visiting order.
    EXPECT_STREQ(f.state.textParticles[1].text, "+$10");
    EXPECT_EQ(f.state.textParticles[1].data.position, sf::Vector2f(400.f, 190.f));
    EXPECT_STREQ(f.state.textParticles[2].text, "+$10");
    EXPECT_EQ(f.state.textParticles[2].data.position, sf::Vector2f(768.f, 246.f));
    EXPECT_STREQ(f.state.textParticles[3].text, "+$250");
    EXPECT_EQ(f.state.textParticles[3].data.position, sf::Vector2f(900.f, 590.f));
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(f.state.textParticles[i].data.scale, 1.1f);

    // 72 for the bomb, 40 for each of the two normal bubbles and 56 for the star: 208.
    EXPECT_EQ(f.state.particles.size(), bombPopParticles + popParticles + popParticles + starPopParticles);
    EXPECT_EQ(f.sounds.played(),
              (std::vector<SoundId>{SoundId::Pop, SoundId::Explosion, SoundId::Pop, SoundId::Pop, SoundId::Pop}));
    // The caught bubbles pop at pitch 1, the bomb at its combo's pitch.
    EXPECT_EQ(f.sounds.calls().back().pitch, 1.f);
    // Call 0 is the bomb's Play and call 1 its SetPitch: combo 3 is two steps up.
    EXPECT_FLOAT_EQ(f.sounds.calls()[1].pitch, 1.f + 2.f / 9.f);

    // Bombs in the blast stay, as does everything outside it.
    EXPECT_EQ(f.state.bubbles[f.otherBomb].position, otherBomb.position);
    EXPECT_EQ(f.state.bubbles[f.otherBomb].type, BubbleType::Bomb);
    EXPECT_EQ(f.state.bubbles[f.outside].position, outside.position);
    // The bomb is reborn along with its victims. The type alone proves nothing for bubbles that
    // were normal before, so the velocity, zero when placed, shows the rebirth.
    for (const u64 i : {f.bomb, f.normalIn, f.starIn, f.fourCells})
    {
        EXPECT_EQ(f.state.bubbles[i].type, BubbleType::Normal) << i;
        EXPECT_EQ(f.state.bubbles[i].velocity == sf::Vector2f(0.f, 0.f), false) << i;
    }
}

// Columns and rows -4 to 0 all clamp to 0, which makes 5 x 5 visits to the corner cell. Without a
// mark for bubbles already caught, each visit would pay again.
TEST(BlastTest, BlastAtTheWorldCornerPaysOnceDespiteClampedRevisits)
{
    PopFixture f;
    f.addBubble({20.f, 20.f}, 5.f);
    f.addBubble({64.f, 64.f}, 10.f); // listed in four cells
    refreshBubbleGrid(f.state);

    // The clamp visits cell (0, 0) 25 times.
    popBubble(f.state, BubbleType::Bomb, 1, 1, 10.f, 10.f, f.resources);
    // Two bubbles at 10 each. The reward of 1 given to popBubble appears only in the bomb's own
    // text, which is the third one.
    EXPECT_EQ(f.state.money, 20u);
    EXPECT_EQ(f.state.textParticles.size(), 3u);
    EXPECT_EQ(f.sounds.playCount(SoundId::Pop), 3u);

    // A second blast is a new blast: the same bubbles, now reborn elsewhere,
    // are still listed in this frame's grid and pay again.
    popBubble(f.state, BubbleType::Bomb, 1, 1, 10.f, 10.f, f.resources);
    EXPECT_EQ(f.state.money, 40u);
}

TEST(BlastTest, BlastReadsTheFrameGridAndNegativePointsClampToTheEdge)
{
    PopFixture f;
    f.addBubble({100.f, 100.f}, 10.f);
    f.addBubble({5000.f, 100.f}, 10.f);
    refreshBubbleGrid(f.state);
    // Moved after the rebuild: the blast still finds it through its old cell.
    f.state.bubbles[1].position = {9000.f, 100.f};

    // (-30, -100) truncates to cell (0, -1): the block clamps to rows 0..3.
    popBubble(f.state, BubbleType::Bomb, 1, 1, -30.f, -100.f, f.resources);
    EXPECT_EQ(f.state.money, 10u);
    // Column 78, so the block spans columns 74 to 82, where the second bubble is still listed. Its
    // current x of 9000 would be column 140, out of reach.
    popBubble(f.state, BubbleType::Bomb, 1, 1, 5000.f, 100.f, f.resources);
    EXPECT_EQ(f.state.money, 20u);
}

// Which cells a blast reaches: 4 on every side of its own, and no more,
// with the block clamped into the grid at every edge. Each bubble is small
// and sits in the middle of one cell.
TEST(BlastTest, TheBlockIsNineByNineCellsClampedIntoTheGrid)
{
    struct Cell
    {
        int  column, row;
        bool caught;
    };
    // One blast point and the cells to probe around it, each marked with whether the blast must
    // reach it.
    struct Case
    {
        const char*       name;
        sf::Vector2f      at;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        // Blast cell (10, 6).
        {"middle",
         {672.f, 416.f},
         {{6, 6, true},
          {5, 6, false},
          {14, 6, true},
          {15, 6, false},
          {10, 2, true},
          {10, 1, false},
          {10, 10, true},
          {10, 11, false},
          {6, 2, true},
          {14, 10, true},
          {15, 10, false},
          {14, 11, false}}},
        // Blast cell (214, 12), the grid's last: nothing beyond it exists,
        // so the block shrinks to columns 210..214 and rows 8..12.
        {"bottom right",
         {13700.f, 800.f},
         {{214, 12, true}, {210, 8, true}, {209, 12, false}, {214, 7, false}, {0, 0, false}, {0, 12, false}}},
        // Far past both edges: every column clamps to 214 and every row to 12.
        {"past the corner", {20000.f, 5000.f}, {{214, 12, true}, {213, 12, false}, {214, 11, false}, {0, 0, false}}},
    };
    for (const Case& c : cases)
    {
        PopFixture f;
        // Radius 2 around a cell's middle touches no border, so each bubble is listed in one cell
        // only: column 10 gives x 672, spanning 670 to 674. A larger bubble could be caught
        // through a neighbouring cell and blur the edge.
        for (const Cell& cell : c.cells)
            f.addBubble({64.f * static_cast<float>(cell.column) + 32.f, 64.f * static_cast<float>(cell.row) + 32.f}, 2.f);
        refreshBubbleGrid(f.state);

        popBubble(f.state, BubbleType::Bomb, 1, 1, c.at.x, c.at.y, f.resources);
        u64 expectedMoney = 0;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
        {
            const Cell&        cell = c.cells[i];
            const sf::Vector2f home{64.f * static_cast<float>(cell.column) + 32.f, 64.f * static_cast<float>(cell.row) + 32.f};
            // Bubbles are added in the order of the cells, so index i names the same one in both.
            // A caught bubble is reborn and has left its place; the others must not have moved at
            // all.
            EXPECT_EQ(f.state.bubbles[i].position != home, cell.caught)
                << c.name << ": the bubble in column " << cell.column << ", row " << cell.row;
            // Checks that a caught bubble is paid once: the middle case has six of them and
            // expects 60, even where clamping visits a cell repeatedly.
            expectedMoney += cell.caught ? 10u : 0u;
        }
        EXPECT_EQ(f.state.money, expectedMoney) << c.name;
    }
}

// The click is 2 and 3 away from the two centres, inside both. The first in vector order takes it,
// and the cleared clickPending keeps it from the second.
TEST(PointerPassTest, ClickPopsOnlyTheFirstOfOverlappingBubbles)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 20.f, BubbleType::Star);
    f.addBubble({305.f, 100.f}, 20.f);
    f.state.clickPending  = true;
    f.state.clickPosition = {302.f, 100.f};

    updateBubbleWorld(f.state, f.resources);

    EXPECT_FALSE(f.state.clickPending);
    EXPECT_EQ(f.state.money, 25u);
    EXPECT_EQ(f.state.textParticles.size(), 1u);
    EXPECT_EQ(f.state.bubbles[1].type, BubbleType::Normal);
    // Still close to its place and not reborn, so the click did not reach it.
    EXPECT_NEAR(f.state.bubbles[1].position.x, 305.f, 0.5f);
}

// Bubbles move before the pointer is tested. At 1 px per ms for 50 ms the bubble goes from y 100
// to 150, out from under the click, and a click that hits nothing stays pending.
TEST(PointerPassTest, ClickSeesTheBubbleAfterItMoved)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    f.state.bubbles[0].velocity = {0.f, 1.f};
    f.setDeltaTime(50.f);
    f.state.clickPending  = true;
    f.state.clickPosition = {300.f, 100.f};

    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 0u) << "the bubble moved 50 px down before the test";
    EXPECT_TRUE(f.state.clickPending);

    // Rises from 150 to 100 in the same step and meets the click left over from the previous
    // frame.
    f.addBubble({300.f, 150.f}, 10.f);
    f.state.bubbles[1].velocity = {0.f, -1.f};
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 1u);
    EXPECT_FALSE(f.state.clickPending);
}

TEST(PointerPassTest, BubblePoppedByTheClickIsNotTestedAgainstTheFinger)
{
    PopFixture f;
    // Reborn bubbles are wider than the world, so a finger anywhere would
    // hit the reborn one if it were tested again in this frame.
    f.rects.bubble.width = 1.0e6f;
    // The widened rectangle matters only at rebirth. This bubble still has radius 10, so the
    // finger at (900, 500) cannot reach it before the click does.
    f.addBubble({300.f, 100.f}, 10.f);
    f.state.clickPending       = true;
    f.state.clickPosition      = {300.f, 100.f};
    f.state.fingerPositions[0] = {900.f, 500.f};

    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 1u);
    // An assertion that stops the test, since the checks around it mean something only if the
    // reborn bubble really covers the finger.
    ASSERT_GT(f.state.bubbles[0].radius, 20000.f);

    // In the next frame the finger meets the reborn bubble.
    f.state.clickPending = false;
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 2u);
}

// Nothing may be shown or played for a miss, not only nothing paid.
TEST(PointerPassTest, MissedClickPopsNothing)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    f.state.clickPending  = true;
    f.state.clickPosition = {900.f, 700.f};
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 0u);
    EXPECT_TRUE(f.state.textParticles.empty());
    EXPECT_TRUE(f.state.particles.empty());
    EXPECT_TRUE(f.sounds.calls().empty());
    EXPECT_EQ(f.state.bubbles[0].position, sf::Vector2f(300.f, 100.f));
}

// Unlike a click, a finger is not used up by its first hit, so overlapping bubbles pop together
// and the finger goes on popping in later frames. Slot 7 shows that the finger need not be in the
// first slot.
TEST(PointerPassTest, OneFingerPopsEverythingUnderItEveryFrame)
{
    PopFixture f;
    f.state.comboUnlocked = true;
    f.addBubble({500.f, 300.f}, 20.f);
    f.addBubble({505.f, 300.f}, 20.f);
    f.addBubble({900.f, 300.f}, 20.f);
    f.state.fingerPositions[7] = {502.f, 300.f};

    updateBubbleWorld(f.state, f.resources);
    // Two pops of one combo: 1 + 2.
    EXPECT_EQ(f.state.comboCount, 2);
    EXPECT_EQ(f.state.money, 3u);
    EXPECT_EQ(f.state.bubbles[2].position.x, 900.f);

    // Next frame, a bubble has drifted under the finger.
    f.state.bubbles[2] = WorldFixture::makeBubble({502.f, 310.f}, 20.f);
    // The finger position was not set again, so it holds from frame to frame. The bubble is 10
    // away, within its radius of 20, and as the third pop pays 3: 3 + 3 = 6.
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.comboCount, 3);
    EXPECT_EQ(f.state.money, 6u);
}

// Fingers pop only while exactly one is down. Both are placed right on the bubble, so only their
// number can explain the miss.
TEST(PointerPassTest, TwoFingersPopNothing)
{
    PopFixture f;
    f.addBubble({500.f, 300.f}, 20.f);
    f.state.fingerPositions[1] = {500.f, 300.f};
    f.state.fingerPositions[2] = {500.f, 300.f};
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 0u);
    EXPECT_EQ(f.state.bubbles[0].position, sf::Vector2f(500.f, 300.f));
}

// The two pointers work independently within a frame, each on its own bubble. The combo is locked,
// so they pay 1 + 1, not 1 + 2.
TEST(PointerPassTest, ClickAndFingerInOneFrame)
{
    PopFixture f;
    f.addBubble({300.f, 100.f}, 10.f);
    f.addBubble({600.f, 100.f}, 10.f);
    f.state.clickPending       = true;
    f.state.clickPosition      = {300.f, 100.f};
    f.state.fingerPositions[0] = {600.f, 100.f};
    updateBubbleWorld(f.state, f.resources);
    EXPECT_EQ(f.state.money, 2u);
    EXPECT_FALSE(f.state.clickPending);
}
} // namespace
} // namespace wf
