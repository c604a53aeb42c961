/*
 * Reads the held keys, the pointer and the mouse buttons straight from the X server, over a
 * connection separate from SFML's. Opening it looks up the key codes once and keeps them beside
 * the display. Each read then takes one keyboard snapshot and one pointer query and turns them
 * into a RealtimeInput.
 */
#include "platform/RealtimeDevices.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace wf
{
struct DeviceConnection
{
    Display* display{nullptr};
    ::Window window{0};
    KeyCode  left{0}, right{0}, f4{0};

    DeviceConnection(Display* openedDisplay, ::Window gameWindow) :
    display(openedDisplay),
    window(gameWindow),
    left(XKeysymToKeycode(openedDisplay, XK_Left)),
    right(XKeysymToKeycode(openedDisplay, XK_Right)),
    f4(XKeysymToKeycode(openedDisplay, XK_F4))
    {
    }
    // Only the connection is owned and closed here; the window belongs to the caller.
    ~DeviceConnection() { XCloseDisplay(display); }
    DeviceConnection(const DeviceConnection&)            = delete;
    DeviceConnection& operator=(const DeviceConnection&) = delete;
};

namespace
{
// A key the keyboard has no code for (0) is never held.
bool isHeld(const char (&keymap)[32], KeyCode code)
{
    // The keymap holds one bit per key code: code 113 is bit 1 of byte 14. A KeyCode is at most
    // 255, so the byte index stays within 31.
    return code != 0 && (static_cast<unsigned char>(keymap[code / 8]) & (1u << (code % 8))) != 0;
}
} // namespace

std::optional<RealtimeDevices> RealtimeDevices::open(sf::WindowHandle window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    return RealtimeDevices(std::make_unique<DeviceConnection>(display, window));
}

RealtimeDevices::RealtimeDevices(std::unique_ptr<DeviceConnection> connection) :
m_connection(std::move(connection))
{
}
// A moved-from object has no connection left, so read must not be called on it.
RealtimeDevices::RealtimeDevices(RealtimeDevices&&) noexcept            = default;
RealtimeDevices& RealtimeDevices::operator=(RealtimeDevices&&) noexcept = default;
// Defaulted here because unique_ptr needs the complete DeviceConnection to delete it.
RealtimeDevices::~RealtimeDevices()                                     = default;

RealtimeInput RealtimeDevices::read(const sf::Window& window)
{
    DeviceConnection& c = *m_connection;
    char              keymap[32]{};
    XQueryKeymap(c.display, keymap);

    ::Window     root = 0, child = 0;
    int          rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // On another screen the place in the window is 0, 0; the buttons hold.
    if (!XQueryPointer(c.display, c.window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
        windowX = windowY = 0;

    RealtimeInput input;
    input.leftKey     = isHeld(keymap, c.left);
    input.rightKey    = isHeld(keymap, c.right);
    input.f4Key       = isHeld(keymap, c.f4);
    input.leftButton  = (mask & Button1Mask) != 0;
    // X numbers the middle button 2, so the right one is 3.
    input.rightButton = (mask & Button3Mask) != 0;
    input.mousePixel  = {windowX, windowY};
    input.windowSize  = window.getSize();
    return input;
}
} // namespace wf
