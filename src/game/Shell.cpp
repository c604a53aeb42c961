/*
 * Runs one frame of the game, from queued events to the window title. The one-argument runFrame
 * builds the event source and hands it to the template overload, which restarts the FPS clock,
 * pumps the events and, unless they ask to quit, calls finishFrame. That stores the time step and
 * input in the shared GameState before simulation, shop and drawing use it.
 */
#include "game/Shell.hpp"

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cstdio>

namespace wf
{
float deltaTimeMsFromMicroseconds(sf::Int64 microseconds)
{
    // The int cast drops the fraction: 16667 microseconds become 16.667, then 16, and a frame
    // under 1000 microseconds gives a step of 0.
    return static_cast<float>(static_cast<int>(static_cast<float>(microseconds) / 1000.f));
}

float framesPerSecond(sf::Time elapsed)
{
    return 1.f / (static_cast<float>(elapsed.asMicroseconds()) / 1000000.f);
}

FpsTitle formatFpsTitle(float rate)
{
    FpsTitle title;
    // A float's "%f" is at most 39 digits before the point plus 7 after.
    std::snprintf(title.text.data(), title.text.size(), "FPS: %f", static_cast<double>(rate));
    return title;
}

RealtimeInput pollRealtimeInput(const sf::Window& window)
{
    RealtimeInput input;
    input.leftKey     = sf::Keyboard::isKeyPressed(sf::Keyboard::Left);
    input.rightKey    = sf::Keyboard::isKeyPressed(sf::Keyboard::Right);
    input.f4Key       = sf::Keyboard::isKeyPressed(sf::Keyboard::F4);
    input.leftButton  = sf::Mouse::isButtonPressed(sf::Mouse::Left);
    input.rightButton = sf::Mouse::isButtonPressed(sf::Mouse::Right);
    input.mousePixel  = sf::Mouse::getPosition(window);
    input.windowSize  = window.getSize();
    return input;
}

void finishFrame(Frame& frame)
{
    GameState& state  = frame.state;
    // Measured since the previous finishFrame, so the step spans that frame's drawing and this
    // frame's events.
    state.frameTime   = frame.deltaClock.restart();
    state.deltaTimeMs = deltaTimeMsFromMicroseconds(state.frameTime.asMicroseconds());

    // pollInput is called only while devices is null.
    state.input = frame.devices != nullptr ? frame.devices->read(frame.window) : frame.pollInput(frame.window);
    simulateFrame(state, frame.gameResources);
    // Runs after the simulation, which therefore first sees a purchase in the next frame.
    shopStep(state, frame.gameResources, frame.gui, frame.window, frame.guiFont);
    drawFrame(frame.window, state, frame.renderResources, frame.gui);

    // Measured after display, so the rate includes the wait for the screen.
    frame.window.setTitle(formatFpsTitle(framesPerSecond(frame.fpsClock.getElapsedTime())).text.data());
}

FrameResult runFrame(Frame& frame)
{
    TouchSource* const touch = frame.touchSource;
    // A null touch source yields no event, so the pump then ends with the window's queue.
    return runFrame(frame, EventsThen{[&window = frame.window](sf::Event& event) { return window.pollEvent(event); },
                                      [touch](sf::Event& event) { return touch != nullptr && touch->pollEvent(event); }});
}
} // namespace wf
