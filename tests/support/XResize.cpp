/*
 * Resizes a window over a short-lived X connection to the default display.
 */
#include "support/XResize.hpp"

#include <X11/Xlib.h>

namespace wf::test
{
bool resizeBehindSfml(sf::WindowHandle window, sf::Vector2u size)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XResizeWindow(display, window, size.x, size.y);
    // Waits until the server has handled the resize, so it is done on return.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
} // namespace wf::test
