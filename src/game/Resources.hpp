#pragma once

#include "game/Sound.hpp"
#include "game/Types.hpp"

#include <SFML/Graphics/Rect.hpp>

#include <array>
#include <cstddef>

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

// The sprite images in resources/, in the order start-up loads them and
// packs them into the atlas, right after the white dot.
inline constexpr std::array<const char*, 16> spriteImageNames{
    "bubble2.png",   "bubble3.png",     "cat.png",       "unicat.png",       "devilcat.png",     "catpaw.png",
    "unicatpaw.png", "devilcatpaw.png", "particle.png",  "starparticle.png", "fireparticle.png", "hexparticle.png",
    "witchcat.png",  "witchcatpaw.png", "astromeow.png", "bomb.png"};

// Where the rectangle of each sprite image, in the order above, is kept:
// a name added above without its entry here does not build. The astronaut
// cat is packed but nothing draws it: its entry is null.
[[nodiscard]] inline std::array<sf::FloatRect*, spriteImageNames.size()> spriteRectTargets(AtlasRects& rects)
{
    return perKind<spriteImageNames.size(), sf::FloatRect*>(
        {&rects.bubble, &rects.starBubble, &rects.cat, &rects.unicat, &rects.devilcat, &rects.catPaw, &rects.unicatPaw,
         &rects.devilcatPaw, &rects.particle, &rects.starParticle, &rects.fireParticle, &rects.hexParticle, &rects.witchcat,
         &rects.witchcatPaw, nullptr, &rects.bomb});
}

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
