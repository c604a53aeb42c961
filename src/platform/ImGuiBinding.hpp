#pragma once

#include <SFML/System/Time.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Event.hpp>

#include <array>
#include <optional>

struct ImFont;
struct ImGuiIO;

namespace sf
{
class RenderWindow;
class RenderTarget;
class Window;
} // namespace sf

namespace wf
{
// The GUI reads mouse buttons once per frame: a press and release that both
// arrive within one frame must still show as one frame held, or the click
// is lost.
//
// A touch player's first finger is the GUI's mouse: the finger that goes
// down while no other one is the mouse moves it and holds its left button
// until that finger lifts. Other fingers pan or pop and the GUI never sees
// them.
struct GuiMouseButtons
{
    std::array<bool, 5> held{};
    std::array<bool, 5> pressedThisFrame{};

    std::optional<unsigned int> mouseFinger;
};

// How one SFML event changes the GUI's input state (mouse position,
// buttons, wheel, keys and modifiers, text, focus, the mouse finger).
void applyEventToGuiIo(ImGuiIO& io, GuiMouseButtons& buttons, const sf::Event& event);

// The per-frame part of the GUI's input: display size, time step (never 0,
// which the GUI refuses) and the buttons as seen by this frame.
void applyFrameToGuiIo(ImGuiIO& io, GuiMouseButtons& buttons, sf::Vector2u displaySize, sf::Time dt);

// The GUI binding: feeds SFML events to Dear ImGui, advances it by the frame
// time and renders its draw lists with ImGui's OpenGL2 back end, with SFML's
// GL state saved around it. One per window.
class GuiBinding
{
public:
    GuiBinding();
    ~GuiBinding();
    GuiBinding(const GuiBinding&)            = delete;
    GuiBinding& operator=(const GuiBinding&) = delete;

    // Creates the ImGui context on the window with the default font loaded.
    [[nodiscard]] bool init(sf::RenderWindow& window);
    void               shutdown();

    void processEvent(const sf::Window& window, const sf::Event& event);
    void update(sf::RenderWindow& window, sf::Time dt);
    void render(sf::RenderTarget& target);

    // Adds a TTF file to the GUI font atlas at the given pixel size.
    ImFont* addFontFromFile(const char* path, float sizePixels);

private:
    bool  m_initialised{false};
    void* m_context{nullptr}; // ::ImGuiContext*
    bool  m_windowHasFocus{true};
    bool  m_fontTextureStale{true};
    bool  m_frameStarted{false};

    GuiMouseButtons m_mouseButtons{};
};
} // namespace wf
