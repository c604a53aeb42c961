/*
 * Turns SFML events and frame times into Dear ImGui input and draws the resulting GUI through the
 * OpenGL2 back end. Events change the ImGuiIO at once, and button presses are also latched until
 * the next update(), which starts a frame; render() ends that frame and draws it. The methods
 * other than init() return at once until init() has succeeded. ImGui keeps its current context in
 * a global, so they select the binding's own context before touching ImGui. A new font only marks
 * the font texture stale, and the next update() replaces it.
 */
#include "platform/ImGuiBinding.hpp"

#include "platform/AssetFiles.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <cfloat>
#include <memory>
#include <ostream>

namespace wf
{
namespace
{
::ImGuiContext* asImGui(void* context)
{
    return static_cast<::ImGuiContext*>(context);
}

// ImGui asserts DeltaTime > 0, but two frames can fall into the same
// microsecond on a fast machine (or in a test).
constexpr float minimumDeltaSeconds = 1.f / 1000000.f;

// KeyMap holds indices into io.KeysDown, which applyEventToGuiIo() fills by SFML key code, so both
// must keep using the same numbering.
void mapKeys(ImGuiIO& io)
{
    io.KeyMap[ImGuiKey_Tab]         = sf::Keyboard::Tab;
    io.KeyMap[ImGuiKey_LeftArrow]   = sf::Keyboard::Left;
    io.KeyMap[ImGuiKey_RightArrow]  = sf::Keyboard::Right;
    io.KeyMap[ImGuiKey_UpArrow]     = sf::Keyboard::Up;
    io.KeyMap[ImGuiKey_DownArrow]   = sf::Keyboard::Down;
    io.KeyMap[ImGuiKey_PageUp]      = sf::Keyboard::PageUp;
    io.KeyMap[ImGuiKey_PageDown]    = sf::Keyboard::PageDown;
    io.KeyMap[ImGuiKey_Home]        = sf::Keyboard::Home;
    io.KeyMap[ImGuiKey_End]         = sf::Keyboard::End;
    io.KeyMap[ImGuiKey_Insert]      = sf::Keyboard::Insert;
    io.KeyMap[ImGuiKey_Delete]      = sf::Keyboard::Delete;
    io.KeyMap[ImGuiKey_Backspace]   = sf::Keyboard::Backspace;
    io.KeyMap[ImGuiKey_Space]       = sf::Keyboard::Space;
    io.KeyMap[ImGuiKey_Enter]       = sf::Keyboard::Enter;
    io.KeyMap[ImGuiKey_Escape]      = sf::Keyboard::Escape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = sf::Keyboard::Enter; // SFML 2.5 has no separate keypad Enter
    io.KeyMap[ImGuiKey_A]           = sf::Keyboard::A;
    io.KeyMap[ImGuiKey_C]           = sf::Keyboard::C;
    io.KeyMap[ImGuiKey_V]           = sf::Keyboard::V;
    io.KeyMap[ImGuiKey_X]           = sf::Keyboard::X;
    io.KeyMap[ImGuiKey_Y]           = sf::Keyboard::Y;
    io.KeyMap[ImGuiKey_Z]           = sf::Keyboard::Z;
}

int mouseButtonIndex(sf::Mouse::Button button)
{
    const int index = static_cast<int>(button);
    // SFML and ImGui both number left, right and middle as 0, 1 and 2, so a cast is enough. The
    // result indexes five-element arrays; -1 tells the caller to drop the button.
    return index >= 0 && index < 5 ? index : -1;
}

// The OpenGL2 back end creates and deletes its font texture with plain GL
// calls: make sure some context of ours is current while it does.
std::unique_ptr<sf::Context> ensureGlContext()
{
    // Null means a context is already current. Otherwise the caller must keep the returned object
    // alive during its GL calls: constructing an sf::Context makes it current, and destroying it
    // ends that.
    if (sf::Context::getActiveContext() != nullptr)
        return nullptr;
    return std::make_unique<sf::Context>();
}
} // namespace

GuiBinding::GuiBinding() = default;

GuiBinding::~GuiBinding()
{
    shutdown();
}

bool GuiBinding::init(sf::RenderWindow& window)
{
    if (m_initialised)
        return true;

    IMGUI_CHECKVERSION();
    ::ImGuiContext* previous = ImGui::GetCurrentContext();
    m_context                = ImGui::CreateContext();
    if (m_context == nullptr)
    {
        sf::err() << "Failed to create the GUI context" << std::endl;
        return false;
    }
    // CreateContext() leaves an already current context selected, so the new one must be selected
    // before GetIO() is asked for its settings.
    ImGui::SetCurrentContext(asImGui(m_context));

    ImGuiIO& io            = ImGui::GetIO();
    io.BackendPlatformName = "whiskerfoam-sfml";
    mapKeys(io);
    io.DisplaySize = ImVec2(static_cast<float>(window.getSize().x), static_cast<float>(window.getSize().y));
    io.Fonts->AddFontDefault();

    if (!window.setActive(true) || !ImGui_ImplOpenGL2_Init())
    {
        sf::err() << "Failed to initialise the GUI renderer on the window" << std::endl;
        // Puts things back so that init() can be tried again. The earlier context is restored
        // last, because destroying the current context leaves none selected.
        ImGui::DestroyContext(asImGui(m_context));
        m_context = nullptr;
        ImGui::SetCurrentContext(previous);
        return false;
    }

    m_windowHasFocus   = window.hasFocus();
    m_fontTextureStale = true;
    m_frameStarted     = false;
    m_mouseButtons     = {};
    m_initialised      = true;
    return true;
}

void GuiBinding::shutdown()
{
    // Lets the destructor run after an explicit shutdown() without releasing anything twice.
    if (!m_initialised)
        return;
    ImGui::SetCurrentContext(asImGui(m_context));
    {
        // The window's context may no longer be current here. The scope holds any temporary one
        // until the back end has deleted its texture.
        const auto glContext = ensureGlContext();
        // Reads the ImGui context, so it must come before DestroyContext().
        ImGui_ImplOpenGL2_Shutdown();
    }
    ImGui::DestroyContext(asImGui(m_context));
    m_context      = nullptr;
    m_initialised  = false;
    m_frameStarted = false;
}

void applyEventToGuiIo(ImGuiIO& io, GuiMouseButtons& buttons, const sf::Event& event)
{
    switch (event.type)
    {
        case sf::Event::MouseMoved:
            io.MousePos = ImVec2(static_cast<float>(event.mouseMove.x), static_cast<float>(event.mouseMove.y));
            break;
        case sf::Event::MouseButtonPressed:
        case sf::Event::MouseButtonReleased:
        {
            const bool pressed = event.type == sf::Event::MouseButtonPressed;
            io.MousePos        = ImVec2(static_cast<float>(event.mouseButton.x), static_cast<float>(event.mouseButton.y));
            const int index    = mouseButtonIndex(event.mouseButton.button);
            // The position above is still taken when the button itself is dropped.
            if (index < 0)
                break;
            buttons.held[index] = pressed;
            if (pressed)
                buttons.pressedThisFrame[index] = true;
            // With a press and release between two updates, held goes true then false while
            // pressedThisFrame stays true, so MouseDown stays true until a frame has seen the
            // click.
            io.MouseDown[index] = buttons.held[index] || buttons.pressedThisFrame[index];
            break;
        }
        case sf::Event::TouchBegan:
            if (buttons.mouseFinger.has_value())
                break;
            buttons.mouseFinger         = event.touch.finger;
            io.MousePos                 = ImVec2(static_cast<float>(event.touch.x), static_cast<float>(event.touch.y));
            buttons.held[0]             = true;
            buttons.pressedThisFrame[0] = true;
            io.MouseDown[0]             = true;
            break;
        case sf::Event::TouchMoved:
        case sf::Event::TouchEnded:
            // An empty mouseFinger equals no finger. If finger 0 is the mouse, finger 1 lands and
            // finger 0 lifts, the later moves of finger 1 are still ignored, as only a new
            // TouchBegan picks a mouse finger.
            if (buttons.mouseFinger != event.touch.finger)
                break;
            io.MousePos = ImVec2(static_cast<float>(event.touch.x), static_cast<float>(event.touch.y));
            if (event.type == sf::Event::TouchEnded)
            {
                // The release is where the finger left, so a tap on a button
                // is a click on it.
                buttons.mouseFinger.reset();
                buttons.held[0] = false;
                // Stays down if the tap also began since the last update; the update after the
                // next one then reports the release.
                io.MouseDown[0] = buttons.pressedThisFrame[0];
            }
            break;
        case sf::Event::MouseWheelScrolled:
            // Added rather than assigned, so several wheel events within one frame all count.
            // ImGui zeroes the sums when the frame ends.
            if (event.mouseWheelScroll.wheel == sf::Mouse::VerticalWheel)
                io.MouseWheel += event.mouseWheelScroll.delta;
            else
                io.MouseWheelH += event.mouseWheelScroll.delta;
            break;
        // ImGui takes -FLT_MAX as "no mouse position", so nothing remains hovered.
        case sf::Event::MouseLeft: io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX); break;
        case sf::Event::KeyPressed:
        case sf::Event::KeyReleased:
        {
            const bool pressed = event.type == sf::Event::KeyPressed;
            const int  code    = static_cast<int>(event.key.code);
            // SFML reports an unknown key as -1, which must not index the array.
            if (code >= 0 && code < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)))
                io.KeysDown[code] = pressed;
            io.KeyCtrl  = event.key.control;
            io.KeyShift = event.key.shift;
            io.KeyAlt   = event.key.alt;
            io.KeySuper = event.key.system;
            break;
        }
        case sf::Event::TextEntered:
            // Control characters arrive as key presses; Delete is 127.
            if (event.text.unicode >= 32 && event.text.unicode != 127)
                io.AddInputCharacter(event.text.unicode);
            break;
        case sf::Event::GainedFocus: io.AddFocusEvent(true); break;
        case sf::Event::LostFocus:
            // Nothing stays held once the window has lost keyboard and mouse.
            buttons.held = {};
            // MouseDown is not touched here; the next applyFrameToGuiIo() recomputes it from the
            // cleared held.
            io.AddFocusEvent(false);
            break;
        default: break;
    }
}

void applyFrameToGuiIo(ImGuiIO& io, GuiMouseButtons& buttons, sf::Vector2u displaySize, sf::Time dt)
{
    io.DisplaySize = ImVec2(static_cast<float>(displaySize.x), static_cast<float>(displaySize.y));
    // A dt of 20000 microseconds gives 0.02; a zero or negative dt gives 0.000001.
    io.DeltaTime   = dt > sf::Time::Zero ? dt.asSeconds() : minimumDeltaSeconds;
    if (!(io.DeltaTime > 0.f))
        io.DeltaTime = minimumDeltaSeconds;

    for (std::size_t i = 0; i < buttons.held.size(); ++i)
    {
        // The latch is used up here, so this must run once per GUI frame. After a quick click,
        // this frame reads true and the next reads held alone, which is false.
        io.MouseDown[i]             = buttons.held[i] || buttons.pressedThisFrame[i];
        buttons.pressedThisFrame[i] = false;
    }
}

void GuiBinding::processEvent(const sf::Window& /* window */, const sf::Event& event)
{
    if (!m_initialised)
        return;
    ImGui::SetCurrentContext(asImGui(m_context));
    if (event.type == sf::Event::GainedFocus || event.type == sf::Event::LostFocus)
        m_windowHasFocus = event.type == sf::Event::GainedFocus;
    applyEventToGuiIo(ImGui::GetIO(), m_mouseButtons, event);
}

void GuiBinding::update(sf::RenderWindow& window, sf::Time dt)
{
    if (!m_initialised)
        return;
    ImGui::SetCurrentContext(asImGui(m_context));

    if (m_frameStarted)
    {
        // The previous frame was never rendered: close it so NewFrame is legal.
        ImGui::EndFrame();
        m_frameStarted = false;
    }

    // Goes before NewFrame(), which reads the display size, time step and buttons.
    applyFrameToGuiIo(ImGui::GetIO(), m_mouseButtons, window.getSize(), dt);

    // The font texture calls below are plain GL and act on whichever context is current.
    if (!window.setActive(true))
        sf::err() << "Failed to activate the window for the GUI" << std::endl;
    if (m_fontTextureStale)
    {
        // Fonts were added since the texture was made: the back end rebuilds
        // the atlas and its texture in NewFrame when none exists.
        ImGui_ImplOpenGL2_DestroyFontsTexture();
        m_fontTextureStale = false;
    }
    // The back end goes first because it builds a missing font atlas, which ImGui::NewFrame()
    // needs.
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    m_frameStarted = true;
}

void GuiBinding::render(sf::RenderTarget& target)
{
    // One update() allows one render(): a second call finds no started frame and draws nothing.
    if (!m_initialised || !m_frameStarted)
        return;
    ImGui::SetCurrentContext(asImGui(m_context));
    ImGui::Render();
    // Render() has already ended the frame, so update() must not call EndFrame() for it again.
    m_frameStarted = false;

    target.pushGLStates();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    target.popGLStates();
    // SFML caches what it last bound; the GL state under it has been through
    // the GUI's hands, so let SFML start its next draw from known defaults.
    target.resetGLStates();
}

// The returned font belongs to the context's atlas, so the pointer is valid only until shutdown().
// Null means not initialised, refused by the check or not loaded.
ImFont* GuiBinding::addFontFromFile(const char* path, float sizePixels)
{
    if (!m_initialised)
        return nullptr;
    // The GUI's rasteriser trusts the table directory of the file and reads
    // wherever it points: refuse a file whose tables are not all inside it.
    if (!checkAssetFile(path, AssetKind::TrueType))
        return nullptr;
    ImGui::SetCurrentContext(asImGui(m_context));
    ImFont* font = ImGui::GetIO().Fonts->AddFontFromFileTTF(path, sizePixels);
    if (font == nullptr)
        sf::err() << "Failed to add font \"" << path << "\" to the GUI" << std::endl;
    // No GL call is made here; the texture is replaced in update(), after it has activated the
    // window.
    m_fontTextureStale = true;
    return font;
}
} // namespace wf
