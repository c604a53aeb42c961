#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

namespace wf
{
// A textured quad as a plain value: the batch reads these fields directly.
// Unlike sf::Sprite it turns by radians; textureRect is in atlas pixels.
struct Sprite
{
    sf::Vector2f  position{0.f, 0.f};
    sf::Vector2f  scale{1.f, 1.f};
    sf::Vector2f  origin{0.f, 0.f};
    float         rotationRadians{0.f};
    sf::FloatRect textureRect{};
    sf::Color     color{255, 255, 255, 255};
};

// Bounds of the untransformed quad: (0, 0, |w|, |h|).
[[nodiscard]] sf::FloatRect getLocalBounds(const Sprite& sprite);

// Axis-aligned bounds of the transformed quad in the sprite's parent space.
[[nodiscard]] sf::FloatRect getGlobalBounds(const Sprite& sprite);
} // namespace wf
