#pragma once

#include "game/Types.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/Text.hpp"

#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <cstdint>

namespace wf
{
enum class CatType : std::uint8_t
{
    Normal = 0,
    Uni    = 1,
    Devil  = 2,
    Witch  = 3,
    Astro  = 4
};

// The last kind's value plus one, as bubbleTypeCount.
inline constexpr std::size_t catTypeCount = static_cast<std::size_t>(CatType::Astro) + 1;

struct Cat
{
    CatType      type;
    sf::Vector2f position;
    sf::Vector2f rangeOffset;
    float        wobbleRadians;
    Sprite       bodySprite;
    Sprite       pawSprite;
    float        cooldownTimer;
    Text         nameText;
    Text         statusText;
    float        statusPulseScale;
    float        statusPulseRotation;
    float        dragTimer;
    i32          hits;
    i32          statusHits = -1; // the count statusText shows; -1 before the first
};
} // namespace wf
