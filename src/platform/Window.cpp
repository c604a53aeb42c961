/*
 * Turns a WindowSettings value into an open SFML window and recognises the events that close it.
 * createWindow takes its style flags from toWindowStyle and, when windowed, its place from
 * centredWindowPosition. The remaining settings are applied to the window once it exists.
 */
#include "platform/Window.hpp"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/WindowStyle.hpp>

namespace wf
{
WindowSettings makeGameWindowSettings(unsigned int antiAliasingLevel)
{
    WindowSettings settings;
    settings.contextSettings.depthBits         = 0;
    settings.contextSettings.stencilBits       = 0;
    settings.contextSettings.antialiasingLevel = antiAliasingLevel;
    settings.contextSettings.majorVersion      = 4;
    settings.contextSettings.minorVersion      = 1;
    settings.contextSettings.attributeFlags    = sf::ContextSettings::Default;
    settings.contextSettings.sRgbCapable       = false;
    return settings;
}

sf::Uint32 toWindowStyle(const WindowSettings& settings)
{
    // Fullscreen excludes the decoration flags in SFML, so it is returned alone and the other
    // three settings are ignored.
    if (settings.fullscreen)
        return sf::Style::Fullscreen;
    sf::Uint32 style = sf::Style::None;
    if (settings.hasTitlebar)
        style |= sf::Style::Titlebar;
    if (settings.resizable)
        style |= sf::Style::Resize;
    if (settings.closable)
        style |= sf::Style::Close;
    return style;
}

sf::Vector2i centredWindowPosition(const sf::VideoMode& desktop, sf::Vector2u windowSize)
{
    // Comparing first keeps the unsigned subtraction from wrapping when the window is larger than
    // the screen. A 1366 x 768 window on a 1920 x 1080 desktop lands at (277, 156).
    const auto centre = [](unsigned int screen, unsigned int window)
    { return screen > window ? static_cast<int>((screen - window) / 2) : 0; };
    return {centre(desktop.width, windowSize.x), centre(desktop.height, windowSize.y)};
}

void createWindow(sf::RenderWindow& window, const WindowSettings& settings)
{
    window.create(sf::VideoMode(settings.size.x, settings.size.y, settings.bitsPerPixel), settings.title, toWindowStyle(settings),
                  settings.contextSettings);
    // SFML 2.5 centres a new X11 window vertically with the display's width
    // instead of its height, which pushes a 1366 x 768 window off the bottom
    // of a 1366 x 768 screen. Centre it ourselves, never past the top-left.
    if (!settings.fullscreen)
        window.setPosition(centredWindowPosition(sf::VideoMode::getDesktopMode(), window.getSize()));
    // Creating a window resets vsync and the frame limit in SFML, so both must be set after
    // create, on every call.
    window.setVerticalSyncEnabled(settings.vsync);
    window.setFramerateLimit(settings.frameRateLimit);
}

bool isClosedOrEscapeKeyPressed(const sf::Event& event)
{
    // The event's data is a union: key.code may be read only once the type is known to be
    // KeyPressed.
    return event.type == sf::Event::Closed || (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape);
}
} // namespace wf
