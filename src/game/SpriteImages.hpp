#pragma once

#include "game/Resources.hpp"

#include <SFML/Graphics/Image.hpp>

#include <array>
#include <optional>
#include <string>

namespace sf
{
class Texture;
}

namespace wf
{
class TextureAtlas;

using SpriteImages = std::array<sf::Image, spriteImageNames.size()>;

// Loads the sprite images from `directory` in their order; false, with a
// line naming the file, at the first that cannot be read.
[[nodiscard]] bool loadSpriteImages(SpriteImages& images, const std::string& directory);

// Packs the white dot and then the images, in their order, into the atlas
// and keeps each rectangle where the game reads it (the astronaut cat's is
// reserved and dropped). Empty, with a line naming the file, when one does
// not fit.
[[nodiscard]] std::optional<AtlasRects> packSpriteImages(TextureAtlas& atlas, const sf::Texture& whiteDot,
                                                         const SpriteImages& images, const std::string& directory);
} // namespace wf
