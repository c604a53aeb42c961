#pragma once

// A sprite's four corners, transformed on the CPU, in inline form for the
// loops that write thousands of them straight into a batch.
#include "gfx/Sprite.hpp"
#include "gfx/TransformInline.hpp"

#include <SFML/Graphics/Vertex.hpp>

#include <cmath>

namespace wf::detail
{
// Top-left, bottom-left, top-right, bottom-right: the order the batch's
// quad indices expect.
[[gnu::always_inline]] inline void writeSpriteQuad(sf::Vertex* v, const Sprite& sprite)
{
    const Transform      transform = makeTransform(sprite.position, sprite.scale, sprite.origin, sprite.rotation);
    const sf::FloatRect& rect      = sprite.textureRect;
    const float          w         = std::abs(rect.width);
    const float          h         = std::abs(rect.height);

    // Corners expanded by hand: x * a00 etc. once per axis instead of a full
    // transform per corner.
    const sf::Vector2f origin = {transform.a02, transform.a12};
    const sf::Vector2f right  = {transform.a00 * w, transform.a10 * w};
    const sf::Vector2f down   = {transform.a01 * h, transform.a11 * h};
    const sf::Vector2f left   = {rect.left, rect.top};
    const sf::Vector2f size   = {rect.width, rect.height};

    const sf::Color    color  = sprite.color;

    // Fields assigned one by one: sf::Vertex's constructors live out of line
    // in SFML's library.
    v[0].position  = origin;
    v[0].color     = color;
    v[0].texCoords = left;
    v[1].position  = origin + down;
    v[1].color     = color;
    v[1].texCoords = {left.x, left.y + size.y};
    v[2].position  = origin + right;
    v[2].color     = color;
    v[2].texCoords = {left.x + size.x, left.y};
    v[3].position  = origin + right + down;
    v[3].color     = color;
    v[3].texCoords = {left.x + size.x, left.y + size.y};
}
} // namespace wf::detail
