// The touch source against a real X server. Xvfb offers XInput 2.4 and no
// touch device: the selection on the game window can be seen from another
// client, which the server then refuses the same selection (only one client
// may select touch events on a window). Servers without touch are stood in
// for by the calls the source starts with.

#include "platform/TouchInput.hpp"
#include "support/ErrCapture.hpp"
#include "support/KeepDisplayOpen.hpp"

#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Window.hpp>

#include <gtest/gtest.h>

#include "platform/TouchXInput.hpp"

#include <optional>
#include <string>

namespace
{
[[maybe_unused]] auto* const displayKeeper = wf::test::keepDisplayOpen();

// Another client of the same server, as a touch-aware program would be.
class OtherClient
{
public:
    OtherClient() :
    m_display(XOpenDisplay(nullptr))
    {
        int major = 2, minor = 2;
        if (m_display != nullptr)
            XIQueryVersion(m_display, &major, &minor);
    }
    ~OtherClient()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    OtherClient(const OtherClient&)            = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    [[nodiscard]] bool connected() const { return m_display != nullptr; }

    // The X error the server answers a touch selection on `window` with, 0
    // when it takes it.
    int selectTouch(::Window window)
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_TouchBegin);
        XISetMask(bits, XI_TouchUpdate);
        XISetMask(bits, XI_TouchEnd);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        s_error                  = 0;
        const XErrorHandler prev = XSetErrorHandler(&note);
        XISelectEvents(m_display, window, &mask, 1);
        XSync(m_display, False);
        XSetErrorHandler(prev);
        return s_error;
    }

    // Gives the selection back, as closing would.
    void deselect(::Window window)
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask   mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(m_display, window, &mask, 1);
        XSync(m_display, False);
    }

private:
    static int note(Display*, XErrorEvent* error)
    {
        s_error = error->error_code;
        return 0;
    }
    static inline int s_error = 0;
    Display*          m_display;
};

class TouchSourceOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.create(sf::VideoMode(640, 360), "touch");
        ASSERT_TRUE(window.isOpen());
        ASSERT_TRUE(other.connected());
    }
    void TearDown() override { window.close(); }

    ::Window handle() const { return window.getSystemHandle(); }

    sf::Window  window;
    OtherClient other;
};

TEST_F(TouchSourceOnXvfb, SelectsTouchOnTheWindowSilentlyAndGivesItBackWhenDestroyed)
{
    {
        const wf::test::ErrCapture     err;
        std::optional<wf::TouchSource> touch = wf::TouchSource::create(handle());
        ASSERT_TRUE(touch.has_value());
        EXPECT_EQ(err.text(), "") << "no touch device is no reason to say anything";
        EXPECT_EQ(other.selectTouch(handle()), BadAccess) << "the game window holds no touch selection";

        // No touch device, nothing arrives, and asking does not wait.
        sf::Event event{};
        EXPECT_FALSE(touch->pollEvent(event));

        // SFML's own events keep coming: its connection is not the touch one.
        window.requestFocus();
        window.setSize({600, 340});
        bool resized = false;
        for (int i = 0; i < 200 && !resized; ++i)
        {
            while (window.pollEvent(event))
                resized |= event.type == sf::Event::Resized;
            sf::sleep(sf::milliseconds(5));
        }
        EXPECT_TRUE(resized);
        EXPECT_FALSE(touch->pollEvent(event));
    }
    EXPECT_EQ(other.selectTouch(handle()), 0) << "the destroyed source kept the selection";
}

TEST_F(TouchSourceOnXvfb, ARefusedSelectionLeavesTouchOffWithOneLine)
{
    ASSERT_EQ(other.selectTouch(handle()), 0);
    {
        const wf::test::ErrCapture err;
        EXPECT_FALSE(wf::TouchSource::create(handle()).has_value());
        EXPECT_EQ(err.text(), "Touch input is off: the X server refused touch events on the window (BadAccess (attempt "
                              "to access private resource denied))\n");
    }
    other.deselect(handle());
    EXPECT_TRUE(wf::TouchSource::create(handle()).has_value()) << "once the other client lets go";
}

Bool noExtension(Display*, const char*, int*, int*, int*)
{
    return False;
}

Status offersVersion2_1(Display*, int* major, int* minor)
{
    *major = 2;
    *minor = 1;
    return Success;
}

Status noXInput2(Display*, int*, int*)
{
    return BadRequest;
}

Display* noServer(const char*)
{
    return nullptr;
}

TEST_F(TouchSourceOnXvfb, WithoutXInput22TouchIsOffWithOneLine)
{
    struct Case
    {
        const char*     server;
        wf::XInputCalls calls;
        const char*     line;
    };
    const Case cases[] = {
        {"no XInput extension", {.queryExtension = &noExtension}, "Touch input is off: the X server has no XInput extension\n"},
        {"XInput 2.1", {.queryVersion = &offersVersion2_1}, "Touch input is off: the X server has no XInput 2.2\n"},
        {"XInput 1 only", {.queryVersion = &noXInput2}, "Touch input is off: the X server has no XInput 2.2\n"},
        {"no connection", {.openDisplay = &noServer}, "Touch input is off: cannot open a connection to the X server\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.server);
        const wf::test::ErrCapture err;
        EXPECT_FALSE(wf::createTouchSource(handle(), c.calls).has_value());
        EXPECT_EQ(err.text(), c.line);
        EXPECT_EQ(other.selectTouch(handle()), 0) << "touch was selected anyway";
        other.deselect(handle());
    }
}
} // namespace
