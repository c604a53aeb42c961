/*
 * Checks how cats are picked up, carried and put down with the mouse, by touch and straight after
 * a purchase. A drag timer per cat decides it: it grows while the pointer holds the body, falls
 * otherwise, and the cat follows once the timer is past 250 ms. For the mouse, catDragEnabled must
 * also be on, and left presses toggle it. Most tests set the pointer, run 16 ms frames and compare
 * the position, so the counts of 15, 16 and 17 frames stand for 240, 256 and 272 ms.
 */
#include "cats_fixture.hpp"

#include "game/Input.hpp"

namespace wf::cats_test
{
namespace
{
// Body images are 400 x 300 px at scale 0.2, so the grab box is 80 x 60 px
// around the (bobbing) body.
class CatDragging : public CatWorld
{
protected:
    // The button stays down and the pointer stays put across frames until they are changed, so
    // moving the pointer takes another call.
    void holdMouse(sf::Vector2f at)
    {
        input.leftButton         = true;
        state.mouseWorldPosition = at;
    }

    void releaseMouse() { input.leftButton = false; }
};

TEST_F(CatDragging, GrabBoxIncludesLeftAndTopEdgesOnly)
{
    Cat& cat                = placeCat(CatType::Normal, {500.f, 400.f});
    // The body starts at (200, 200) and reaches the cat only in an update, so it is put in place
    // by hand. The loop calls updateCatDragging alone, which keeps the bob from shifting the box.
    cat.bodySprite.position = {500.f, 400.f}; // box [460, 540) x [370, 430)
    state.catDragEnabled    = true;

    struct Case
    {
        sf::Vector2f point;
        bool         held;
    };
    const Case cases[] = {{{460.f, 370.f}, true},  {{539.9f, 429.9f}, true}, {{540.f, 400.f}, false},
                          {{500.f, 430.f}, false}, {{459.9f, 400.f}, false}, {{500.f, 369.9f}, false}};
    for (const Case& c : cases)
    {
        // Starting from 100 leaves room both ways: one frame gives 116 or 84, neither past the 250
        // ms limit nor down to zero.
        cat.dragTimer = 100.f;
        holdMouse(c.point);
        state.deltaTimeMs = 16.f;
        updateCatDragging(state, input);
        EXPECT_EQ(cat.dragTimer, c.held ? 116.f : 84.f) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(CatDragging, HoldShorterThanAQuarterSecondDoesNotMoveTheCat)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    frame(); // the body moves onto the cat
    state.catDragEnabled = true;

    // The pointer moves a pixel per frame yet stays on the body, so only the hold time keeps the
    // cat in place.
    for (int i = 0; i < 15; ++i) // 240 ms
    {
        holdMouse({505.f + static_cast<float>(i), 405.f});
        frame(16.f);
        ASSERT_EQ(cat.position, sf::Vector2f(500.f, 400.f)) << "frame " << i;
    }
    releaseMouse();
    // 240 ms without the button run the timer back down, so the next hold has to start over.
    // Without this pause it would pass 250 ms on its first frame.
    for (int i = 0; i < 15; ++i)
        frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(500.f, 400.f));
    EXPECT_LE(cat.dragTimer, 0.f);

    // A fresh hold follows from the frame that takes it past 250 ms.
    for (int i = 0; i < 15; ++i)
    {
        holdMouse({505.f, 405.f});
        frame(16.f);
    }
    EXPECT_EQ(cat.position, sf::Vector2f(500.f, 400.f));
    holdMouse({510.f, 407.f});
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(510.f, 407.f));
}

TEST_F(CatDragging, MousePickUpNeedsTheLatch)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    frame();
    ASSERT_FALSE(state.catDragEnabled);

    // 480 ms would be ample for a pick-up, so only the cleared latch can be holding the cat back.
    for (int i = 0; i < 30; ++i)
    {
        holdMouse({505.f, 400.f});
        frame(16.f);
    }
    EXPECT_EQ(cat.position, sf::Vector2f(500.f, 400.f)) << "a press that cleared the latch picks nothing up";

    catLeftPressHook(state);
    ASSERT_TRUE(state.catDragEnabled);
    // The latch was off, so the press turned it on. 17 frames make 272 ms, past the limit.
    for (int i = 0; i < 17; ++i)
    {
        holdMouse({505.f, 400.f});
        frame(16.f);
    }
    EXPECT_EQ(cat.position, sf::Vector2f(505.f, 400.f));
}

TEST_F(CatDragging, OlderOfTwoOverlappingCatsIsPickedUp)
{
    Cat& older   = placeCat(CatType::Normal, {500.f, 400.f});
    Cat& younger = placeCat(CatType::Uni, {520.f, 400.f});
    frame();
    state.catDragEnabled = true;

    // The boxes run from 460 to 540 and from 480 to 560, so x 510 lies in both. 320 ms are enough
    // for the older cat to be picked up.
    for (int i = 0; i < 20; ++i)
    {
        holdMouse({510.f, 400.f});
        frame(16.f);
    }
    // The younger cat is under the pointer too, with a timer that would
    // grow if it were held and fall if it were let go.
    younger.dragTimer = 100.f;
    holdMouse({514.f, 403.f});
    frame(16.f);

    EXPECT_EQ(older.position, sf::Vector2f(514.f, 403.f));
    EXPECT_EQ(younger.position, sf::Vector2f(520.f, 400.f));
    EXPECT_EQ(younger.dragTimer, 100.f) << "the cats after the held one are not visited";
}

TEST_F(CatDragging, DraggedCatStaysInTheWorldAndDoesNotAct)
{
    // The pointer walks past a corner of the world, slowly enough to stay
    // on the body, for long enough that the cat would be ready many times
    // over. Two bubbles lie in reach of the corner.
    struct Case
    {
        const char*  corner;
        sf::Vector2f start, step, pointerLimit, expected;
    };
    const Case cases[] = {
        {"bottom left", {100.f, 700.f}, {-5.f, 2.f}, {-30.f, 785.f}, {0.f, 768.f}},
        {"top right", {13560.f, 68.f}, {5.f, -2.f}, {13690.f, -17.f}, {13660.f, 0.f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.corner);
        state.cats.clear();
        state.bubbles.clear();
        state.money = 0;

        Cat& cat = placeCat(CatType::Normal, c.start);
        frame();
        // Points from the corner into the world, against the direction of the walk, so that the
        // bubbles land inside it.
        const sf::Vector2f inward{c.step.x < 0.f ? 1.f : -1.f, c.step.y < 0.f ? 1.f : -1.f};
        addBubble(c.expected + sf::Vector2f{20.f * inward.x, 8.f * inward.y});
        addBubble(c.expected + sf::Vector2f{90.f * inward.x, 48.f * inward.y});
        state.catDragEnabled = true;

        // The cat has to be held for over 250 ms before the walk starts, or the pointer could
        // leave the body first.
        for (int i = 0; i < 20; ++i)
        {
            holdMouse(c.start);
            frame(16.f);
        }
        sf::Vector2f pointer = c.start;
        // The walk needs 26 steps across and 43 down or up; the rest of the 3200 ms is spent past
        // the corner. At the limit the pointer is 30 px and 17 px off the stopped cat, still
        // within the 40 by 30 px half box even with a bob of 7.5 px.
        for (int i = 0; i < 200; ++i)
        {
            pointer.x = c.step.x < 0.f ? std::max(pointer.x + c.step.x, c.pointerLimit.x)
                                       : std::min(pointer.x + c.step.x, c.pointerLimit.x);
            pointer.y = c.step.y < 0.f ? std::max(pointer.y + c.step.y, c.pointerLimit.y)
                                       : std::min(pointer.y + c.step.y, c.pointerLimit.y);
            holdMouse(pointer);
            frame(16.f);
            ASSERT_GE(cat.position.x, 0.f);
            ASSERT_LE(cat.position.x, 13660.f);
            ASSERT_GE(cat.position.y, 0.f);
            ASSERT_LE(cat.position.y, 768.f);
            // Dragging sets the timer to -1000 in each of these frames and the update adds 16, so
            // it cannot build up. Below zero the body is drawn at half alpha.
            ASSERT_EQ(cat.cooldownTimer, -1000.f + 16.f) << "frame " << i;
            ASSERT_EQ(cat.bodySprite.color.a, 128);
        }
        EXPECT_EQ(cat.position, c.expected);
        EXPECT_EQ(cat.hits, 0);
        EXPECT_EQ(state.money, 0u);

        // Put down: a second of settling, then the normal cooldown.
        releaseMouse();
        // The timer starts from -984. After 123 frames it is at 984, and the 124th brings it to
        // exactly 1000, when the cat acts.
        for (int i = 0; i < 123; ++i)
            frame(16.f);
        EXPECT_EQ(cat.hits, 0);
        frame(16.f);
        EXPECT_EQ(cat.hits, 1);
        EXPECT_EQ(cat.position, c.expected);
    }
}

TEST_F(CatDragging, PointerLeavingTheBodyDropsTheCat)
{
    Cat& cat = placeCat(CatType::Normal, {500.f, 400.f});
    frame();
    state.catDragEnabled = true;
    for (int i = 0; i < 17; ++i)
    {
        holdMouse({500.f, 400.f});
        frame(16.f);
    }
    ASSERT_GT(cat.dragTimer, 250.f);

    // The jump of 200 px goes far past the 40 px half width, so the button is down but no longer
    // over the cat, and the cat must not leap after the pointer.
    holdMouse({700.f, 400.f});
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(500.f, 400.f));
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(500.f, 400.f));
}

TEST_F(CatDragging, NewCatHangsOnThePointerUntilTheNextLeftPress)
{
    state.mouseWorldPosition = {300.f, 300.f};
    buyCat(state, CatType::Normal, resources);
    Cat& cat = state.cats[0];

    state.mouseWorldPosition = {800.f, 500.f};
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(800.f, 500.f)) << "follows without any button held";

    // The purchase left the latch on, so this press turns it off and also clears the new cat's
    // timer, which lets go of it at once.
    catLeftPressHook(state);
    EXPECT_FALSE(state.catDragEnabled);
    EXPECT_EQ(cat.dragTimer, 0.f);

    state.mouseWorldPosition = {1000.f, 500.f};
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(800.f, 500.f));

    catLeftPressHook(state);
    EXPECT_TRUE(state.catDragEnabled) << "every second press sets the latch again";
}

TEST_F(CatDragging, NewCatLetsGoAfterAboutTwoAndThreeQuarterSeconds)
{
    state.mouseWorldPosition = {300.f, 300.f};
    buyCat(state, CatType::Normal, resources);
    Cat& cat = state.cats[0];

    // 3000 - 171 x 16 = 264 still follows; one more frame leaves 248.
    for (int i = 0; i < 171; ++i)
    {
        state.mouseWorldPosition = {300.f + static_cast<float>(i), 300.f};
        frame(16.f);
    }
    EXPECT_EQ(cat.position, sf::Vector2f(470.f, 300.f));
    // The pointer moves far away for the frame in which the timer falls under 250, so a cat that
    // still followed would end up at 900 instead of 470.
    state.mouseWorldPosition = {900.f, 300.f};
    frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(470.f, 300.f));
}

TEST_F(CatDragging, SecondPurchaseDropsTheFirstCat)
{
    state.mouseWorldPosition = {300.f, 300.f};
    buyCat(state, CatType::Normal, resources);
    state.mouseWorldPosition = {600.f, 300.f};
    frame(16.f);

    // The first cat is still hanging on the pointer here, with most of its 3000 ms left, so only
    // the purchase can make it stay behind at 600.
    buyCat(state, CatType::Devil, resources);
    state.mouseWorldPosition = {900.f, 350.f};
    frame(16.f);

    EXPECT_EQ(state.cats[0].position, sf::Vector2f(600.f, 300.f));
    EXPECT_EQ(state.cats[1].position, sf::Vector2f(900.f, 350.f));
    EXPECT_TRUE(state.catDragEnabled);
}

TEST_F(CatDragging, TouchDragsThroughTheWorldViewWithoutTheLatch)
{
    state.worldView = makeWorldView(100.f); // world x = window x + 200
    Cat& cat        = placeCat(CatType::Normal, {700.f, 400.f});
    frame();

    state.catDragEnabled     = false;
    // The mouse is parked far from the cat and the latch is off, so any movement has to come from
    // the touch.
    state.mouseWorldPosition = {3000.f, 100.f};
    state.usingTouch         = true;
    // Truncated to (500, 400) and shifted by 200, the touch lands on the cat at (700, 400). After
    // the next move (520, 410) becomes (720, 410).
    state.lastTouchPosition  = {500.7f, 400.9f};
    for (int i = 0; i < 15; ++i)
        frame(16.f);
    EXPECT_EQ(cat.position, sf::Vector2f(700.f, 400.f)) << "240 ms is not yet a pick-up";

    state.lastTouchPosition = {520.9f, 410.2f};
    frame(16.f);
    EXPECT_NEAR(cat.position.x, 720.f, 1e-3f) << "touch pixels are truncated, then mapped";
    EXPECT_NEAR(cat.position.y, 410.f, 1e-3f);
    const sf::Vector2f dropped = cat.position;

    // Lifting the finger ends the touch; the mouse does not take over.
    state.usingTouch = false;
    frame(16.f);
    frame(16.f);
    EXPECT_EQ(cat.position, dropped);
}
} // namespace
} // namespace wf::cats_test
