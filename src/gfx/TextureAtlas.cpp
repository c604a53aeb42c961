/*
 * Packs many images into one texture and creates textures with explicit settings. Adding asks the
 * packer for a free rectangle, copies the pixels there and returns the rectangle in texels; an
 * empty optional means no room or a failed copy. The packer takes its bounds from the texture at
 * construction and knows nothing of later changes to it, so texture and packer belong together and
 * moves carry both.
 */
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Texture.hpp>
#include <SFML/OpenGL.hpp>
#include <SFML/System/Err.hpp>

#include <ostream>
#include <utility>

namespace wf
{
namespace
{
// Units stay texels, not 0 to 1 coordinates: position (64, 32) with size (16, 8) gives left 64,
// top 32, width 16, height 8.
sf::FloatRect toRect(sf::Vector2u position, sf::Vector2u size)
{
    return {static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(size.x),
            static_cast<float>(size.y)};
}

void drainGlErrors()
{
    // glGetError hands back one recorded error per call, so clearing them takes a loop. An error
    // left from earlier drawing would otherwise be blamed on the copy in add.
    while (glGetError() != GL_NO_ERROR)
    {
    }
}
} // namespace

TextureAtlas::TextureAtlas(sf::Texture&& texture) :
m_rectPacker(texture.getSize())
{
    // The packer has already read its size from the argument, which must happen before this swap:
    // afterwards the argument holds the empty texture that m_texture started as.
    m_texture.swap(texture);
}

TextureAtlas::TextureAtlas(TextureAtlas&& rhs) noexcept :
m_rectPacker(std::move(rhs.m_rectPacker))
{
    m_texture.swap(rhs.m_texture);
}

TextureAtlas& TextureAtlas::operator=(TextureAtlas&& rhs) noexcept
{
    if (this != &rhs)
    {
        // rhs keeps this atlas's former texture and releases it when it is destroyed or assigned
        // again.
        m_texture.swap(rhs.m_texture);
        m_rectPacker = std::move(rhs.m_rectPacker);
    }
    return *this;
}

std::optional<sf::FloatRect> TextureAtlas::add(const unsigned char* pixels, sf::Vector2u size)
{
    const std::optional<sf::Vector2u> position = m_rectPacker.pack(size);
    if (!position)
    {
        sf::err() << "Failed to pack pixel array rectangle for texture atlas" << std::endl;
        return std::nullopt;
    }
    // Reads size.x * size.y * 4 bytes from pixels, so a 16 by 8 image needs a buffer of 512.
    m_texture.update(pixels, size.x, size.y, position->x, position->y);
    return toRect(*position, size);
}

std::optional<sf::FloatRect> TextureAtlas::add(const sf::Image& image)
{
    return add(image.getPixelsPtr(), image.getSize());
}

std::optional<sf::FloatRect> TextureAtlas::add(const sf::Texture& texture)
{
    const sf::Vector2u                size     = texture.getSize();
    const std::optional<sf::Vector2u> position = m_rectPacker.pack(size);
    if (!position)
    {
        sf::err() << "Failed to pack texture rectangle for texture atlas" << std::endl;
        return std::nullopt;
    }

    // SFML 2.5's texture-to-texture update returns nothing. A copy fails when
    // either texture has no GL name or the target is out of range (all of
    // which SFML silently ignores), or when GL raises an error during it.
    bool copied = texture.getNativeHandle() != 0 && m_texture.getNativeHandle() != 0 &&
                  position->x + size.x <= m_texture.getSize().x && position->y + size.y <= m_texture.getSize().y;
    if (copied)
    {
        drainGlErrors();
        m_texture.update(texture, position->x, position->y);
        copied = glGetError() == GL_NO_ERROR;
    }
    if (!copied)
    {
        sf::err() << "Failed to update texture for texture atlas" << std::endl;
        return std::nullopt;
    }
    return toRect(*position, size);
}

sf::Texture& TextureAtlas::getTexture()
{
    return m_texture;
}

const sf::Texture& TextureAtlas::getTexture() const
{
    return m_texture;
}

RectPacker& TextureAtlas::getRectPacker()
{
    return m_rectPacker;
}

const RectPacker& TextureAtlas::getRectPacker() const
{
    return m_rectPacker;
}

std::optional<sf::Texture> createTexture(sf::Vector2u size, const TextureCreateSettings& settings)
{
    // Built in place and returned as the one named object on every path:
    // sf::Texture has no move constructor, so this lets the compiler elide
    // what would otherwise be a full copy of the texture.
    std::optional<sf::Texture> texture(std::in_place);
    // Must come before create, because SFML chooses the sRGB or linear storage format when it
    // allocates the texture.
    texture->setSrgb(settings.sRgb);
    if (texture->create(size.x, size.y))
        texture->setSmooth(settings.smooth);
    else
        texture.reset();
    return texture;
}

std::optional<sf::Texture> loadTextureFromImage(const sf::Image& image, const TextureLoadSettings& settings)
{
    std::optional<sf::Texture> texture(std::in_place);
    texture->setSrgb(settings.sRgb);
    if (texture->loadFromImage(image, settings.area))
        texture->setSmooth(settings.smooth);
    else
        texture.reset();
    return texture;
}

std::optional<sf::Texture> loadTextureFromFile(const std::string& path, const TextureLoadSettings& settings)
{
    std::optional<sf::Texture> texture(std::in_place);
    texture->setSrgb(settings.sRgb);
    if (texture->loadFromFile(path, settings.area))
        texture->setSmooth(settings.smooth);
    else
        texture.reset();
    return texture;
}
} // namespace wf
