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
// Pointer emulation. A touchscreen also drives the pointer with one of its
// fingers (its touch events carry XITouchEmulatingPointer): a motion and a
// button 1 press when it goes down, motions while it moves, a button 1
// release when it lifts (those carry XIPointerEmulated). XInput 2.2 hands a
// touch to the deepest window where some client listens for it, and there
// touch events come before pointer events: if a client has selected touch
// events on the window, it gets the touch, and the pointer events emulated
// from it are delivered to no client at that window. Only one client may
// select touch events on a window; a second one gets BadAccess (seen under
// Xvfb, which has no touch device, so the delivery itself cannot be seen
// here). So once this selection is on the game window, SFML's connection
// gets no button press or motion from a finger: a tap reaches the game once,
// as a touch, and never flips the cat-drag latch, and the GUI binding takes
// the first finger as its mouse. The server may still move the pointer onto
// that finger and show button 1 down to a poll; the game polls the button
// only for the mouse's cat hold, which then lies on the cat the finger holds
// and ends when it lifts. Without the selection (no XInput 2.2, or refused)
// nothing changes: the emulated pointer reaches SFML and a tap is a click.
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
