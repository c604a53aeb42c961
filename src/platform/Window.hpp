#pragma once

#include <SFML/Config.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/VideoMode.hpp>

namespace sf
{
class Event;
class RenderWindow;
} // namespace sf

namespace wf
{
// Everything that decides how the game window is opened, in one value.
struct WindowSettings
{
    sf::Vector2u        size{1366, 768};
    unsigned int        bitsPerPixel{32};
    const char*         title{"Whiskerfoam"};
    bool                fullscreen{false};
    bool                resizable{true};
    bool                closable{true};
    bool                hasTitlebar{true};
    bool                vsync{true};
    unsigned int        frameRateLimit{144};
    sf::ContextSettings contextSettings{};
};

// The game's window: 1366 x 768, 32 bpp, resizable, closable, vsync and a
// 144 fps cap; GL 4.1 with no depth, stencil or sRGB framebuffer. SFML 2.5
// draws its own shapes and texts through the fixed pipeline, so the context
// is a compatibility one: asking for a core profile would break them.
[[nodiscard]] WindowSettings makeGameWindowSettings(unsigned int antiAliasingLevel);

[[nodiscard]] sf::Uint32 toWindowStyle(const WindowSettings& settings);

// Where a window of the given size sits centred on the desktop; never
// negative, so the top-left corner stays on screen.
[[nodiscard]] sf::Vector2i centredWindowPosition(const sf::VideoMode& desktop, sf::Vector2u windowSize);

// (Re)creates the window with the settings, including vsync and the cap.
void createWindow(sf::RenderWindow& window, const WindowSettings& settings);

// The two events that end the game.
[[nodiscard]] bool isClosedOrEscapeKeyPressed(const sf::Event& event);
} // namespace wf
