// Whole frames of the game fed by what the touch source makes of XInput
// device events: a touch player's pan, pops, cat carrying and purchases,
// and where touch events fall in a frame's event pump.

#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Shell.hpp"
#include "support/HeadlessGui.hpp"
#include "support/KeepDisplayOpen.hpp"
#include "support/ShellFrameFixture.hpp"

#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/TouchXInput.hpp"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

using wf::test::ScriptedEvents;
using wf::test::scriptedInput;

struct DeviceTouch
{
    int    evtype;
    int    touchId;
    double x, y;
};

class TouchFrames : public wf::test::ShellFrame
{
protected:
    // One frame whose touch events are what the touch source makes of these
    // device events on the game window.
    wf::FrameResult touchFrame(const std::vector<DeviceTouch>& touches)
    {
        ScriptedEvents events;
        for (const DeviceTouch& touch : touches)
        {
            XIDeviceEvent device{};
            device.type     = GenericEvent;
            device.evtype   = touch.evtype;
            device.deviceid = 2;
            device.sourceid = 11;
            device.detail   = touch.touchId;
            device.event    = window.getSystemHandle();
            device.event_x  = touch.x;
            device.event_y  = touch.y;
            device.root_x   = touch.x + 40.0;
            device.root_y   = touch.y + 30.0;
            // The first finger of a touchscreen drives the pointer.
            device.flags = touch.touchId == 1 ? XITouchEmulatingPointer : 0;
            if (const std::optional<sf::Event> event = wf::translateTouchEvent(device, device.event, fingers))
                events.queue.push_back(*event);
        }
        return wf::runFrame(*frame, events);
    }

    void emptyWorld()
    {
        state->targetBubbleCount = 0;
        state->bubbles.clear();
    }

    wf::TouchFingers fingers;
};

TEST_F(TouchFrames, TwoFingersPanByTheMeanOfTheirX)
{
    emptyWorld();
    state->cameraX = 1000.f;
    struct Step
    {
        const char*              what;
        std::vector<DeviceTouch> touches;
        float                    cameraX;
        bool                     dragging;
    };
    const Step steps[] = {
        {"two fingers down", {{XI_TouchBegin, 1, 300.0, 400.0}, {XI_TouchBegin, 2, 700.0, 400.0}}, 1000.f, true},
        {"spread around the same middle", {{XI_TouchUpdate, 1, 250.0, 390.0}, {XI_TouchUpdate, 2, 750.0, 410.0}}, 1000.f, true},
        {"both 50 px to the right", {{XI_TouchUpdate, 1, 300.0, 420.0}, {XI_TouchUpdate, 2, 800.0, 380.0}}, 950.f, true},
        {"a third finger: the camera holds", {{XI_TouchBegin, 3, 100.0, 100.0}, {XI_TouchUpdate, 1, 400.5, 400.0}}, 950.f, true},
        {"two again, on the anchor of the drag's start", {{XI_TouchEnd, 3, 100.0, 100.0}}, 900.f, true},
        {"a move within the same pixel", {{XI_TouchUpdate, 2, 800.9, 380.0}}, 900.f, true},
        {"all lifted", {{XI_TouchEnd, 1, 400.0, 400.0}, {XI_TouchEnd, 2, 800.0, 380.0}}, 900.f, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(touchFrame(step.touches), wf::FrameResult::Continue);
        EXPECT_EQ(state->cameraX, step.cameraX);
        EXPECT_EQ(state->isDragging, step.dragging);
        EXPECT_FALSE(state->catDragEnabled) << "a finger flipped the latch";
    }
    EXPECT_FALSE(state->usingTouch);
}

TEST_F(TouchFrames, OneFingerHeldPopsWhatItCoversEveryFrame)
{
    state->targetBubbleCount = 3;
    ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    ASSERT_EQ(state->bubbles.size(), 3u);
    const sf::Vector2f finger{400.f, 300.f};
    // Bubble i waits still, far from the finger, until it is put under it.
    auto park = [&]
    {
        for (std::size_t i = 0; i < state->bubbles.size(); ++i)
        {
            state->bubbles[i].position = {2000.f + 500.f * static_cast<float>(i), 600.f};
            state->bubbles[i].velocity = {0.f, 0.f};
            state->bubbles[i].type     = wf::BubbleType::Normal;
        }
    };
    auto underFinger = [&](std::size_t i) { state->bubbles[i].position = finger; };

    struct Step
    {
        const char*              what;
        std::vector<DeviceTouch> touches;
        int                      bubbleUnderFinger; // -1: none
        wf::u64                  money;
    };
    const Step steps[] = {
        {"the finger comes down on a bubble", {{XI_TouchBegin, 1, 400.0, 300.0}}, 0, 1},
        {"held still, it pops the next one under it", {}, 1, 2},
        {"and the next", {}, 2, 3},
        {"two fingers pop nothing", {{XI_TouchBegin, 2, 900.0, 300.0}}, 0, 3},
        {"one again", {{XI_TouchEnd, 2, 900.0, 300.0}}, 0, 4},
        {"lifted, it pops nothing", {{XI_TouchEnd, 1, 400.0, 300.0}}, 1, 4},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        park();
        if (step.bubbleUnderFinger >= 0)
            underFinger(static_cast<std::size_t>(step.bubbleUnderFinger));
        ASSERT_EQ(touchFrame(step.touches), wf::FrameResult::Continue);
        EXPECT_EQ(state->money, step.money);
        EXPECT_FALSE(state->catDragEnabled) << "a finger flipped the latch";
    }
}

TEST_F(TouchFrames, AFingerCarriesACatAndLeavesItWhereItLifts)
{
    emptyWorld();
    state->mouseWorldPosition = {600.f, 400.f};
    wf::buyCat(*state, wf::CatType::Normal, *gameResources);
    wf::Cat& cat             = state->cats.back();
    cat.dragTimer            = 0.f;
    state->catDragEnabled    = false;
    scriptedInput.mousePixel = {40, 700}; // the mouse is elsewhere
    ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    ASSERT_EQ(cat.position, sf::Vector2f(600.f, 400.f));

    // Held a quarter of a second: it has not moved yet.
    ASSERT_EQ(touchFrame({{XI_TouchBegin, 1, 605.0, 402.0}, {XI_TouchUpdate, 1, 606.0, 402.0}}), wf::FrameResult::Continue);
    for (int i = 0; i < 3 && cat.dragTimer <= 250.f; ++i)
    {
        sf::sleep(sf::milliseconds(100));
        ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    }
    ASSERT_GT(cat.dragTimer, 250.f);
    EXPECT_EQ(cat.position, sf::Vector2f(606.f, 402.f)) << "picked up where the finger is";

    // Then it follows the finger, 15 px a frame.
    for (int i = 1; i <= 10; ++i)
    {
        const double x = 606.0 + 15.0 * i, y = 402.0 + 3.0 * i;
        ASSERT_EQ(touchFrame({{XI_TouchUpdate, 1, x + 0.7, y + 0.2}}), wf::FrameResult::Continue);
        EXPECT_EQ(cat.position, sf::Vector2f(static_cast<float>(x), static_cast<float>(y))) << "frame " << i;
    }
    EXPECT_FALSE(state->catDragEnabled) << "a finger flipped the latch";

    // Lifted after a frame long enough to wear the timer below the pick-up
    // threshold at once: the cat stays where the finger left it.
    const sf::Vector2f left = cat.position;
    sf::sleep(sf::milliseconds(static_cast<int>(cat.dragTimer - 250.f) + 20));
    ASSERT_EQ(touchFrame({{XI_TouchEnd, 1, 756.0, 432.0}}), wf::FrameResult::Continue);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    EXPECT_EQ(cat.position, left);
    EXPECT_FALSE(state->usingTouch);
}

TEST_F(TouchFrames, AFingerBuysAMenuRow)
{
    emptyWorld();
    state->money = 10 + 22;     // "Combo", then "Longer combo"
    for (int i = 0; i < 3; ++i) // the Menu sizes itself to its rows
        ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);

    // Held over two frames: the button fires on the lift.
    std::optional<sf::Vector2f> button = wf::test::shopButtonCentre(0, guiFont);
    ASSERT_TRUE(button.has_value());
    ASSERT_EQ(touchFrame({{XI_TouchBegin, 1, button->x, button->y}}), wf::FrameResult::Continue);
    EXPECT_FALSE(state->comboUnlocked);
    ASSERT_EQ(touchFrame({{XI_TouchEnd, 1, button->x + 0.5, button->y}}), wf::FrameResult::Continue);
    EXPECT_TRUE(state->comboUnlocked) << "the \"Combo\" button did not sell";
    EXPECT_EQ(state->money, 22u);

    // A tap that begins and ends within one frame buys too.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    button = wf::test::shopButtonCentre(0, guiFont); // now "Longer combo"
    ASSERT_TRUE(button.has_value());
    ASSERT_EQ(touchFrame({{XI_TouchBegin, 7, button->x, button->y}, {XI_TouchEnd, 7, button->x, button->y}}),
              wf::FrameResult::Continue);
    ASSERT_EQ(touchFrame({}), wf::FrameResult::Continue);
    EXPECT_TRUE(state->longerComboBought) << "the \"Longer combo\" button did not sell";
    EXPECT_EQ(state->money, 0u);
    EXPECT_FALSE(state->catDragEnabled) << "a finger flipped the latch";
}

// The window's events of a frame come first, the touch source's after them,
// and a quit among the window's leaves the touch events unread.
TEST_F(TouchFrames, TouchEventsFollowTheWindowsAndAQuitStopsBeforeThem)
{
    emptyWorld();
    sf::Event press{};
    press.type               = sf::Event::MouseButtonPressed;
    press.mouseButton.button = sf::Mouse::Left;
    press.mouseButton.x      = 10;
    press.mouseButton.y      = 20;
    sf::Event touch{};
    touch.type         = sf::Event::TouchBegan;
    touch.touch.finger = 4;
    touch.touch.x      = 300;
    touch.touch.y      = 400;

    ScriptedEvents windowEvents{{press}};
    ScriptedEvents touchEvents{{touch}};
    ASSERT_EQ(wf::runFrame(*frame, wf::EventsThen<ScriptedEvents&, ScriptedEvents&>{windowEvents, touchEvents}),
              wf::FrameResult::Continue);
    EXPECT_EQ(touchEvents.next, 1u);
    // The GUI's mouse is where the last of them put it: the finger.
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 300.f);
    EXPECT_EQ(ImGui::GetIO().MousePos.y, 400.f);
    EXPECT_EQ(state->fingerPositions.size(), 1u);
    EXPECT_TRUE(state->catDragEnabled) << "the mouse press was not handled";

    sf::Event escape{};
    escape.type     = sf::Event::KeyPressed;
    escape.key.code = sf::Keyboard::Escape;
    ScriptedEvents quit{{escape}};
    ScriptedEvents unread{{touch}};
    EXPECT_EQ(wf::runFrame(*frame, wf::EventsThen<ScriptedEvents&, ScriptedEvents&>{quit, unread}), wf::FrameResult::Quit);
    EXPECT_EQ(unread.next, 0u);
}
} // namespace
