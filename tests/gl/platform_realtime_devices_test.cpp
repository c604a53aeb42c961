// The keys and the mouse as the game's own connection reads them, against
// SFML's one-request-per-key reading, on a real X server whose keyboard and
// pointer xdotool drives (through XTEST, as a player's devices would).

#include "game/Shell.hpp"
#include "platform/RealtimeDevices.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/Window.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

// Runs xdotool with fixed arguments; returns whether it succeeded.
bool xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

void releaseEverything()
{
    (void)xdotool("keyup Left keyup Right keyup F4 mouseup 1 mouseup 2 mouseup 3");
}

void expectSameInput(const wf::RealtimeInput& actual, const wf::RealtimeInput& expected)
{
    EXPECT_EQ(actual.leftKey, expected.leftKey);
    EXPECT_EQ(actual.rightKey, expected.rightKey);
    EXPECT_EQ(actual.f4Key, expected.f4Key);
    EXPECT_EQ(actual.leftButton, expected.leftButton);
    EXPECT_EQ(actual.rightButton, expected.rightButton);
    EXPECT_EQ(actual.mousePixel, expected.mousePixel);
    EXPECT_EQ(actual.windowSize, expected.windowSize);
}

struct DeviceCase
{
    const char* name;
    const char* press; // xdotool arguments that set the devices
    bool        leftKey, rightKey, f4Key, leftButton, rightButton;
};

class RealtimeDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing; scripts/setup.sh installs it";
        window.create(sf::VideoMode(320, 240), "devices");
        // Far enough from the screen's edges for places outside the window.
        window.setPosition({200, 150});
        devices = wf::RealtimeDevices::open(window.getSystemHandle());
        ASSERT_TRUE(devices.has_value());
        releaseEverything();
    }
    void TearDown() override { releaseEverything(); }

    std::string onWindow(int x, int y) const
    {
        return "mousemove --sync --window " + std::to_string(window.getSystemHandle()) + " " + std::to_string(x) + " " +
               std::to_string(y);
    }

    sf::Window                         window;
    std::optional<wf::RealtimeDevices> devices;
};

TEST_F(RealtimeDevicesTest, ReadsWhatSfmlReadsKeyByKey)
{
    const DeviceCase cases[] = {
        {"nothing held", "", false, false, false, false, false},
        {"Left", "keydown Left", true, false, false, false, false},
        {"Right", "keydown Right", false, true, false, false, false},
        {"F4", "keydown F4", false, false, true, false, false},
        {"both arrows", "keydown Left keydown Right", true, true, false, false, false},
        {"left button", "mousedown 1", false, false, false, true, false},
        {"right button", "mousedown 3", false, false, false, false, true},
        {"middle button only", "mousedown 2", false, false, false, false, false},
        {"key and both buttons", "keydown Right mousedown 1 mousedown 3", false, true, false, true, true},
    };
    int step = 0;
    for (const DeviceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new place every case, inside the window.
        const int x = 10 + 23 * step, y = 200 - 17 * step;
        ++step;
        ASSERT_TRUE(xdotool(onWindow(x, y)));
        if (*c.press != '\0')
        {
            ASSERT_TRUE(xdotool(c.press));
        }

        wf::RealtimeInput expected;
        expected.leftKey             = c.leftKey;
        expected.rightKey            = c.rightKey;
        expected.f4Key               = c.f4Key;
        expected.leftButton          = c.leftButton;
        expected.rightButton         = c.rightButton;
        expected.mousePixel          = {x, y};
        expected.windowSize          = window.getSize();
        const wf::RealtimeInput ours = devices->read(window);
        expectSameInput(ours, expected);
        expectSameInput(wf::pollRealtimeInput(window), ours);
        releaseEverything();
    }
}

// The pointer's place is relative to the window, also outside it.
TEST_F(RealtimeDevicesTest, PlaceOutsideTheWindowIsRelativeToIt)
{
    ASSERT_TRUE(xdotool(onWindow(345, 262)));
    const wf::RealtimeInput ours = devices->read(window);
    EXPECT_EQ(ours.mousePixel, sf::Vector2i(345, 262));
    EXPECT_EQ(wf::pollRealtimeInput(window).mousePixel, ours.mousePixel);
}
} // namespace
