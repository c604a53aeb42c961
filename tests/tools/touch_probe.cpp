// touch_probe WINDOW: whether some client holds the touch selection on an X
// window (the id as xdotool prints it). Only one client may select XInput
// touch events on a window, so this asks for them itself: "taken" when the
// server refuses with BadAccess, "free" when it accepts (the selection goes
// again when the probe disconnects). Exit status 2 when it cannot ask.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <cstdlib>

namespace
{
int lastError = 0;

int noteError(Display*, XErrorEvent* error)
{
    lastError = error->error_code;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: touch_probe WINDOW\n");
        return 2;
    }
    const ::Window window  = std::strtoul(argv[1], nullptr, 0);
    Display*       display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "touch_probe: cannot open the display\n");
        return 2;
    }
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
    {
        std::fprintf(stderr, "touch_probe: no XInput 2.2\n");
        return 2;
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XSetErrorHandler(&noteError);
    XISelectEvents(display, window, &mask, 1);
    XSync(display, False);
    XCloseDisplay(display);

    if (lastError == BadAccess)
        std::puts("taken");
    else if (lastError == 0)
        std::puts("free");
    else
    {
        std::fprintf(stderr, "touch_probe: X error %d\n", lastError);
        return 2;
    }
    return 0;
}
