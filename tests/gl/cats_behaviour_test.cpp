/*
 * Checks how cats behave frame by frame once they stand in the world: waiting out a cooldown,
 * taking a target, hexing one another, and fading or pulsing between actions. Tests place cats and
 * bubbles through the fixture, often skip the wait with makeReady, run frame and then read the
 * shared state and the recorded sounds. frame calls dragging and then the cat update but no bubble
 * update, so bubbles keep the position and velocity given here until a cat acts on them. Tests
 * that loop over cases reuse one GameState and clear what the previous case left.
 */
#include "cats_fixture.hpp"

#include "game/Particles.hpp"

#include <cmath>

namespace wf::cats_test
{
namespace
{
using CatBehaviour = CatWorld;

float cooldownOf(const GameState& state, CatType type)
{
    return state.catCooldownByType[static_cast<std::size_t>(type)];
}

// Puts the timer exactly on its cap, so the cat may act in the next frame without any waiting
// frames. For a Normal cat that is 1000: a frame's 16 ms leave it at 1000 until a target is found.
void makeReady(GameState& state, Cat& cat)
{
    cat.cooldownTimer = cooldownOf(state, cat.type);
}

TEST_F(CatBehaviour, FirstFramePlacesTextsBodyAndPaw)
{
    placeCat(CatType::Normal, {400.f, 300.f});
    frame(16.f);

    const Cat& cat = state.cats[0];
    // The texts hang 48 and 68 px below the cat's own position and do not follow the bob of the
    // body.
    EXPECT_EQ(cat.nameText.getPosition(), sf::Vector2f(400.f, 348.f));
    const sf::FloatRect nameBounds = cat.nameText.getLocalBounds();
    EXPECT_GT(nameBounds.width, 0.f);
    EXPECT_EQ(cat.nameText.getOrigin(), sf::Vector2f(nameBounds.width / 2.f, nameBounds.height / 2.f));

    // The origin comes from the bounds the text had before this frame's string went in, here the
    // empty string set at creation. The second frame below measures "0 pops" and centres on that.
    EXPECT_EQ(cat.statusText.getPosition(), sf::Vector2f(400.f, 368.f));
    EXPECT_EQ(cat.statusText.getOrigin(), sf::Vector2f(0.f, 0.f)) << "centred on last frame's (empty) string";
    EXPECT_EQ(cat.statusText.getString(), "0 pops");

    // The paw glides toward the rest point of the body as it was before this
    // frame's bob moved it: (200, 200) + (-20, 20).
    EXPECT_NEAR(cat.pawSprite.position.x, 200.f + 0.16f * -20.f, 1e-4f);
    // In 16 ms the paw covers 0.16 of the gap, so it moves from (200, 200) to (196.8, 203.2).
    EXPECT_NEAR(cat.pawSprite.position.y, 200.f + 0.16f * 20.f, 1e-4f);

    // The wobble advances by 0.002 per ms, and the bob is 7.5 px times the sine of twice the
    // wobble: about 0.48 px here.
    EXPECT_FLOAT_EQ(cat.wobbleRadians, 0.032f);
    EXPECT_EQ(cat.bodySprite.position.x, 400.f);
    EXPECT_NEAR(cat.bodySprite.position.y, 300.f + 7.5f * std::sin(0.064f), 1e-4f);
    EXPECT_EQ(cat.cooldownTimer, 16.f);

    frame(16.f);
    const sf::FloatRect statusBounds = cat.statusText.getLocalBounds();
    EXPECT_GT(statusBounds.width, 0.f);
    EXPECT_EQ(cat.statusText.getOrigin(), sf::Vector2f(statusBounds.width / 2.f, statusBounds.height / 2.f));
}

TEST_F(CatBehaviour, StatusTextShowsZeroHitsAndTheSuffixBeforeTheFirstAction)
{
    struct Case
    {
        CatType     type;
        const char* status;
    };
    const Case cases[] = {
        {CatType::Normal, "0 pops"}, {CatType::Uni, "0 shines"}, {CatType::Devil, "0 IEDs"}, {CatType::Witch, "0 hexes"}};
    // Counting the cats already placed gives x values of 500, 1500, 2500 and 3500. The gaps keep
    // the others outside the witch's 256 px range, and the order lets cats[i] be matched with
    // cases[i].
    for (const Case& c : cases)
        placeCat(c.type, {500.f + 1000.f * static_cast<float>(state.cats.size()), 400.f});

    frame();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(state.cats[i].statusText.getString(), cases[i].status);

    state.cats[0].hits = 12;
    frame();
    EXPECT_EQ(state.cats[0].statusText.getString(), "12 pops");
}

TEST_F(CatBehaviour, ReadyCatWaitsAtItsCooldownAndActsInTheFirstFrameABubbleEnters)
{
    // These references stay valid as more is added because the fixture reserves room for 128 cats
    // and 128 bubbles. The bubble starts 300 px away, well outside the circle.
    Cat&    cat    = placeCat(CatType::Normal, {500.f, 400.f});
    Bubble& bubble = addBubble({800.f, 400.f});

    // 80 frames of 16 ms make 1280 ms, so a timer without a cap would read 1280.
    for (int i = 0; i < 80; ++i)
        frame(16.f);
    EXPECT_EQ(cat.cooldownTimer, 1000.f) << "capped at the cooldown while nothing is in range";
    EXPECT_EQ(cat.hits, 0);
    EXPECT_EQ(state.money, 0u);

    bubble.position = {500.f + 95.f, 400.f}; // just inside the 96 px circle
    frame(16.f);

    EXPECT_EQ(cat.hits, 1);
    EXPECT_EQ(state.money, 1u);
    // Acting puts the timer back to 0; the frame's own 16 ms are not carried over.
    EXPECT_EQ(cat.cooldownTimer, 0.f);
    EXPECT_EQ(sounds.playCount(SoundId::Pop), 1u);
    EXPECT_EQ(state.textParticles.size(), 1u);
    EXPECT_NE(bubble.position, sf::Vector2f(595.f, 400.f)) << "the popped bubble is reborn elsewhere";

    // The paw jumped onto the target, fully visible, pointing at it.
    EXPECT_EQ(cat.pawSprite.position, sf::Vector2f(595.f, 400.f));
    EXPECT_EQ(cat.pawSprite.color.a, 255);
    // The angle is the direction to the target plus a quarter of pi. The bubble lies straight to
    // the right, at angle 0, so only the quarter of pi remains.
    EXPECT_NEAR(cat.pawSprite.rotationRadians, 0.7853982f, 1e-6f);
    EXPECT_EQ(cat.statusPulseScale, 1.5f);
    EXPECT_LE(std::abs(cat.statusPulseRotation), 0.3f);

    frame(16.f);
    EXPECT_EQ(cat.statusText.getString(), "1 pops");
}

// An ordinary cat is paid the base value of the type of bubble it pops,
// with no combo, whatever the player's combo is.
TEST_F(CatBehaviour, OrdinaryCatEarnsThePoppedBubblesBaseValue)
{
    struct Case
    {
        BubbleType  type;
        u64         reward;
        const char* text;
    };
    // Both cases share one state, so all that the first pop touched is reset. clear keeps the
    // reserved capacity, so references taken afterwards stay valid too.
    for (const Case& c : {Case{BubbleType::Normal, 1, "+$1"}, Case{BubbleType::Star, 25, "+$25"}})
    {
        state.cats.clear();
        state.bubbles.clear();
        state.textParticles.clear();
        state.money         = 0;
        // A combo of 5 is switched on so that a reward multiplied by it would show: a star must
        // still pay 25.
        state.comboUnlocked = true;
        state.comboCount    = 5;
        Cat& cat            = placeCat(CatType::Normal, {500.f, 400.f});
        makeReady(state, cat);
        addBubble({520.f, 400.f}, c.type);

        frame();

        EXPECT_EQ(state.money, c.reward) << c.text;
        ASSERT_EQ(state.textParticles.size(), 1u);
        EXPECT_STREQ(state.textParticles[0].text, c.text);
        EXPECT_EQ(state.comboCount, 5) << "a cat's pop leaves the combo alone";
    }
}

TEST_F(CatBehaviour, BubbleOnTheRimIsOutOfRange)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    makeReady(state, cat);
    // Exactly 96 px below the cat. This circle excludes its edge, unlike the witch's range, and a
    // cat that finds no target keeps its full timer.
    addBubble({500.f, 400.f + 96.f});
    frame();
    EXPECT_EQ(cat.hits, 0);
    EXPECT_EQ(cat.cooldownTimer, 1000.f);
}

TEST_F(CatBehaviour, TakesTheFirstBubbleInTheContainerNotTheNearest)
{
    Cat& cat = placeCat(CatType::Uni, {500.f, 500.f}); // circle centred on (500, 400)
    makeReady(state, cat);
    // The first bubble is 50 px from the circle's centre and the second lies right on it, so a
    // search for the nearest would change the second one.
    addBubble({550.f, 400.f});
    addBubble({500.f, 400.f});

    frame();

    EXPECT_EQ(state.bubbles[0].type, BubbleType::Star);
    EXPECT_EQ(state.bubbles[1].type, BubbleType::Normal);
    EXPECT_EQ(cat.pawSprite.position, sf::Vector2f(550.f, 400.f));
}

TEST_F(CatBehaviour, UnicatShinesOnlyNormalBubbles)
{
    Cat& cat = placeCat(CatType::Uni, {500.f, 500.f});
    makeReady(state, cat);
    // Both bubbles are well inside the circle. Their speed of 0.02 would reveal a wrong choice
    // even if the type came out right.
    addBubble({500.f, 400.f}, BubbleType::Star, {0.f, 0.02f});
    addBubble({505.f, 400.f}, BubbleType::Bomb, {0.f, 0.02f});

    frame();
    EXPECT_EQ(cat.hits, 0) << "stars and bombs are not targets";
    EXPECT_EQ(cat.cooldownTimer, 2000.f);
    EXPECT_EQ(sounds.playCount(SoundId::Shine), 0u);

    // The miss left the cat ready, so it can act in the very next frame. The new bubble is third
    // in the container, and the search has to pass over the star and the bomb to reach it.
    addBubble({510.f, 400.f}, BubbleType::Normal, {0.03f, 0.02f});
    frame();

    EXPECT_EQ(state.bubbles[0].type, BubbleType::Star);
    EXPECT_EQ(state.bubbles[0].velocity.y, 0.02f);
    EXPECT_EQ(state.bubbles[1].type, BubbleType::Bomb);
    EXPECT_EQ(state.bubbles[1].velocity.y, 0.02f);

    const Bubble& shone = state.bubbles[2];
    EXPECT_EQ(shone.type, BubbleType::Star);
    // Shining replaces the vertical speed with a value from -0.1 up to, but not including, -0.05,
    // while the horizontal speed is kept.
    EXPECT_GE(shone.velocity.y, -0.1f);
    EXPECT_LT(shone.velocity.y, -0.05f);
    EXPECT_EQ(shone.velocity.x, 0.03f);
    EXPECT_EQ(cat.hits, 1);
    EXPECT_EQ(state.money, 0u) << "shining pays nothing";
    EXPECT_EQ(sounds.playCount(SoundId::Shine), 1u);
    EXPECT_EQ(state.particles.size(), 4u);
    EXPECT_EQ(particlesOfType(ParticleType::Star), 4u);
    EXPECT_EQ(state.particles[0].data.position, shone.position);
}

TEST_F(CatBehaviour, DevilcatTurnsStarsIntoBombsAndRebombsBombs)
{
    Cat& cat = placeCat(CatType::Devil, {500.f, 300.f}); // circle centred on (500, 400)
    makeReady(state, cat);
    Bubble& bubble = addBubble({500.f, 400.f}, BubbleType::Star, {0.f, -0.07f});

    frame();
    EXPECT_EQ(bubble.type, BubbleType::Bomb);
    const float sinkAfterFirst = bubble.velocity.y;
    // The devilcat adds 0.1 to 0.2 to the vertical speed instead of replacing it, so -0.07 ends up
    // between 0.03 and 0.13. The 1e-6 allows for float rounding.
    EXPECT_GE(sinkAfterFirst, -0.07f + 0.1f - 1e-6f);
    EXPECT_LT(sinkAfterFirst, -0.07f + 0.2f + 1e-6f);
    EXPECT_EQ(sounds.playCount(SoundId::MakeBomb), 1u);
    EXPECT_EQ(particlesOfType(ParticleType::Fire), 8u);
    EXPECT_EQ(state.particles.size(), 8u);

    // A bomb is a valid target as well: the second action leaves the type as it is but adds to the
    // speed again and counts as another hit.
    makeReady(state, cat);
    frame();
    EXPECT_EQ(bubble.type, BubbleType::Bomb);
    EXPECT_GE(bubble.velocity.y, sinkAfterFirst + 0.1f - 1e-6f);
    EXPECT_EQ(cat.hits, 2);
    EXPECT_EQ(sounds.playCount(SoundId::MakeBomb), 2u);
    EXPECT_EQ(state.money, 0u);

    frame();
    EXPECT_EQ(cat.statusText.getString(), "2 IEDs");
}

TEST_F(CatBehaviour, OrdinaryCatSetsOffABombAndEarnsItsBlast)
{
    // Bubbles sit in the middle of their 64 px cells so each is listed once.
    Cat& cat = placeCat(CatType::Normal, {480.f, 416.f});
    makeReady(state, cat);
    addBubble({480.f, 416.f}, BubbleType::Bomb);
    // These two lie 64 px and about 143 px from the bomb, and the blast must catch both.
    addBubble({544.f, 416.f});
    addBubble({608.f, 480.f});
    addBubble({5000.f, 416.f});
    // The grid has to be built after the last addBubble and before the frame with the blast. With
    // a radius of 10 px, the bubble at x 480 spans 470 to 490, inside the cell from 448 to 512.
    refreshBubbleGrid(state);

    frame();

    EXPECT_EQ(cat.hits, 1);
    EXPECT_EQ(state.money, 1u + 10u + 10u) << "1 for the bomb and 10 for each bubble in the blast";
    EXPECT_EQ(sounds.playCount(SoundId::Explosion), 1u);
    EXPECT_EQ(sounds.playCount(SoundId::Pop), 3u);
    EXPECT_EQ(state.textParticles.size(), 3u);
    EXPECT_EQ(particlesOfType(ParticleType::Fire), 32u);
    EXPECT_EQ(state.bubbles[0].type, BubbleType::Normal) << "the bomb is reborn as a normal bubble";
    EXPECT_EQ(state.bubbles[3].position, sf::Vector2f(5000.f, 416.f)) << "outside the blast";
}

TEST_F(CatBehaviour, UnicatAndDevilcatActOnACircleOffsetByAHundredPixels)
{
    struct Case
    {
        CatType      type;
        sf::Vector2f circleCentre;
    };
    const Case cases[] = {{CatType::Normal, {0.f, 0.f}}, {CatType::Uni, {0.f, -100.f}}, {CatType::Devil, {0.f, 100.f}}};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        state.cats.clear();
        state.bubbles.clear();
        const sf::Vector2f at{700.f, 384.f};
        Cat&               cat = placeCat(c.type, at);
        makeReady(state, cat);

        // Right beside the cat: only a cat whose circle is on itself reaches it.
        addBubble(at + sf::Vector2f{10.f, 0.f});
        // Seen from an offset centre, this bubble is about 100.5 px away, so the unicat and the
        // devilcat must miss it while the Normal cat takes it.
        frame();
        const bool nearCatHit = cat.hits == 1;
        EXPECT_EQ(nearCatHit, c.circleCentre == sf::Vector2f(0.f, 0.f));

        if (!nearCatHit)
        {
            // The cat is still ready after its miss, so moving the same bubble is enough. In the
            // Uni case it goes to (710, 284), 10 px from the circle's centre.
            state.bubbles[0].position = at + c.circleCentre + sf::Vector2f{10.f, 0.f};
            frame();
            EXPECT_EQ(cat.hits, 1) << "a bubble on the offset circle is taken";
        }
    }
}

TEST_F(CatBehaviour, WitchHexesEveryNonWitchCatInRange)
{
    // The other cats are 100, 200, 256 and 257 px away, which pins the range at 256 with its edge
    // included.
    Cat& witch = placeCat(CatType::Witch, {1000.f, 400.f});
    placeCat(CatType::Normal, {1100.f, 400.f});
    placeCat(CatType::Uni, {1000.f, 200.f});
    placeCat(CatType::Devil, {1256.f, 400.f}); // exactly on the 256 px rim: in range
    Cat& far = placeCat(CatType::Normal, {1000.f, 657.f});
    makeReady(state, state.cats[0]);

    frame();

    // Hits count the cats hexed, not the casts: three cats give 3 hits and 8 particles each, but
    // one sound.
    EXPECT_EQ(witch.hits, 3);
    EXPECT_EQ(sounds.playCount(SoundId::Hex), 1u);
    EXPECT_EQ(particlesOfType(ParticleType::Hex), 24u);
    EXPECT_EQ(state.particles.size(), 24u);
    EXPECT_EQ(witch.cooldownTimer, 0.f);
    EXPECT_EQ(witch.statusPulseScale, 1.5f);
    // A hexed cat's timer is set to its own cooldown. With no bubbles in the world these cats
    // cannot act, so the value survives their own updates.
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(state.cats[i].cooldownTimer, cooldownOf(state, state.cats[i].type)) << "cat " << i << " made ready";
    EXPECT_EQ(far.cooldownTimer, 16.f) << "outside the range";

    frame();
    EXPECT_EQ(witch.statusText.getString(), "3 hexes");
}

// The witch reaches for a cat she hexes when the draw made for it is above
// 50: her paw lands on that cat, opaque and pointing at it. With her first
// in the container and one cat in range, that draw is the frame's first.
TEST_F(CatBehaviour, WitchPutsHerPawOnAHexedCatOnADrawAboveFifty)
{
    // The loop ends once both outcomes have been seen; it tries at most 39 seeds, and the last
    // check fails if they were not enough.
    bool seenPlaced = false, seenKept = false;
    // A minimal-standard engine's first draw is small for small seeds.
    for (std::uint32_t seed = 7919; seed < 40 * 7919 && !(seenPlaced && seenKept); seed += 7919)
    {
        state.cats.clear();
        state.particles.clear();
        Cat&               witch = placeCat(CatType::Witch, {1000.f, 400.f});
        // Offsets of 100 px across and 60 px down differ, so swapping x and y in the paw's angle
        // would show.
        const sf::Vector2f hexed{1100.f, 460.f};
        placeCat(CatType::Normal, hexed);
        makeReady(state, witch);
        // An alpha of 40 tells the outcomes apart: reaching sets 255, while the fade alone leaves
        // 32.
        witch.pawSprite.color.a = 40;

        seedRndFloat(seed);
        // The draw is taken here to learn the outcome, then the seed is set again so that the
        // frame gets the same number. Any new draw made earlier in the frame would break this
        // match.
        const bool reaches = getRndFloat(0.f, 100.f) > 50.f;
        seedRndFloat(seed);
        frame();

        ASSERT_EQ(witch.hits, 1);
        if (reaches)
        {
            seenPlaced = true;
            EXPECT_EQ(witch.pawSprite.position, hexed) << "seed " << seed;
            EXPECT_EQ(witch.pawSprite.color.a, 255) << "seed " << seed;
            EXPECT_NEAR(witch.pawSprite.rotationRadians, std::atan2(60.f, 100.f) + 0.7853982f, 1e-6f) << "seed " << seed;
        }
        else
        {
            seenKept = true;
            EXPECT_NE(witch.pawSprite.position, hexed) << "seed " << seed;
            EXPECT_EQ(witch.pawSprite.color.a, 32) << "seed " << seed << ": only the ready cat's fade, 8 in 16 ms";
        }
    }
    EXPECT_TRUE(seenPlaced && seenKept) << "the seeds must show both outcomes";
}

// A cat that hunts bubbles stays at its cap until one arrives, but the witch spends her cooldown
// on an empty cast: the timer returns to 0 without a hit, sound, particle or pulse.
TEST_F(CatBehaviour, WitchWithNobodyInRangeStillWaitsAFullCooldown)
{
    Cat& witch = placeCat(CatType::Witch, {1000.f, 400.f});
    makeReady(state, witch);
    frame();
    EXPECT_EQ(witch.hits, 0);
    EXPECT_EQ(witch.cooldownTimer, 0.f);
    EXPECT_EQ(sounds.playCount(SoundId::Hex), 0u);
    EXPECT_TRUE(state.particles.empty());
    EXPECT_EQ(witch.statusPulseScale, 0.f);
}

TEST_F(CatBehaviour, WitchesNeverHexEachOther)
{
    Cat& first  = placeCat(CatType::Witch, {1000.f, 400.f});
    Cat& second = placeCat(CatType::Witch, {1010.f, 400.f});
    makeReady(state, first);
    // A hex would set this timer to the second witch's cooldown; 116 is only her own 16 ms added.
    second.cooldownTimer = 100.f;

    frame();

    EXPECT_EQ(first.hits, 0);
    EXPECT_EQ(second.hits, 0);
    EXPECT_EQ(second.cooldownTimer, 116.f) << "the other witch is not made ready";
    EXPECT_EQ(sounds.playCount(SoundId::Hex), 0u);
    EXPECT_TRUE(state.particles.empty());
}

TEST_F(CatBehaviour, HexedCatActsThisFrameWhenAfterTheWitchAndNextFrameWhenBefore)
{
    // Cats are updated in container order, so the order of these three calls matters. The first
    // cat has already had its update when the hex arrives, while the last one reaches its update
    // ready to act. Both stand 150 px from the witch with a bubble 10 px away.
    Cat& before = placeCat(CatType::Normal, {1000.f, 400.f});
    Cat& witch  = placeCat(CatType::Witch, {1150.f, 400.f});
    Cat& after  = placeCat(CatType::Normal, {1300.f, 400.f});
    makeReady(state, witch);
    addBubble({1010.f, 400.f});
    addBubble({1310.f, 400.f});

    frame();
    EXPECT_EQ(witch.hits, 2);
    EXPECT_EQ(before.hits, 0);
    EXPECT_EQ(before.cooldownTimer, 1000.f);
    EXPECT_EQ(after.hits, 1);
    EXPECT_EQ(after.cooldownTimer, 0.f);

    // Only the first cat pops now, as the last one's timer has just restarted from 0. One Normal
    // bubble each makes the money 2.
    frame();
    EXPECT_EQ(before.hits, 1);
    EXPECT_EQ(state.money, 2u);
}

TEST_F(CatBehaviour, HexedCatActsEvenWhileCarried)
{
    Cat& witch            = placeCat(CatType::Witch, {1150.f, 400.f});
    Cat& carried          = placeCat(CatType::Normal, {1300.f, 400.f});
    // Dragging holds a carried cat's timer at -1000. It runs before the cat updates, so the hex
    // overrides the hold, and this cat, coming after the witch, acts in the same pass.
    carried.cooldownTimer = -1000.f;
    makeReady(state, witch);
    addBubble({1310.f, 400.f});

    state.cats[1].dragTimer  = 3000.f; // hanging on the pointer
    state.mouseWorldPosition = {1300.f, 400.f};
    frame();

    EXPECT_EQ(carried.hits, 1);
    // The action left the timer at 0. Dragging now sets it to -1000 again and the update adds 16,
    // which gives -984.
    frame();
    EXPECT_EQ(carried.cooldownTimer, -1000.f + 16.f) << "dragging holds it back again";
}

TEST_F(CatBehaviour, IdlePawFadeStopsAtZeroWithLongFrames)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    makeReady(state, cat);

    // 40 ms frames take 20 from the alpha: 255 reaches 15, and the next step
    // would go below zero.
    std::uint8_t previous = cat.pawSprite.color.a;
    // Twelve frames bring 255 down to 15. The thirteenth would give -5, which wraps to 251 in
    // eight bits, and the comparison with the previous frame would catch that jump. The remaining
    // frames show that 0 holds.
    for (int i = 0; i < 20; ++i)
    {
        frame(40.f);
        EXPECT_LE(cat.pawSprite.color.a, previous) << "frame " << i;
        previous = cat.pawSprite.color.a;
    }
    EXPECT_EQ(cat.pawSprite.color.a, 0);
}

TEST_F(CatBehaviour, IdlePawFadeStepsAndStopsBelowEleven)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    makeReady(state, cat);

    frame(17.f); // trunc(8.5) = 8
    EXPECT_EQ(cat.pawSprite.color.a, 247);

    cat.pawSprite.color.a = 10;
    frame(17.f);
    EXPECT_EQ(cat.pawSprite.color.a, 10) << "a faint paw is left alone";

    cat.pawSprite.color.a = 200;
    // Halfway through its 1000 ms cooldown the cat is still waiting, so the alpha must not move.
    cat.cooldownTimer     = 500.f;
    frame(17.f);
    EXPECT_EQ(cat.pawSprite.color.a, 200) << "only a ready cat's paw fades";
}

TEST_F(CatBehaviour, StatusPulseDecaysToRestAndScalesTheText)
{
    Cat& cat                = placeCat(CatType::Normal, {500.f, 400.f});
    cat.statusPulseScale    = 1.5f;
    cat.statusPulseRotation = -0.21f;
    cat.cooldownTimer       = -5000.f; // no action to restart the pulse

    // In 10 ms the bump loses 0.015 x 10 = 0.15 and the tilt moves 0.005 x 10 = 0.05 toward zero.
    // The text's scale is 1 + 0.2 x bump.
    frame(10.f);
    EXPECT_FLOAT_EQ(cat.statusPulseScale, 1.35f);
    EXPECT_FLOAT_EQ(cat.statusPulseRotation, -0.16f);
    EXPECT_FLOAT_EQ(cat.statusText.getScale().x, 1.f + 0.2f * 1.35f);
    EXPECT_FLOAT_EQ(cat.statusText.getScale().y, 1.f + 0.2f * 1.35f);
    EXPECT_FLOAT_EQ(cat.statusText.getRotation(), -0.16f);

    // 7 ms frames take 0.105 off the bump: the 13th carries it from 0.09 to
    // -0.015, where it rests, the text a little smaller than at scale 1.
    // The tilt moves 0.035 a frame and stops at zero.
    for (int i = 0; i < 20; ++i)
    {
        frame(7.f);
        EXPECT_LE(cat.statusPulseRotation, 0.f) << "frame " << i << ": the tilt must not swing past zero";
    }
    EXPECT_EQ(cat.statusPulseRotation, 0.f);
    EXPECT_NEAR(cat.statusPulseScale, -0.015f, 1e-5f);
    EXPECT_NEAR(cat.statusText.getScale().x, 0.997f, 1e-5f);
    EXPECT_EQ(cat.statusText.getRotation(), 0.f);

    // At 60 Hz the bump falls 0.24 a frame: the seventh carries it from
    // 0.06 to -0.18, where it rests, the text at 0.964.
    cat.statusPulseScale = 1.5f;
    // Two frames more than the fall needs, to show that the value then stays put.
    for (int i = 0; i < 9; ++i)
        frame(16.f);
    EXPECT_NEAR(cat.statusPulseScale, -0.18f, 1e-5f);
    EXPECT_NEAR(cat.statusText.getScale().x, 0.964f, 1e-5f);

    // A stalled frame ends no further below 0 than a 100 ms one could: the
    // text shrinks to 0.7, never turns inside out.
    cat.statusPulseScale = 1.5f;
    // Without a limit, 60000 ms would take 900 off the bump. The frame also carries the timer up
    // to ready, but with no bubble in the world no action restarts the pulse.
    frame(60000.f);
    EXPECT_FLOAT_EQ(cat.statusPulseScale, -1.5f);
    EXPECT_FLOAT_EQ(cat.statusText.getScale().x, 0.7f);
}

TEST_F(CatBehaviour, CatsBelowZeroCooldownAreHalfTransparent)
{
    Cat& cat          = placeCat(CatType::Normal, {500.f, 400.f});
    cat.cooldownTimer = -100.f;
    frame(50.f);
    EXPECT_EQ(cat.bodySprite.color.a, 128);
    EXPECT_EQ(cat.pawSprite.color.a, 128);

    frame(60.f);
    // The 60 ms frame already brought the timer from -50 to 10. This one starts and ends above
    // zero, so the check does not depend on whether the alpha is chosen before or after the timer
    // moves.
    frame(10.f);
    EXPECT_EQ(cat.bodySprite.color.a, 255);
    EXPECT_EQ(cat.pawSprite.color.a, 128) << "the paw stays faint until the cat reaches for something";
}
} // namespace
} // namespace wf::cats_test
