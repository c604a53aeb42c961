#pragma once

#include <SFML/System/Time.hpp>
#include <SFML/Window/Event.hpp>

#include <array>
#include <optional>

struct ImFont;

namespace sf
{
class RenderWindow;
class RenderTarget;
class Window;
} // namespace sf

namespace wf
{
// The GUI binding: feeds SFML events to Dear ImGui, advances it by the frame
// time and renders its draw lists with ImGui's OpenGL2 back end, with SFML's
// GL state saved around it. One per window.
class ImGuiContext
{
public:
    ImGuiContext();
    ~ImGuiContext();
    ImGuiContext(const ImGuiContext&)            = delete;
    ImGuiContext& operator=(const ImGuiContext&) = delete;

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

    // The GUI reads mouse buttons once per frame: a press and release that
    // both arrive within one frame must still show as one frame held.
    std::array<bool, 5> m_mouseHeld{};
    std::array<bool, 5> m_mousePressedThisFrame{};
};
} // namespace wf
