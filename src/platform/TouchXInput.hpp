#pragma once

// The X side of the touch source: the XInput calls it starts with and the
// translation of XI device events into the game's touch events. Includes
// Xlib, whose macros (None, Bool, Status, True, ...) follow whoever
// includes this, so include it last.

#include "platform/TouchInput.hpp"

#include <SFML/Window/Event.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wf
{
// The touch sequences that have begun (or moved) on the window and not yet
// ended: an end is passed on only for one of them.
struct TouchFingers
{
    std::vector<std::uint32_t> down;
};

// One XI event received on `window` as the game's touch event: XI_TouchBegin,
// XI_TouchUpdate and XI_TouchEnd become TouchBegan, TouchMoved and
// TouchEnded, the touch id the finger, the event position floored to whole
// window pixels. A touch that also emulates the pointer is a touch like any
// other. Nothing comes of other XI events (pointer events, emulated or
// not), of events for another window, or of the end of a touch never seen
// (one that began before the selection).
[[nodiscard]] std::optional<sf::Event> translateTouchEvent(const XIDeviceEvent& event, ::Window window, TouchFingers& fingers);

// The calls with which the touch source finds out whether the server can do
// touch; tests put a server without the extension in their place.
struct XInputCalls
{
    Display* (*openDisplay)(const char*)                            = &XOpenDisplay;
    Bool (*queryExtension)(Display*, const char*, int*, int*, int*) = &XQueryExtension;
    Status (*queryVersion)(Display*, int*, int*)                    = &XIQueryVersion;
};

[[nodiscard]] std::optional<TouchSource> createTouchSource(::Window window, const XInputCalls& calls);
} // namespace wf
