/*
 * Derives a sprite's bounds: the local box takes its size from the texture rectangle, negative
 * sides counted as positive, and the global one transforms that box.
 */
#include "gfx/Sprite.hpp"

#include "gfx/Transform.hpp"
#include "gfx/TransformRect.hpp"

#include <cmath>

namespace wf
{
sf::FloatRect getLocalBounds(const Sprite& sprite)
{
    return {0.f, 0.f, std::abs(sprite.textureRect.width), std::abs(sprite.textureRect.height)};
}

sf::FloatRect getGlobalBounds(const Sprite& sprite)
{
    return transformRect(makeTransform(sprite.position, sprite.scale, sprite.origin, sprite.rotationRadians),
                         getLocalBounds(sprite));
}
} // namespace wf
