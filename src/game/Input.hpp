#pragma once

#include "game/Types.hpp"

#include <SFML/Graphics/View.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Event.hpp>

namespace wf
{
struct GameState;

// Real-time input, polled once per frame by the shell (or scripted by tests):
// the only place the game reads keyboard and mouse state that is not an event.
struct RealtimeInput
{
    bool         leftKey{false};
    bool         rightKey{false};
    bool         f4Key{false};
    bool         leftButton{false};
    bool         rightButton{false};
    sf::Vector2i mousePixel{0, 0};      // relative to the window's client area
    sf::Vector2u windowSize{1366, 768}; // current client-area size
};

// Maps window pixels to view coordinates for a window of the given size,
// exactly as sf::RenderTarget::mapPixelToCoords does.
[[nodiscard]] sf::Vector2f mapPixelToCoords(sf::Vector2i pixel, const sf::View& view, sf::Vector2u windowSize);

// Centre (683 + 2 * cameraX, 384), size 1366 x 768, whole-window viewport.
[[nodiscard]] sf::View makeWorldView(float cameraX);
[[nodiscard]] sf::View makeHudView();

// Event handlers for touch began/moved/ended, mouse pressed/released/moved.
// Every other event is ignored. A left press also runs the cat-drag hook.
void handleInputEvent(GameState& state, const sf::Event& event);

// Keyboard scroll, F4 grant, touch pan and drag release, clamp, world view
// and the mouse's world position. Reads state.deltaTimeMs.
void updateCamera(GameState& state, const RealtimeInput& input);
} // namespace wf
