#pragma once

#include "game/Input.hpp"

#include <SFML/Window/Window.hpp>
#include <SFML/Window/WindowHandle.hpp>

#include <memory>
#include <optional>

namespace wf
{
struct DeviceConnection;

// The keys and mouse state the game reads every frame, asked of the X
// server on a connection of our own in two requests: the whole keyboard at
// once, and the pointer (its place in the window and its buttons) at once.
// SFML's isKeyPressed, isButtonPressed and getPosition ask once per key,
// button and place, six requests a frame, and each waits for the server's
// answer: under Xvfb on a KVM guest one such wait cost the asking thread 18
// to 24 us of CPU time (2027-01-04).
class RealtimeDevices
{
public:
    // The devices as seen from `window` (SFML's getSystemHandle()), or
    // nothing when no connection to the X server opens.
    [[nodiscard]] static std::optional<RealtimeDevices> open(sf::WindowHandle window);

    explicit RealtimeDevices(std::unique_ptr<DeviceConnection> connection);
    RealtimeDevices(RealtimeDevices&&) noexcept;
    RealtimeDevices& operator=(RealtimeDevices&&) noexcept;
    ~RealtimeDevices();

    // What pollRealtimeInput reads through SFML: Left, Right and F4 held,
    // the left and right buttons down, the pointer relative to the window
    // (0, 0 when it is on another screen), and the window's size.
    [[nodiscard]] RealtimeInput read(const sf::Window& window);

private:
    std::unique_ptr<DeviceConnection> m_connection;
};
} // namespace wf
