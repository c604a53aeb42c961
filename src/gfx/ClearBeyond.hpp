#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/System/Vector2.hpp>

namespace sf
{
class RenderTarget;
}

namespace wf
{
// Clears to `color` every pixel of the target's framebuffer outside the
// `size` pixels that SFML's views map to (GL's bottom-left corner, the
// size SFML knows). SFML 2.5 learns that a window has grown only from its
// Resized event: in a frame drawn after the window grew and before that
// event is polled, the views cover the old size and nothing drawn through
// them reaches the new strips, which otherwise keep undefined contents.
// In every other frame the strips lie outside the framebuffer and no pixel
// is touched.
void clearBeyond(sf::RenderTarget& target, sf::Vector2u size, sf::Color color);
} // namespace wf
