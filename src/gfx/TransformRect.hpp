/*
 * Computes the upright box that encloses a rectangle after a transform.
 */
#pragma once

#include "gfx/Transform.hpp"

#include <SFML/Graphics/Rect.hpp>

#include <algorithm>

namespace wf
{
// Axis-aligned bounds of a rectangle's four transformed corners.
[[nodiscard]] inline sf::FloatRect transformRect(const Transform& transform, const sf::FloatRect& rect)
{
    const sf::Vector2f corners[4] = {transform.transformPoint({rect.left, rect.top}),
                                     transform.transformPoint({rect.left, rect.top + rect.height}),
                                     transform.transformPoint({rect.left + rect.width, rect.top}),
                                     transform.transformPoint({rect.left + rect.width, rect.top + rect.height})};
    // Starting from a real corner rather than zero keeps the origin out of a box that does not
    // contain it.
    float              left = corners[0].x, top = corners[0].y, right = corners[0].x, bottom = corners[0].y;
    for (const sf::Vector2f& corner : corners)
    {
        left   = std::min(left, corner.x);
        right  = std::max(right, corner.x);
        top    = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // Mirroring still gives a positive size: with an x scale of -1, a span from 2 to 5 becomes
    // left -5, width 3.
    return {left, top, right - left, bottom - top};
}
} // namespace wf
