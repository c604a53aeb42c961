/*
 * Checks how window events and polled input move the camera, and how window pixels map to world
 * positions. Events go through handleInputEvent, which records clicks, drags and fingers in the
 * game state; frame then runs updateCamera, which combines that state with the polled keys and
 * buttons, clamps cameraX and refreshes worldView. cameraX runs from 0 to 6147 and counts two
 * world pixels per unit, so the view's left edge lies at 2 * cameraX. A mouse drag needs both
 * halves: the press event starts it, and every later frame must be given an input with rightButton
 * set, or the update ends it.
 */
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "support/WorldFixture.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Mouse.hpp>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace wf
{
namespace
{
using test::WorldFixture;

// SFML's own mapping needs only a target's size, so a target that never
// touches GL is the reference to compare against.
class SizedTarget final : public sf::RenderTarget
{
public:
    explicit SizedTarget(sf::Vector2u size) :
    m_size(size)
    {
    }
    // RenderTarget leaves getSize pure virtual, and its mapPixelToCoords calls it to turn the
    // view's viewport fractions into pixels. The size given here is therefore the window the
    // reference mapping believes in.
    sf::Vector2u getSize() const override { return m_size; }

private:
    sf::Vector2u m_size;
};

sf::Event mousePress(sf::Mouse::Button button, int x, int y)
{
    // The braces zero the event, so fields a helper does not set hold no stray values.
    sf::Event e{};
    e.type               = sf::Event::MouseButtonPressed;
    e.mouseButton.button = button;
    e.mouseButton.x      = x;
    e.mouseButton.y      = y;
    return e;
}

sf::Event mouseRelease(sf::Mouse::Button button, int x, int y)
{
    // Press and release share the mouseButton member of the event's union, so changing the type
    // alone turns one into the other.
    sf::Event e = mousePress(button, x, y);
    e.type      = sf::Event::MouseButtonReleased;
    return e;
}

sf::Event mouseMove(int x, int y)
{
    sf::Event e{};
    e.type        = sf::Event::MouseMoved;
    e.mouseMove.x = x;
    e.mouseMove.y = y;
    return e;
}

// Began, moved and ended all carry their data in the same touch member, so the caller picks the
// type. The finger number is what ties the events of one finger together.
sf::Event touch(sf::Event::EventType type, unsigned int finger, int x, int y)
{
    sf::Event e{};
    e.type         = type;
    e.touch.finger = finger;
    e.touch.x      = x;
    e.touch.y      = y;
    return e;
}

// One camera update with the given frame length and polled input.
void frame(WorldFixture& f, float dt, RealtimeInput input = {})
{
    // The frame length must be in place before the update, because updateCamera is handed only the
    // state and the polled input.
    f.setDeltaTime(dt);
    updateCamera(f.state, input);
}

float viewLeftEdge(const GameState& s)
{
    // A view stores its centre, not its edge. For cameraX 100 the centre is 883 and half the width
    // 683, which gives 200.
    return s.worldView.getCenter().x - s.worldView.getSize().x * 0.5f;
}

// Compares with exact equality, not a tolerance, so mapPixelToCoords has to give the very floats
// SFML gives for each combination of size, view and pixel.
TEST(MapPixelToCoordsTest, MatchesSfmlForAnyViewAndWindow)
{
    std::vector<sf::View> views = {makeWorldView(0.f), makeWorldView(1234.5f), makeWorldView(6147.f), makeHudView()};
    // The negative height flips the y axis, and together with the rotation and the partial
    // viewport it reaches terms that the upright, full-window views leave trivial.
    sf::View              odd({500.f, 300.f}, {800.f, -600.f});
    odd.setRotation(30.f);
    odd.setViewport({0.25f, 0.1f, 0.5f, 0.8f});
    views.push_back(odd);

    // SFML rounds the viewport to whole pixels, which odd sizes bring out: a quarter of 1367 is
    // 341.75 and becomes 342. The 1 x 1 window is the smallest that still leaves the odd view a
    // viewport of one pixel. Some pixels lie outside the window on purpose, since they must map
    // too.
    const sf::Vector2u sizes[]  = {{1366, 768}, {683, 384}, {2732, 1536}, {2000, 500}, {1, 1}, {1367, 769}};
    const sf::Vector2i pixels[] = {{0, 0}, {683, 384}, {1365, 767}, {1366, 768}, {-10, 900}, {12345, -678}, {1, 1}};

    for (const sf::Vector2u size : sizes)
    {
        const SizedTarget target(size);
        for (const sf::View& view : views)
            for (const sf::Vector2i pixel : pixels)
            {
                const sf::Vector2f expected = target.mapPixelToCoords(pixel, view);
                const sf::Vector2f actual   = mapPixelToCoords(pixel, view, size);
                EXPECT_EQ(actual.x, expected.x) << size.x << "x" << size.y << " at " << pixel.x << ", " << pixel.y;
                EXPECT_EQ(actual.y, expected.y) << size.x << "x" << size.y << " at " << pixel.x << ", " << pixel.y;
            }
    }
}

// The view is stretched to fill the window, whatever its shape. At cameraX 6147 an 800 x 900
// window still spans x from 12294 to 13660 and y from 0 to 768.
TEST(MapPixelToCoordsTest, ResizedWindowStillShowsTheWholeSlice)
{
    struct Case
    {
        sf::Vector2u window;
        float        cameraX;
    };
    for (const Case c : {Case{{1366, 768}, 0.f}, Case{{2732, 1536}, 100.f}, Case{{800, 900}, 6147.f}, Case{{683, 384}, 3000.f}})
    {
        const sf::View     view        = makeWorldView(c.cameraX);
        const sf::Vector2f topLeft     = mapPixelToCoords({0, 0}, view, c.window);
        // The window size used as a pixel is one past the last column and row, so it lands on the
        // slice's far edge rather than just short of it.
        const sf::Vector2f bottomRight = mapPixelToCoords(sf::Vector2i(c.window), view, c.window);
        EXPECT_FLOAT_EQ(topLeft.x, 2.f * c.cameraX);
        EXPECT_FLOAT_EQ(topLeft.y, 0.f);
        EXPECT_FLOAT_EQ(bottomRight.x, 2.f * c.cameraX + 1366.f);
        EXPECT_FLOAT_EQ(bottomRight.y, 768.f);
    }
}

TEST(ViewTest, WorldAndHudViews)
{
    const sf::View start = makeWorldView(0.f);
    EXPECT_EQ(start.getCenter(), sf::Vector2f(683.f, 384.f));
    EXPECT_EQ(start.getSize(), sf::Vector2f(1366.f, 768.f));
    EXPECT_EQ(start.getRotation(), 0.f);
    EXPECT_EQ(start.getViewport(), sf::FloatRect(0.f, 0.f, 1.f, 1.f));
    // The last valid position: 2 * 6147 + 683 = 12977, which puts the right edge at 13660.
    EXPECT_EQ(makeWorldView(6147.f).getCenter().x, 12977.f);
    EXPECT_EQ(makeWorldView(100.f).getCenter().x, 883.f);
    // The centre never leaves the world, whatever value it is given.
    EXPECT_EQ(makeWorldView(-50.f).getCenter().x, 683.f);
    // Unclamped, 7000 would put the centre at 14683.
    EXPECT_EQ(makeWorldView(7000.f).getCenter().x, 12977.f);

    const sf::View hud = makeHudView();
    EXPECT_EQ(hud.getCenter(), sf::Vector2f(683.f, 384.f));
    EXPECT_EQ(hud.getSize(), sf::Vector2f(1366.f, 768.f));
    EXPECT_EQ(hud.getViewport(), sf::FloatRect(0.f, 0.f, 1.f, 1.f));
}

// Scrolling is 2 camera units per millisecond, however the second is cut into frames. The start at
// 5000 has reached 5858 before the last step, whose 1142 units would lead to 7000, so the clamp
// stops it at 6147.
TEST(CameraKeysTest, RightArrowOverOneSecondScrolls2000)
{
    // Frame lengths adding up to 1000 ms.
    const std::vector<float> steps = {16.f, 7.f, 0.f, 33.f, 6.f, 100.f, 250.f, 1.f, 16.f, 571.f};
    // Guards the step list itself: the expected ends hold only for a total of 1000 ms. Whole
    // numbers this small add up exactly in a float, so exact comparison is fine here and below.
    ASSERT_EQ(std::accumulate(steps.begin(), steps.end(), 0.f), 1000.f);

    struct Case
    {
        float start;
        float end;
    };
    for (const Case c : {Case{0.f, 2000.f}, Case{1000.f, 3000.f}, Case{5000.f, 6147.f}})
    {
        WorldFixture f;
        f.state.cameraX = c.start;
        RealtimeInput right;
        right.rightKey = true;
        for (const float dt : steps)
            frame(f, dt, right);
        EXPECT_EQ(f.state.cameraX, c.end);
        // The view must follow within the same update, not one frame later.
        EXPECT_EQ(viewLeftEdge(f.state), 2.f * c.end);
    }
}

TEST(CameraKeysTest, LeftWinsAndKeysEndDrags)
{
    WorldFixture f;
    f.state.cameraX    = 500.f;
    f.state.isDragging = true;
    RealtimeInput both;
    both.leftKey     = true;
    both.rightKey    = true;
    // The button stays held so that the key is what ends the drag; with it up, the update would
    // end the drag anyway.
    both.rightButton = true;
    frame(f, 100.f, both);
    // 100 ms to the left take off 200 units; the right key held with it adds nothing back.
    EXPECT_EQ(f.state.cameraX, 300.f);
    EXPECT_FALSE(f.state.isDragging);

    RealtimeInput left;
    left.leftKey = true;
    frame(f, 1000.f, left);
    // From 300 the second would lead to -1700, and the clamp stops it at 0.
    EXPECT_EQ(f.state.cameraX, 0.f);
    EXPECT_EQ(viewLeftEdge(f.state), 0.f);

    f.state.isDragging = true;
    RealtimeInput right;
    right.rightKey    = true;
    right.rightButton = true;
    frame(f, 10.f, right);
    EXPECT_EQ(f.state.cameraX, 20.f);
    EXPECT_FALSE(f.state.isDragging);
}

TEST(CameraDragTest, MouseDragMovesTheViewTwoWorldPixelsPerPixel)
{
    WorldFixture f;
    f.state.cameraX = 1000.f;
    // Setting cameraX does not touch worldView, so one update is needed before the centre is read;
    // it is then 2 * 1000 + 683 = 2683.
    frame(f, 16.f);
    const float centreBefore = f.state.worldView.getCenter().x;

    RealtimeInput held;
    held.rightButton = true;
    handleInputEvent(f.state, mousePress(sf::Mouse::Right, 700, 300));
    EXPECT_TRUE(f.state.isDragging);
    // The anchor is the camera position plus the pointer x at the press: 1000 + 700. While
    // dragging, the camera is the anchor minus the current pointer x, so intermediate moves leave
    // no accumulated error.
    EXPECT_EQ(f.state.dragAnchorX, 1700.f);
    handleInputEvent(f.state, mouseMove(650, 310));
    handleInputEvent(f.state, mouseMove(600, 500)); // vertical movement does not scroll
    frame(f, 16.f, held);

    // 1700 - 600 = 1100. The 100 pixels of pointer travel become 100 camera units and so 200 world
    // pixels.
    EXPECT_EQ(f.state.cameraX, 1100.f);
    EXPECT_EQ(f.state.worldView.getCenter().x - centreBefore, 200.f);
    EXPECT_EQ(f.state.worldView.getCenter().y, 384.f);
    EXPECT_TRUE(f.state.isDragging);

    handleInputEvent(f.state, mouseRelease(sf::Mouse::Right, 600, 500));
    EXPECT_FALSE(f.state.isDragging);
    // With the drag over, this move must be ignored; applied to the old anchor it would give 1700
    // - 100 = 1600.
    handleInputEvent(f.state, mouseMove(100, 500));
    frame(f, 16.f);
    EXPECT_EQ(f.state.cameraX, 1100.f);
}

// Clamping changes cameraX but never the anchor, here 0 + 500. At pointer 900 the raw value is
// -400 and the camera stays at 0; at 450 it is 50 again. If the anchor were reset at the clamp,
// coming back from 900 to 550 would already scroll.
TEST(CameraDragTest, ClampKeepsTheAnchor)
{
    WorldFixture  f;
    RealtimeInput held;
    held.rightButton = true;
    handleInputEvent(f.state, mousePress(sf::Mouse::Right, 500, 300));
    frame(f, 16.f, held);

    // Pointer x -> camera after the update: the camera stays at the end
    // until the pointer is back where the end was reached.
    struct Step
    {
        int   x;
        float cameraX;
    };
    for (const Step s : {Step{600, 0.f}, Step{900, 0.f}, Step{550, 0.f}, Step{500, 0.f}, Step{450, 50.f}, Step{300, 200.f}})
    {
        handleInputEvent(f.state, mouseMove(s.x, 300));
        frame(f, 16.f, held);
        EXPECT_EQ(f.state.cameraX, s.cameraX) << "pointer at " << s.x;
    }
    EXPECT_EQ(f.state.dragAnchorX, 500.f);
}

// No release event is sent, as when the button is let go where the window does not hear of it. The
// polled button state alone has to end the drag in the next update.
TEST(CameraDragTest, LostReleaseEndsTheDragWhenTheButtonIsUp)
{
    WorldFixture f;
    handleInputEvent(f.state, mousePress(sf::Mouse::Right, 100, 100));
    RealtimeInput held;
    held.rightButton = true;
    frame(f, 16.f, held);
    EXPECT_TRUE(f.state.isDragging);
    frame(f, 16.f);
    EXPECT_FALSE(f.state.isDragging);
}

TEST(PointerEventTest, RightPressCancelsAnEarlierLeftClick)
{
    WorldFixture f;
    handleInputEvent(f.state, mousePress(sf::Mouse::Left, 10, 20));
    EXPECT_TRUE(f.state.clickPending);
    EXPECT_EQ(f.state.clickPosition, sf::Vector2f(10.f, 20.f));
    handleInputEvent(f.state, mousePress(sf::Mouse::Right, 30, 40));
    EXPECT_FALSE(f.state.clickPending);

    // While a drag is already running, a right press does nothing at all.
    handleInputEvent(f.state, mousePress(sf::Mouse::Left, 50, 60));
    // No frame runs between the two right presses, because an update with the button up would end
    // the drag this step relies on. The anchor keeps the first press's 0 + 30, and the pending
    // click survives.
    handleInputEvent(f.state, mousePress(sf::Mouse::Right, 900, 40));
    EXPECT_TRUE(f.state.clickPending);
    EXPECT_EQ(f.state.dragAnchorX, 30.f);
}

// The latch flips on each press and needs no release or update in between.
TEST(PointerEventTest, LeftPressesToggleTheCatDragLatch)
{
    WorldFixture f;
    ASSERT_FALSE(f.state.catDragEnabled);
    const bool expected[] = {true, false, true, false};
    for (const bool latch : expected)
    {
        handleInputEvent(f.state, mousePress(sf::Mouse::Left, 1, 1));
        EXPECT_EQ(f.state.catDragEnabled, latch);
    }
}

TEST(PointerEventTest, OtherButtonsAndEventsDoNothing)
{
    WorldFixture f;
    // A starting value other than 0 makes a stray reset of the camera visible as well as a stray
    // scroll.
    f.state.cameraX = 10.f;
    handleInputEvent(f.state, mousePress(sf::Mouse::Middle, 5, 5));
    handleInputEvent(f.state, mousePress(sf::Mouse::XButton1, 5, 5));
    handleInputEvent(f.state, mouseRelease(sf::Mouse::Left, 5, 5));
    handleInputEvent(f.state, mouseMove(400, 5)); // not dragging
    sf::Event wheel{};
    wheel.type = sf::Event::MouseWheelScrolled;
    handleInputEvent(f.state, wheel);
    sf::Event key{};
    key.type     = sf::Event::KeyPressed;
    // Arrow keys scroll through the polled input only, so the key event itself must leave the
    // camera alone.
    key.key.code = sf::Keyboard::Right;
    handleInputEvent(f.state, key);

    EXPECT_FALSE(f.state.clickPending);
    EXPECT_FALSE(f.state.isDragging);
    EXPECT_FALSE(f.state.catDragEnabled);
    EXPECT_EQ(f.state.cameraX, 10.f);
    EXPECT_TRUE(f.state.fingerPositions.empty());
}

TEST(TouchTest, FingersAreTrackedByIdentifier)
{
    WorldFixture f;
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 3, 100, 200));
    EXPECT_EQ(f.state.fingerPositions.size(), 1u);
    EXPECT_EQ(f.state.fingerPositions.at(3), sf::Vector2f(100.f, 200.f));
    // Putting a finger down only records it; the first move is what switches touch mode on and
    // sets lastTouchPosition.
    EXPECT_FALSE(f.state.usingTouch);

    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 3, 110, 210));
    EXPECT_EQ(f.state.fingerPositions.at(3), sf::Vector2f(110.f, 210.f));
    EXPECT_EQ(f.state.lastTouchPosition, sf::Vector2f(110.f, 210.f));
    EXPECT_TRUE(f.state.usingTouch);

    // A move of an unknown finger adds it.
    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 9, 5, 6));
    EXPECT_EQ(f.state.fingerPositions.size(), 2u);
    EXPECT_EQ(f.state.lastTouchPosition, sf::Vector2f(5.f, 6.f));

    // Ending an unknown finger changes nothing.
    handleInputEvent(f.state, touch(sf::Event::TouchEnded, 42, 0, 0));
    EXPECT_EQ(f.state.fingerPositions.size(), 2u);

    // A finger is removed by its number alone, so the position in the ended event does not matter.
    handleInputEvent(f.state, touch(sf::Event::TouchEnded, 3, 0, 0));
    ASSERT_EQ(f.state.fingerPositions.size(), 1u);
    EXPECT_EQ(f.state.fingerPositions.count(9), 1u);

    // With one finger down the entry stays from frame to frame.
    for (int i = 0; i < 3; ++i)
    {
        frame(f, 16.f);
        EXPECT_EQ(f.state.fingerPositions.size(), 1u);
        // Updates keep touch mode on as long as any finger is still recorded.
        EXPECT_TRUE(f.state.usingTouch);
    }
}

// Two fingers drag by the midpoint of their x positions. The first update sets the anchor to 1000
// + (300 + 700) / 2 = 1500, and from then on the camera is 1500 minus the midpoint. No mouse
// button is held in these frames, so the fingers alone must keep the drag alive.
TEST(TouchTest, TwoFingersPan)
{
    WorldFixture f;
    f.state.cameraX = 1000.f;
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 0, 300, 400));
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 1, 700, 400));
    frame(f, 16.f);
    EXPECT_TRUE(f.state.isDragging);
    EXPECT_EQ(f.state.cameraX, 1000.f) << "two fingers down 400 px apart do not move";

    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 0, 350, 420));
    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 1, 750, 380));
    frame(f, 16.f);
    // The midpoint moved from 500 to 550, so the camera is 1500 - 550. The opposite vertical moves
    // play no part.
    EXPECT_EQ(f.state.cameraX, 950.f);

    // Spreading symmetrically does not move the camera.
    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 0, 250, 400));
    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 1, 850, 400));
    frame(f, 16.f);
    EXPECT_EQ(f.state.cameraX, 950.f);

    // A third finger holds the camera still; back to two, it follows again
    // from the first anchor.
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 2, 1300, 400));
    handleInputEvent(f.state, touch(sf::Event::TouchMoved, 0, 0, 400));
    frame(f, 16.f);
    EXPECT_EQ(f.state.cameraX, 950.f);
    EXPECT_TRUE(f.state.isDragging);
    handleInputEvent(f.state, touch(sf::Event::TouchEnded, 2, 0, 0));
    frame(f, 16.f);
    // Finger 0 moved to 0 while three were down, so the midpoint is now (0 + 850) / 2 = 425. The
    // move made during the hold takes effect only once two fingers are left.
    EXPECT_EQ(f.state.cameraX, 1500.f - 425.f);

    // Lifting every finger ends the drag and touch mode in the same update.
    handleInputEvent(f.state, touch(sf::Event::TouchEnded, 0, 0, 0));
    frame(f, 16.f);
    EXPECT_TRUE(f.state.isDragging);
    EXPECT_TRUE(f.state.usingTouch);
    handleInputEvent(f.state, touch(sf::Event::TouchEnded, 1, 0, 0));
    frame(f, 16.f);
    EXPECT_FALSE(f.state.isDragging);
    EXPECT_FALSE(f.state.usingTouch);
}

// Both kinds of drag share isDragging and dragAnchorX. The fingers set the anchor to 2000 + 500,
// and the mouse move then writes 2500 - 700 straight into cameraX, before any update runs.
TEST(TouchTest, MouseMoveDuringATouchDragUsesTheSameAnchor)
{
    WorldFixture f;
    f.state.cameraX = 2000.f;
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 0, 400, 0));
    handleInputEvent(f.state, touch(sf::Event::TouchBegan, 1, 600, 0));
    frame(f, 16.f);
    ASSERT_EQ(f.state.dragAnchorX, 2500.f);
    handleInputEvent(f.state, mouseMove(700, 0));
    EXPECT_EQ(f.state.cameraX, 1800.f);
}

// The grant sets money to a fixed amount instead of adding to it, and repeats in every update
// while the key is held. Dropping money to 5 before each further frame shows both that and that it
// stops with the key.
TEST(CameraUpdateTest, DeveloperGrantWhileF4IsHeld)
{
    WorldFixture f;
    frame(f, 16.f);
    EXPECT_EQ(f.state.money, 0u);
    EXPECT_FALSE(f.state.comboUnlocked);

    RealtimeInput f4;
    f4.f4Key = true;
    frame(f, 16.f, f4);
    EXPECT_TRUE(f.state.comboUnlocked);
    EXPECT_TRUE(f.state.moreBubblesBought);
    EXPECT_TRUE(f.state.longerComboBought);
    EXPECT_EQ(f.state.money, 1000000000u);

    f.state.money = 5;
    frame(f, 16.f, f4);
    EXPECT_EQ(f.state.money, 1000000000u);
    f.state.money = 5;
    frame(f, 16.f);
    EXPECT_EQ(f.state.money, 5u);
}

// The expected x is 2 * cameraX + mouse x * 1366 / window width. In the fourth case that is 200 +
// 1366 / 2 = 883. In the last the pointer is left of the window and maps to 200 - 20 = 180,
// without clamping.
TEST(CameraUpdateTest, MouseWorldPositionFollowsViewAndWindow)
{
    struct Case
    {
        float        cameraX;
        sf::Vector2i mouse;
        sf::Vector2u window;
        sf::Vector2f world;
    };
    const Case cases[] = {
        {0.f, {0, 0}, {1366, 768}, {0.f, 0.f}},
        {0.f, {683, 384}, {1366, 768}, {683.f, 384.f}},
        {6147.f, {1366, 768}, {1366, 768}, {13660.f, 768.f}},
        {100.f, {1366, 768}, {2732, 1536}, {883.f, 384.f}},
        {100.f, {-20, 10}, {1366, 768}, {180.f, 10.f}},
    };
    for (const Case& c : cases)
    {
        WorldFixture f;
        f.state.cameraX = c.cameraX;
        RealtimeInput input;
        input.mousePixel = c.mouse;
        input.windowSize = c.window;
        // The position must come from the view refreshed in this same update: cameraX was only
        // just set, so a view from before it would give the wrong x.
        frame(f, 0.f, input);
        EXPECT_FLOAT_EQ(f.state.mouseWorldPosition.x, c.world.x);
        EXPECT_FLOAT_EQ(f.state.mouseWorldPosition.y, c.world.y);
        EXPECT_EQ(f.state.input.windowSize, c.window);
    }
}
} // namespace
} // namespace wf
