#pragma once

#include <SFML/Window/Event.hpp>
#include <SFML/Window/WindowHandle.hpp>

#include <memory>
#include <optional>

namespace wf
{
struct TouchConnection;

// Touch on X11, which SFML 2.5 does not report: a connection of our own to
// the X server that selects XInput 2.2 touch events on the game window and
// hands them out as SFML's TouchBegan, TouchMoved and TouchEnded (finger =
// the touch's id, position in window pixels).
//
// Pointer emulation. A touchscreen's first finger also drives the pointer:
// for it the server makes a pointer motion and a button 1 press, motions
// while it moves and a button 1 release when it lifts. The server delivers
// a touch to the deepest window that has a listener for it, and at a window
// where some client has selected touch events, that client gets the touch
// and the pointer events emulated from it go to nobody. Only one client may
// select touch events on a window (another gets BadAccess, seen under
// Xvfb). So once this layer's selection is on the game window, SFML's own
// connection sees no button press for a finger: a tap reaches the game once,
// as a touch, and never flips the cat-drag latch; the GUI binding makes the
// first finger its mouse. The master pointer itself may still follow that
// finger with button 1 down in the polled state; the game reads it only for
// the mouse's cat hold, which lands on the same cat as the finger's. With
// no selection (no XInput 2.2, or a refusal) everything stays as before:
// the server emulates the pointer for SFML and a tap is a left click.
class TouchSource
{
public:
    // Touch on `window` (SFML's getSystemHandle()), or nothing when the
    // server lacks XInput 2.2 or refuses the selection, with one line on
    // sf::err() saying touch is off. Not having a touch device is fine:
    // the selection holds for any that is plugged in later.
    [[nodiscard]] static std::optional<TouchSource> create(sf::WindowHandle window);

    explicit TouchSource(std::unique_ptr<TouchConnection> connection);
    TouchSource(TouchSource&&) noexcept;
    TouchSource& operator=(TouchSource&&) noexcept;
    ~TouchSource();

    // The next touch event that has arrived, in arrival order, without
    // waiting; false when there is none.
    [[nodiscard]] bool pollEvent(sf::Event& event);

private:
    std::unique_ptr<TouchConnection> m_connection;
};
} // namespace wf
