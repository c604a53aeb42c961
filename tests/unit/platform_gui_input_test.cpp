/*
 * Checks how SFML events and frame timing become the ImGuiIO fields that the GUI reads, with a
 * fresh context for each test. Events go in through feed(), which updates the io and the button
 * state kept beside it; nextFrame() then settles the buttons for the frame about to run. Keeping
 * that state between the two is what lets a press and release within one frame still register as a
 * click. The last test runs real GUI frames on top of this.
 */
#include "platform/ImGuiBinding.hpp"

#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <vector>

namespace
{
// A GUI context of its own (no renderer needed to translate input).
class GuiInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        // A null name turns off the GUI's settings file, so the tests neither load a saved layout
        // nor write one.
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    ImGuiIO& io() { return ImGui::GetIO(); }
    void     feed(const sf::Event& event) { wf::applyEventToGuiIo(io(), buttons, event); }
    // Call it after the frame's events have been fed. ImGui::NewFrame() is a separate step, which
    // only the last test runs.
    void     nextFrame(sf::Time dt = sf::milliseconds(7)) { wf::applyFrameToGuiIo(io(), buttons, {800, 600}, dt); }

    ::ImGuiContext*     context{nullptr};
    wf::GuiMouseButtons buttons{};
};

sf::Event mouseButton(sf::Event::EventType type, sf::Mouse::Button button, int x, int y)
{
    sf::Event event{};
    event.type               = type;
    event.mouseButton.button = button;
    event.mouseButton.x      = x;
    event.mouseButton.y      = y;
    return event;
}

sf::Event key(sf::Event::EventType type, sf::Keyboard::Key code, bool control = false, bool shift = false)
{
    sf::Event event{};
    event.type        = type;
    event.key.code    = code;
    event.key.control = control;
    event.key.shift   = shift;
    return event;
}

TEST_F(GuiInput, MouseMovesAndLeaves)
{
    sf::Event moved{};
    moved.type        = sf::Event::MouseMoved;
    moved.mouseMove.x = 120;
    moved.mouseMove.y = 45;
    feed(moved);
    EXPECT_EQ(io().MousePos.x, 120.f);
    EXPECT_EQ(io().MousePos.y, 45.f);

    sf::Event left{};
    left.type = sf::Event::MouseLeft;
    feed(left);
    // -FLT_MAX on both axes is ImGui's value for no mouse; keeping the last position would leave
    // whatever lies under it hovered.
    EXPECT_EQ(io().MousePos.x, -FLT_MAX);
    EXPECT_EQ(io().MousePos.y, -FLT_MAX);
}

TEST_F(GuiInput, ButtonsMapToTheirIndicesAndCarryThePointer)
{
    struct Case
    {
        sf::Mouse::Button button;
        int               index;
    };
    const Case cases[] = {
        {sf::Mouse::Left, 0}, {sf::Mouse::Right, 1}, {sf::Mouse::Middle, 2}, {sf::Mouse::XButton1, 3}, {sf::Mouse::XButton2, 4}};
    for (const Case& c : cases)
    {
        // No move event is sent first: the position must come from the press itself, for example x
        // = 12 for the middle button, index 2.
        feed(mouseButton(sf::Event::MouseButtonPressed, c.button, 10 + c.index, 20));
        EXPECT_TRUE(io().MouseDown[c.index]) << c.index;
        EXPECT_EQ(io().MousePos.x, static_cast<float>(10 + c.index));
        nextFrame();
        feed(mouseButton(sf::Event::MouseButtonReleased, c.button, 10 + c.index, 20));
        nextFrame();
        EXPECT_FALSE(io().MouseDown[c.index]) << c.index;
        for (int other = 0; other < 5; ++other)
            EXPECT_FALSE(io().MouseDown[other]) << c.index << " left " << other << " down";
    }
}

TEST_F(GuiInput, PressAndReleaseInOneFrameStillClicksForOneFrame)
{
    feed(mouseButton(sf::Event::MouseButtonPressed, sf::Mouse::Left, 5, 5));
    feed(mouseButton(sf::Event::MouseButtonReleased, sf::Mouse::Left, 5, 5));
    // The GUI samples the button once per frame, so a release that cleared it at once would hide
    // the press. It is held through this frame and let go in the next.
    nextFrame();
    EXPECT_TRUE(io().MouseDown[0]) << "the click would be lost";
    nextFrame();
    EXPECT_FALSE(io().MouseDown[0]) << "the button would stay stuck";
}

sf::Event touch(sf::Event::EventType type, unsigned int finger, int x, int y)
{
    sf::Event event{};
    event.type         = type;
    event.touch.finger = finger;
    event.touch.x      = x;
    event.touch.y      = y;
    return event;
}

// Frame after frame: the touch events of the frame, then where the GUI's
// mouse is and whether its left button is down as that frame sees them.
TEST_F(GuiInput, TheFirstFingerIsTheMouseUntilItLifts)
{
    constexpr auto began = sf::Event::TouchBegan, moved = sf::Event::TouchMoved, ended = sf::Event::TouchEnded;
    struct Step
    {
        const char*            what;
        std::vector<sf::Event> events;
        ImVec2                 mouse;
        bool                   leftDown;
    };
    // The steps share one state, so their order matters. Finger 3 owns the mouse until it ends,
    // then finger 5 takes it. Finger 6 goes down while 5 holds it and does not inherit it when 5
    // lifts. Finger 7 taps within one frame, reads as down at (60, 70), and is up in the empty
    // step that follows.
    const Step steps[] = {
        {"first finger down", {touch(began, 3, 100, 50)}, {100.f, 50.f}, true},
        {"a second finger is not the mouse", {touch(began, 4, 700, 300), touch(moved, 4, 710, 300)}, {100.f, 50.f}, true},
        {"the first finger moves it", {touch(moved, 3, 120, 60)}, {120.f, 60.f}, true},
        {"the second lifts", {touch(ended, 4, 710, 300)}, {120.f, 60.f}, true},
        {"the first lifts where it is", {touch(ended, 3, 125, 61)}, {125.f, 61.f}, false},
        {"the next finger down is the mouse", {touch(began, 5, 400, 410)}, {400.f, 410.f}, true},
        {"a finger down while it is held is not", {touch(began, 6, 20, 20), touch(ended, 5, 401, 411)}, {401.f, 411.f}, false},
        {"nor once the mouse finger has lifted", {touch(moved, 6, 30, 30)}, {401.f, 411.f}, false},
        {"", {touch(ended, 6, 30, 30)}, {401.f, 411.f}, false},
        {"a tap within one frame holds for that frame", {touch(began, 7, 60, 70), touch(ended, 7, 60, 70)}, {60.f, 70.f}, true},
        {"and is released in the next", {}, {60.f, 70.f}, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        for (const sf::Event& event : step.events)
            feed(event);
        nextFrame();
        EXPECT_EQ(io().MousePos.x, step.mouse.x);
        EXPECT_EQ(io().MousePos.y, step.mouse.y);
        EXPECT_EQ(io().MouseDown[0], step.leftDown);
        for (int other = 1; other < 5; ++other)
            EXPECT_FALSE(io().MouseDown[other]) << "button " << other;
    }
}

TEST_F(GuiInput, HeldButtonStaysDownAcrossFramesUntilFocusIsLost)
{
    feed(mouseButton(sf::Event::MouseButtonPressed, sf::Mouse::Right, 5, 5));
    nextFrame();
    nextFrame();
    EXPECT_TRUE(io().MouseDown[1]);

    // Once focus is gone the release may go to another window, so losing focus has to clear held
    // buttons by itself.
    sf::Event lost{};
    lost.type = sf::Event::LostFocus;
    feed(lost);
    nextFrame();
    EXPECT_FALSE(io().MouseDown[1]);
}

TEST_F(GuiInput, WheelAccumulatesPerAxisUntilTheGuiConsumesIt)
{
    sf::Event wheel{};
    wheel.type                   = sf::Event::MouseWheelScrolled;
    wheel.mouseWheelScroll.wheel = sf::Mouse::VerticalWheel;
    wheel.mouseWheelScroll.delta = 1.5f;
    feed(wheel);
    feed(wheel);
    wheel.mouseWheelScroll.wheel = sf::Mouse::HorizontalWheel;
    wheel.mouseWheelScroll.delta = -1.f;
    feed(wheel);
    // Two vertical steps of 1.5 add up to 3, and the horizontal -1 is kept apart. ImGui clears
    // both fields when it ends a frame, and no frame is run here.
    EXPECT_FLOAT_EQ(io().MouseWheel, 3.f);
    EXPECT_FLOAT_EQ(io().MouseWheelH, -1.f);
}

TEST_F(GuiInput, KeysAndModifiers)
{
    const sf::Keyboard::Key keys[] = {sf::Keyboard::Tab,    sf::Keyboard::Left,  sf::Keyboard::Right, sf::Keyboard::Up,
                                      sf::Keyboard::Down,   sf::Keyboard::Enter, sf::Keyboard::Space, sf::Keyboard::Backspace,
                                      sf::Keyboard::Delete, sf::Keyboard::Home,  sf::Keyboard::End,   sf::Keyboard::A};
    for (const sf::Keyboard::Key k : keys)
    {
        // The SFML key code is itself the index into KeysDown. Modifiers follow the flags of the
        // latest key event, so the release below, sent with Shift instead of Control, must swap
        // them.
        feed(key(sf::Event::KeyPressed, k, true, false));
        EXPECT_TRUE(io().KeysDown[k]) << k;
        EXPECT_TRUE(io().KeyCtrl);
        EXPECT_FALSE(io().KeyShift);
        feed(key(sf::Event::KeyReleased, k, false, true));
        EXPECT_FALSE(io().KeysDown[k]) << k;
        EXPECT_FALSE(io().KeyCtrl);
        EXPECT_TRUE(io().KeyShift);
    }
    // An unknown key (-1) must not write outside the key array.
    feed(key(sf::Event::KeyPressed, sf::Keyboard::Unknown));
}

TEST_F(GuiInput, TextEntersPrintableCharactersOnly)
{
    // Backspace (8), Tab and Delete (127) can arrive as text too, but the queue must end up with
    // just 'a' and the accented letter, in that order.
    for (const sf::Uint32 c : {sf::Uint32{'a'}, sf::Uint32{8}, sf::Uint32{127}, sf::Uint32{0x00E9}, sf::Uint32{'\t'}})
    {
        sf::Event text{};
        text.type         = sf::Event::TextEntered;
        text.text.unicode = c;
        feed(text);
    }
    ASSERT_EQ(io().InputQueueCharacters.Size, 2);
    EXPECT_EQ(io().InputQueueCharacters[0], 'a');
    EXPECT_EQ(io().InputQueueCharacters[1], 0x00E9);
}

TEST_F(GuiInput, FrameSetsDisplaySizeAndAPositiveTimeStep)
{
    wf::applyFrameToGuiIo(io(), buttons, {1366, 768}, sf::microseconds(6944));
    EXPECT_EQ(io().DisplaySize.x, 1366.f);
    EXPECT_EQ(io().DisplaySize.y, 768.f);
    EXPECT_FLOAT_EQ(io().DeltaTime, 0.006944f);

    // Two frames within one microsecond, or a clock that went backwards.
    for (const sf::Time dt : {sf::Time::Zero, sf::microseconds(-5)})
    {
        // After its first frame ImGui asserts that the time step is positive, so zero and negative
        // times must be replaced by a small positive one, here below one millisecond.
        wf::applyFrameToGuiIo(io(), buttons, {1366, 768}, dt);
        EXPECT_GT(io().DeltaTime, 0.f);
        EXPECT_LT(io().DeltaTime, 0.001f);
    }
}

TEST_F(GuiInput, ClickDrivesAButtonThroughRealFrames)
{
    // End to end through the GUI itself: a press and release that arrive in
    // the same frame over a button must press it.
    unsigned char* pixels = nullptr;
    int            width = 0, height = 0;
    // No renderer uploads the font, yet ImGui::NewFrame() needs a built atlas; asking for its
    // pixels builds it.
    io().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    // Runs one whole GUI frame in the order ImGui needs: io first, then NewFrame(), the widgets
    // and Render(). Returns the button's centre, whose rectangle is read while the button is still
    // the last item.
    auto frame = [&](bool& pressed)
    {
        nextFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0.f, 0.f});
        ImGui::Begin("Test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
        pressed          = ImGui::Button("Press me");
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
        return sf::Vector2i(static_cast<int>((min.x + max.x) / 2.f), static_cast<int>((min.y + max.y) / 2.f));
    };

    bool               pressed = false;
    // A first frame without input measures where the button is; the pointer is then moved there
    // and given a frame to hover before the click.
    const sf::Vector2i centre  = frame(pressed);
    sf::Event          moved{};
    moved.type        = sf::Event::MouseMoved;
    moved.mouseMove.x = centre.x;
    moved.mouseMove.y = centre.y;
    feed(moved);
    frame(pressed);
    feed(mouseButton(sf::Event::MouseButtonPressed, sf::Mouse::Left, centre.x, centre.y));
    feed(mouseButton(sf::Event::MouseButtonReleased, sf::Mouse::Left, centre.x, centre.y));
    bool pressedAny = false;
    // By default ImGui's button fires on release, which the GUI sees a frame after the press, so
    // the result is collected over several frames rather than read from one.
    for (int i = 0; i < 3; ++i)
    {
        frame(pressed);
        pressedAny |= pressed;
    }
    EXPECT_TRUE(pressedAny);
}
} // namespace
