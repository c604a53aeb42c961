#include "platform/TouchInput.hpp"

#include <SFML/System/Err.hpp>

#include "platform/TouchXInput.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace wf
{
struct TouchConnection
{
    Display*     display{nullptr};
    int          opcode{0};
    ::Window     window{0};
    TouchFingers fingers;

    TouchConnection(Display* openedDisplay, ::Window gameWindow) :
    display(openedDisplay),
    window(gameWindow)
    {
        // More fingers than a hand has only ever cost one allocation.
        fingers.down.reserve(16);
    }
    ~TouchConnection()
    {
        // Closing the connection also drops its selection on the window.
        XCloseDisplay(display);
    }
    TouchConnection(const TouchConnection&)            = delete;
    TouchConnection& operator=(const TouchConnection&) = delete;
};

namespace
{
int floorToPixel(double coordinate)
{
    return static_cast<int>(std::floor(coordinate));
}

sf::Event touchEvent(sf::Event::EventType type, const XIDeviceEvent& event)
{
    sf::Event touch{};
    touch.type         = type;
    touch.touch.finger = static_cast<unsigned int>(event.detail);
    touch.touch.x      = floorToPixel(event.event_x);
    touch.touch.y      = floorToPixel(event.event_y);
    return touch;
}

// X errors arrive asynchronously through one process-wide handler, which
// SFML's own connection shares: while the touch source starts, the errors of
// its connection are noted here and any other goes on to the handler that was
// there before.
struct ErrorWatch
{
    static inline Display*      watched  = nullptr;
    static inline int           code     = 0;
    static inline XErrorHandler previous = nullptr;

    explicit ErrorWatch(Display* display)
    {
        watched  = display;
        code     = 0;
        previous = XSetErrorHandler(&record);
    }
    ~ErrorWatch()
    {
        XSetErrorHandler(previous);
        watched = nullptr;
    }
    ErrorWatch(const ErrorWatch&)            = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;

    static int record(Display* display, XErrorEvent* error)
    {
        if (display != watched)
            return previous != nullptr ? previous(display, error) : 0;
        if (code == 0)
            code = error->error_code;
        return 0;
    }
};

void reportTouchOff(const char* reason)
{
    sf::err() << "Touch input is off: " << reason << std::endl;
}

// Touch events on the window for every master device, that is for every
// touchscreen there is or will be. The server takes the three only together.
int selectTouchEvents(Display* display, ::Window window)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};

    const ErrorWatch errors(display);
    XISelectEvents(display, window, &mask, 1);
    XSync(display, False);
    return ErrorWatch::code;
}
} // namespace

std::optional<sf::Event> translateTouchEvent(const XIDeviceEvent& event, ::Window window, TouchFingers& fingers)
{
    if (event.event != window)
        return std::nullopt;
    const auto touchId = static_cast<std::uint32_t>(event.detail);
    const auto known   = std::find(fingers.down.begin(), fingers.down.end(), touchId);
    switch (event.evtype)
    {
        case XI_TouchBegin:
            if (known == fingers.down.end())
                fingers.down.push_back(touchId);
            return touchEvent(sf::Event::TouchBegan, event);
        case XI_TouchUpdate:
            // The game takes a move of a finger it has not seen as its start.
            if (known == fingers.down.end())
                fingers.down.push_back(touchId);
            return touchEvent(sf::Event::TouchMoved, event);
        case XI_TouchEnd:
            if (known == fingers.down.end())
                return std::nullopt;
            fingers.down.erase(known);
            return touchEvent(sf::Event::TouchEnded, event);
        default: return std::nullopt;
    }
}

std::optional<TouchSource> createTouchSource(::Window window, const XInputCalls& calls)
{
    Display* display = calls.openDisplay(nullptr);
    if (display == nullptr)
    {
        reportTouchOff("cannot open a connection to the X server");
        return std::nullopt;
    }
    // Closed again on every way out but success.
    auto connection = std::make_unique<TouchConnection>(display, window);

    int firstEvent = 0, firstError = 0;
    if (!calls.queryExtension(display, "XInputExtension", &connection->opcode, &firstEvent, &firstError))
    {
        reportTouchOff("the X server has no XInput extension");
        return std::nullopt;
    }

    // The server sends touch events only to a connection that has said it
    // speaks XInput 2.2; saying so here leaves SFML's connection as it was.
    int    major = 2, minor = 2;
    Status versionStatus = Success;
    {
        const ErrorWatch errors(display);
        versionStatus = calls.queryVersion(display, &major, &minor);
        XSync(display, False);
        if (ErrorWatch::code != 0)
            versionStatus = BadRequest;
    }
    if (versionStatus != Success || major < 2 || (major == 2 && minor < 2))
    {
        reportTouchOff("the X server has no XInput 2.2");
        return std::nullopt;
    }

    if (const int error = selectTouchEvents(display, window); error != 0)
    {
        char text[128] = {};
        XGetErrorText(display, error, text, sizeof text);
        sf::err() << "Touch input is off: the X server refused touch events on the window (" << text << ")" << std::endl;
        return std::nullopt;
    }
    return TouchSource(std::move(connection));
}

std::optional<TouchSource> TouchSource::create(sf::WindowHandle window)
{
    return createTouchSource(window, XInputCalls{});
}

TouchSource::TouchSource(std::unique_ptr<TouchConnection> connection) :
m_connection(std::move(connection))
{
}
TouchSource::TouchSource(TouchSource&&) noexcept            = default;
TouchSource& TouchSource::operator=(TouchSource&&) noexcept = default;
TouchSource::~TouchSource()                                 = default;

bool TouchSource::pollEvent(sf::Event& event)
{
    TouchConnection& connection = *m_connection;
    while (XPending(connection.display) > 0)
    {
        XEvent next;
        XNextEvent(connection.display, &next);
        XGenericEventCookie& cookie = next.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != connection.opcode || !XGetEventData(connection.display, &cookie))
            continue;
        std::optional<sf::Event> touch;
        if (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate || cookie.evtype == XI_TouchEnd)
            touch = translateTouchEvent(*static_cast<const XIDeviceEvent*>(cookie.data), connection.window, connection.fingers);
        XFreeEventData(connection.display, &cookie);
        if (touch.has_value())
        {
            event = *touch;
            return true;
        }
    }
    return false;
}
} // namespace wf
