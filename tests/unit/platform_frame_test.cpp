/*
 * Compares the small functions around the frame loop with literal expected values. One frame
 * duration takes two routes: it is cut to whole milliseconds for the game's time step, and it is
 * inverted into a rate that is then formatted as title text. The remaining tests check which
 * events ask the program to quit and which settings the game window is requested with.
 */
#include "game/Shell.hpp"
#include "platform/Window.hpp"

#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FrameTimeStep, IsWholeMillisecondsWithTheFractionDropped)
{
    struct Case
    {
        sf::Int64 microseconds;
        float     expectedMs;
    };
    const Case cases[] = {
        {6944, 6.f},       // one frame at the 144 fps cap
        {999, 0.f},        // under a millisecond: the world stands still
        {0, 0.f},          //
        {1000, 1.f},       //
        {1999, 1.f},       // truncated, never rounded
        {16667, 16.f},     // 60 Hz
        {2500999, 2500.f}, // a long stall is used unchanged
    };
    // Exact comparison works for these floats because whole numbers of this size are represented
    // exactly: 16667 us is 16.667 ms and must come out as 16, not as 17.
    for (const Case& c : cases)
        EXPECT_EQ(wf::deltaTimeMsFromMicroseconds(c.microseconds), c.expectedMs) << c.microseconds << " us";
}

TEST(FrameRateTitle, FormatsTheRateLikePrintfPercentF)
{
    EXPECT_STREQ(wf::formatFpsTitle(143.98848f).text.data(), "FPS: 143.988480");
    EXPECT_STREQ(wf::formatFpsTitle(60.f).text.data(), "FPS: 60.000000");
    EXPECT_STREQ(wf::formatFpsTitle(0.5f).text.data(), "FPS: 0.500000");
    // No thousands separator, and the largest float still fits the buffer.
    EXPECT_STREQ(wf::formatFpsTitle(12345.5f).text.data(), "FPS: 12345.500000");
    // The largest finite float has 39 digits before the point, so the text is 5 + 39 + 7 = 51
    // characters plus the terminator.
    const std::string huge = wf::formatFpsTitle(3.4028234663852886e38f).text.data();
    EXPECT_EQ(huge, "FPS: 340282346638528859811704183484516925440.000000");
}

TEST(FrameRateTitle, RateIsOneOverTheFrameInSeconds)
{
    EXPECT_FLOAT_EQ(wf::framesPerSecond(sf::microseconds(6944)), 1.f / 0.006944f);
    // The last digits come from single precision: 1 / 0.006944 is about 144.0092166, which a
    // double would print as 144.009217, while the nearest float prints as 144.009216.
    EXPECT_STREQ(wf::formatFpsTitle(wf::framesPerSecond(sf::microseconds(6944))).text.data(), "FPS: 144.009216");
    EXPECT_STREQ(wf::formatFpsTitle(wf::framesPerSecond(sf::microseconds(16667))).text.data(), "FPS: 59.998802");
}

sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key code)
{
    // sf::Event is a union: type says which member is valid, so it has to be set to match the
    // member that is filled in.
    sf::Event event{};
    event.type     = type;
    event.key.code = code;
    return event;
}

TEST(QuitEvents, OnlyCloseAndEscapePressEndTheGame)
{
    sf::Event closed{};
    closed.type = sf::Event::Closed;
    sf::Event mousePress{};
    mousePress.type               = sf::Event::MouseButtonPressed;
    mousePress.mouseButton.button = sf::Mouse::Left;
    sf::Event lostFocus{};
    lostFocus.type = sf::Event::LostFocus;
    sf::Event text{};
    text.type         = sf::Event::TextEntered;
    text.text.unicode = 27; // the Escape character as text is not the key

    struct Case
    {
        const char* name;
        sf::Event   event;
        bool        quits;
    };
    // Escape released shares its key code with a quitting case and Q pressed shares its event
    // type, so neither the code nor the type may decide alone.
    const Case cases[] = {
        {"closed", closed, true},
        {"Escape pressed", keyEvent(sf::Event::KeyPressed, sf::Keyboard::Escape), true},
        {"Escape released", keyEvent(sf::Event::KeyReleased, sf::Keyboard::Escape), false},
        {"Q pressed", keyEvent(sf::Event::KeyPressed, sf::Keyboard::Q), false},
        {"Left pressed", keyEvent(sf::Event::KeyPressed, sf::Keyboard::Left), false},
        {"mouse pressed", mousePress, false},
        {"lost focus", lostFocus, false},
        {"text ESC", text, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wf::isClosedOrEscapeKeyPressed(c.event), c.quits) << c.name;
}

TEST(GameWindowSettings, AskForACompatibilityContextWithoutDepthStencilOrSrgb)
{
    // The argument is the antialiasing level and must come back unchanged as the 8 checked below.
    const wf::WindowSettings settings = wf::makeGameWindowSettings(8);
    EXPECT_EQ(settings.size, sf::Vector2u(1366, 768));
    EXPECT_EQ(settings.bitsPerPixel, 32u);
    EXPECT_STREQ(settings.title, "Whiskerfoam");
    EXPECT_TRUE(settings.vsync);
    EXPECT_EQ(settings.frameRateLimit, 144u);
    EXPECT_EQ(settings.contextSettings.depthBits, 0u);
    EXPECT_EQ(settings.contextSettings.stencilBits, 0u);
    EXPECT_EQ(settings.contextSettings.antialiasingLevel, 8u);
    EXPECT_EQ(settings.contextSettings.majorVersion, 4u);
    EXPECT_EQ(settings.contextSettings.minorVersion, 1u);
    // SFML 2.5 draws its own objects with the fixed pipeline: no core flag.
    EXPECT_EQ(settings.contextSettings.attributeFlags & sf::ContextSettings::Core, 0u);
    EXPECT_EQ(settings.contextSettings.attributeFlags & sf::ContextSettings::Debug, 0u);
    EXPECT_FALSE(settings.contextSettings.sRgbCapable);
    EXPECT_EQ(wf::toWindowStyle(settings), sf::Style::Titlebar | sf::Style::Resize | sf::Style::Close);
}
} // namespace
