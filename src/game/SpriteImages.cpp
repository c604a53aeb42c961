/*
 * Reads the sprite image files into an array, then packs that array into the atlas. Both loops use
 * one index for a file name, its image and its rectangle's target, so the images must be loaded
 * first and the orders must agree.
 */
#include "game/SpriteImages.hpp"

#include "gfx/TextureAtlas.hpp"
#include "platform/AssetFiles.hpp"

#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Err.hpp>

#include <ostream>

namespace wf
{
namespace
{
std::string imagePath(const std::string& directory, std::size_t index)
{
    return directory + "/" + spriteImageNames[index];
}
} // namespace

bool loadSpriteImages(SpriteImages& images, const std::string& directory)
{
    // Stops at the first failure: earlier images stay loaded and later ones are untouched.
    for (std::size_t i = 0; i < images.size(); ++i)
        if (!loadImageFile(images[i], imagePath(directory, i)))
            return false;
    return true;
}

std::optional<AtlasRects> packSpriteImages(TextureAtlas& atlas, const sf::Texture& whiteDot, const SpriteImages& images,
                                           const std::string& directory)
{
    AtlasRects                         rects{};
    const std::optional<sf::FloatRect> whiteDotRect = atlas.add(whiteDot);
    if (!whiteDotRect.has_value())
        return std::nullopt;
    rects.whiteDot = *whiteDotRect;

    // These point into the local rects, so writing through them fills the struct returned at the
    // end.
    const auto targets = spriteRectTargets(rects);
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        const std::optional<sf::FloatRect> rect = atlas.add(images[i]);
        if (!rect.has_value())
        {
            sf::err() << "Failed to pack \"" << imagePath(directory, i) << "\" into the texture atlas" << std::endl;
            return std::nullopt;
        }
        if (targets[i] != nullptr)
            *targets[i] = *rect;
    }
    return rects;
}
} // namespace wf
