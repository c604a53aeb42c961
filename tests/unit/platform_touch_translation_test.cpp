// XInput device events as the game's touch events: what the touch source
// makes of each event the X server can send it, one sequence of events per
// table, since an end depends on the begin before it.

#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include "platform/TouchXInput.hpp"

#include <cstddef>
#include <iterator>
#include <optional>

namespace
{
// Two ids that differ, nothing more: the events are built by hand, so no window has to exist.
constexpr ::Window gameWindow  = 0x200009;
constexpr ::Window otherWindow = 0x20000a;

struct Expected
{
    sf::Event::EventType type;
    unsigned int         finger;
    int                  x, y;
};

// One event for the translator and what must come back. touchId goes into detail, which for the
// button steps carries the button number instead; expected is empty when the event must be
// dropped.
struct Step
{
    const char*             what;
    int                     evtype;
    int                     touchId;
    double                  x, y;
    int                     flags;
    ::Window                window;
    std::optional<Expected> expected;
};

XIDeviceEvent deviceEvent(const Step& step)
{
    // Zeroed first, so that fields not set here, such as the display pointer and the button masks,
    // are null rather than garbage.
    XIDeviceEvent event{};
    event.type     = GenericEvent;
    event.evtype   = step.evtype;
    event.deviceid = 2; // the master pointer
    event.sourceid = 11;
    event.detail   = step.touchId;
    event.event    = step.window;
    event.event_x  = step.x;
    event.event_y  = step.y;
    // The root position is the window's plus where the window is: never
    // what the game reads.
    event.root_x = step.x + 300.0;
    event.root_y = step.y + 150.0;
    event.flags  = step.flags;
    return event;
}

void runSteps(const Step* steps, std::size_t count)
{
    // Remembers the touches that are down. One object serves a whole table, so a begin in one step
    // decides whether an end in a later one is let through, while separate tables do not affect
    // each other.
    wf::TouchFingers fingers;
    for (std::size_t i = 0; i < count; ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(step.what);
        const std::optional<sf::Event> event = wf::translateTouchEvent(deviceEvent(step), gameWindow, fingers);
        // A failure here leaves the helper at once: later steps depend on the state built so far,
        // and an empty expected value must not be dereferenced below.
        ASSERT_EQ(event.has_value(), step.expected.has_value());
        if (!event.has_value())
            continue;
        EXPECT_EQ(event->type, step.expected->type);
        EXPECT_EQ(event->touch.finger, step.expected->finger);
        EXPECT_EQ(event->touch.x, step.expected->x);
        EXPECT_EQ(event->touch.y, step.expected->y);
    }
}

TEST(TouchTranslation, OneFingerBeginsMovesAndEnds)
{
    // Flooring differs from a plain cast to int left of the window: -0.5 becomes -1, where a cast
    // would give 0 and place the finger inside. The first end forgets touch 7, so the second one
    // yields nothing.
    const Step steps[] = {
        {"begin: window pixels, floored", XI_TouchBegin, 7, 100.75, 200.25, 0, gameWindow,
         Expected{sf::Event::TouchBegan, 7, 100, 200}},
        {"update", XI_TouchUpdate, 7, 110.5, 205.99, 0, gameWindow, Expected{sf::Event::TouchMoved, 7, 110, 205}},
        {"update past the left edge", XI_TouchUpdate, 7, -0.5, 12.0, 0, gameWindow, Expected{sf::Event::TouchMoved, 7, -1, 12}},
        {"end where it lifted", XI_TouchEnd, 7, 3.0, 14.5, 0, gameWindow, Expected{sf::Event::TouchEnded, 7, 3, 14}},
        {"a second end of it", XI_TouchEnd, 7, 3.0, 14.5, 0, gameWindow, std::nullopt},
    };
    runSteps(steps, std::size(steps));
}

TEST(TouchTranslation, TwoFingersKeepTheirOwnIds)
{
    // The two touches are interleaved so that a mix-up between them would show. Ending 31 must
    // leave 32 known, or the later end of 32 would be dropped. The emulating flag on 31 makes no
    // difference to the result.
    const Step steps[] = {
        {"first down", XI_TouchBegin, 31, 300.0, 400.0, XITouchEmulatingPointer, gameWindow,
         Expected{sf::Event::TouchBegan, 31, 300, 400}},
        {"second down", XI_TouchBegin, 32, 700.0, 400.0, 0, gameWindow, Expected{sf::Event::TouchBegan, 32, 700, 400}},
        {"second moves", XI_TouchUpdate, 32, 750.0, 410.0, 0, gameWindow, Expected{sf::Event::TouchMoved, 32, 750, 410}},
        {"first moves", XI_TouchUpdate, 31, 350.0, 390.0, XITouchEmulatingPointer, gameWindow,
         Expected{sf::Event::TouchMoved, 31, 350, 390}},
        {"first lifts", XI_TouchEnd, 31, 351.0, 391.0, XITouchEmulatingPointer, gameWindow,
         Expected{sf::Event::TouchEnded, 31, 351, 391}},
        {"second still moves", XI_TouchUpdate, 32, 760.0, 410.0, 0, gameWindow, Expected{sf::Event::TouchMoved, 32, 760, 410}},
        {"second lifts", XI_TouchEnd, 32, 760.0, 410.0, 0, gameWindow, Expected{sf::Event::TouchEnded, 32, 760, 410}},
    };
    runSteps(steps, std::size(steps));
}

TEST(TouchTranslation, EndsOfUnknownTouchesAreDropped)
{
    // An end passes if its touch was seen before in the game window. Touch 42 was not. Touch 43 is
    // first seen in an update, which counts. Touch 44 began in the other window, which does not
    // count, so its end is dropped although it names the game window.
    const Step steps[] = {
        {"end of a touch that began before the selection", XI_TouchEnd, 42, 10.0, 10.0, 0, gameWindow, std::nullopt},
        {"a touch seen first moving is down from then on", XI_TouchUpdate, 43, 20.0, 30.0, 0, gameWindow,
         Expected{sf::Event::TouchMoved, 43, 20, 30}},
        {"so its end is passed on", XI_TouchEnd, 43, 21.0, 30.0, 0, gameWindow, Expected{sf::Event::TouchEnded, 43, 21, 30}},
        {"a begin for another window", XI_TouchBegin, 44, 5.0, 5.0, 0, otherWindow, std::nullopt},
        {"and its end on the game window", XI_TouchEnd, 44, 5.0, 5.0, 0, gameWindow, std::nullopt},
    };
    runSteps(steps, std::size(steps));
}

// The touch that drives the pointer is a finger like the others, and the
// pointer events emulated from it are no events of the touch source: the
// game never gets a click from a finger.
TEST(TouchTranslation, APointerEmulatingTouchIsOnlyATouch)
{
    // The emulated motion carries the same detail, 5, as the live touch, so evtype has to tell
    // them apart. A pending end is not yet an end: the touch still moves to (641, 361), and its
    // own end arrives two steps later.
    const Step steps[] = {
        {"emulating touch begins", XI_TouchBegin, 5, 640.0, 360.0, XITouchEmulatingPointer, gameWindow,
         Expected{sf::Event::TouchBegan, 5, 640, 360}},
        {"its emulated motion", XI_Motion, 5, 640.0, 360.0, XIPointerEmulated, gameWindow, std::nullopt},
        {"its emulated button 1 press", XI_ButtonPress, 1, 640.0, 360.0, XIPointerEmulated, gameWindow, std::nullopt},
        {"a touch still pending its end moves", XI_TouchUpdate, 5, 641.0, 361.0, XITouchEmulatingPointer | XITouchPendingEnd,
         gameWindow, Expected{sf::Event::TouchMoved, 5, 641, 361}},
        {"its emulated button 1 release", XI_ButtonRelease, 1, 641.0, 361.0, XIPointerEmulated, gameWindow, std::nullopt},
        {"emulating touch ends", XI_TouchEnd, 5, 641.0, 361.0, XITouchEmulatingPointer, gameWindow,
         Expected{sf::Event::TouchEnded, 5, 641, 361}},
        {"a real mouse press", XI_ButtonPress, 1, 10.0, 10.0, 0, gameWindow, std::nullopt},
    };
    runSteps(steps, std::size(steps));
}
} // namespace
