#pragma once

#include "game/Sound.hpp"

#include <SFML/Graphics/Rect.hpp>

namespace wf
{
class Font;

// Where each packed image lies in the atlas.
struct AtlasRects
{
    sf::FloatRect whiteDot;
    sf::FloatRect bubble;
    sf::FloatRect starBubble;
    sf::FloatRect cat;
    sf::FloatRect unicat;
    sf::FloatRect devilcat;
    sf::FloatRect catPaw;
    sf::FloatRect unicatPaw;
    sf::FloatRect devilcatPaw;
    sf::FloatRect particle;
    sf::FloatRect starParticle;
    sf::FloatRect fireParticle;
    sf::FloatRect hexParticle;
    sf::FloatRect witchcat;
    sf::FloatRect witchcatPaw;
    sf::FloatRect bomb;
};

// What the game's rules need from start-up: the atlas rectangles (the
// bubble image's width sizes every bubble), the game font for cat texts,
// and the sound seam.
struct GameResources
{
    const AtlasRects& rects;
    const Font&       font;
    SoundPlayer&      sounds;
};
} // namespace wf
