#pragma once

#include <SFML/System/Vector2.hpp>
#include <SFML/Window/WindowHandle.hpp>

namespace wf::test
{
// Has the X server resize the window at once, through a connection of its
// own, without a word to SFML: SFML hears of it only when it next polls
// the window's events. False if the display cannot be opened.
[[nodiscard]] bool resizeBehindSfml(sf::WindowHandle window, sf::Vector2u size);
} // namespace wf::test
