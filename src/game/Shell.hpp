#pragma once

#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "game/Shop.hpp"
#include "game/Simulation.hpp"
#include "platform/ImGuiBinding.hpp"
#include "platform/RealtimeDevices.hpp"
#include "platform/TouchInput.hpp"
#include "platform/Window.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Time.hpp>
#include <SFML/Window/Event.hpp>

#include <array>

struct ImFont;

namespace wf
{
// The frame's time step: whole milliseconds (fraction dropped) as a float.
[[nodiscard]] float deltaTimeMsFromMicroseconds(sf::Int64 microseconds);

// Frames per second of a frame that lasted `elapsed`, in single precision.
[[nodiscard]] float framesPerSecond(sf::Time elapsed);

// "FPS: " and the rate as printf's "%f", in a fixed buffer so that setting
// the title every frame costs the game no allocation of its own.
struct FpsTitle
{
    std::array<char, 64> text{};
};
[[nodiscard]] FpsTitle formatFpsTitle(float framesPerSecond);

// The keyboard keys and mouse state the game reads in real time.
[[nodiscard]] RealtimeInput pollRealtimeInput(const sf::Window& window);

// What one frame touches; all of it is owned by the program entry.
struct Frame
{
    sf::RenderWindow&    window;
    GuiBinding&          gui;
    GameState&           state;
    const GameResources& gameResources;
    RenderResources&     renderResources;
    ImFont*              guiFont;
    sf::Clock&           fpsClock;
    sf::Clock&           deltaClock;
    // Tests script the real-time input; the game polls the devices, in two
    // requests to the X server when it has its own connection for them.
    RealtimeInput (*pollInput)(const sf::Window&) = &pollRealtimeInput;
    RealtimeDevices* devices                      = nullptr;
    // Touch events from XInput, when the X server gives them.
    TouchSource* touchSource = nullptr;
};

enum class FrameResult
{
    Continue,
    Quit
};

// The event pump of a frame. nextEvent(sf::Event&) -> bool yields the
// queued events; a close or Escape stops the pump at once, leaving the rest
// of the queue untouched.
template <typename NextEvent>
[[nodiscard]] FrameResult pumpEvents(Frame& frame, NextEvent&& nextEvent)
{
    sf::Event event{};
    while (nextEvent(event))
    {
        frame.gui.processEvent(frame.window, event);
        if (isClosedOrEscapeKeyPressed(event))
            return FrameResult::Quit;
        handleInputEvent(frame.state, event);
    }
    return FrameResult::Continue;
}

// The events of one frame: every one the window has queued, then every one
// of the second source (the touch source, whose events SFML never sees),
// each in arrival order. Both are nextEvent(sf::Event&) -> bool.
template <typename First, typename Second>
struct EventsThen
{
    First  first;
    Second second;
    bool   firstDrained{false};

    bool operator()(sf::Event& event)
    {
        if (!firstDrained)
        {
            if (first(event))
                return true;
            firstDrained = true;
        }
        return second(event);
    }
};
template <typename First, typename Second>
EventsThen(First, Second) -> EventsThen<First, Second>;

// Everything of a frame after the event pump: time step, world, GUI, drawing
// and the frame-rate title.
void finishFrame(Frame& frame);

// One whole frame. Quit means nothing after the pump ran: leave the loop.
template <typename NextEvent>
[[nodiscard]] FrameResult runFrame(Frame& frame, NextEvent&& nextEvent)
{
    frame.fpsClock.restart();
    frame.state.clickPending = false;
    if (pumpEvents(frame, nextEvent) == FrameResult::Quit)
        return FrameResult::Quit;
    finishFrame(frame);
    return FrameResult::Continue;
}

// A frame fed by the window's own event queue.
[[nodiscard]] FrameResult runFrame(Frame& frame);
} // namespace wf
