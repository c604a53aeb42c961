#include "support/GameAssets.hpp"

#include <SFML/OpenGL.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace wf::test
{
std::filesystem::path resourcePath(std::string_view name)
{
    const char* binaryDir = std::getenv("WF_BINARY_DIR");
    return std::filesystem::path(binaryDir != nullptr ? binaryDir : ".") / "resources" / name;
}

std::string gameFontPath()
{
    const std::filesystem::path built = resourcePath("dailybubble.ttf");
    if (std::filesystem::exists(built))
        return built.string();
    return "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
}

sf::Image solidImage(unsigned width, unsigned height, sf::Color color)
{
    sf::Image image;
    image.create(width, height, color);
    return image;
}

sf::Texture textureFromImage(const sf::Image& image, bool smooth)
{
    sf::Texture texture;
    if (!texture.loadFromImage(image))
    {
        ADD_FAILURE() << "cannot load a " << image.getSize().x << " x " << image.getSize().y << " texture";
        std::abort();
    }
    texture.setSmooth(smooth);
    return texture;
}

sf::Texture solidTexture(unsigned width, unsigned height, sf::Color color)
{
    return textureFromImage(solidImage(width, height, color));
}

sf::Texture makeAtlasTexture(unsigned size, bool smooth)
{
    // Made in place rather than through createTexture: sf::Texture has no
    // move, and copying the optional's texture out would copy it on the GPU.
    sf::Texture texture;
    if (!texture.create(size, size))
    {
        ADD_FAILURE() << "cannot create a " << size << " x " << size << " texture";
        std::abort();
    }
    texture.setSmooth(smooth);
    return texture;
}

sf::FloatRect packSolid(TextureAtlas& atlas, unsigned width, unsigned height, sf::Color color)
{
    const std::optional<sf::FloatRect> rect = atlas.add(solidImage(width, height, color));
    if (!rect)
    {
        ADD_FAILURE() << "no room in the atlas for " << width << " x " << height;
        std::abort();
    }
    return *rect;
}

Font openGameFont(TextureAtlas& atlas)
{
    std::optional<Font> font = Font::openFromFile(gameFontPath(), &atlas);
    if (!font)
    {
        ADD_FAILURE() << "cannot open " << gameFontPath();
        std::abort();
    }
    return std::move(*font);
}

SharedGameFont& sharedGameFont()
{
    static SharedGameFont shared;
    return shared;
}

sf::Image readShownFrame(sf::RenderWindow& window)
{
    if (!window.setActive(true))
    {
        ADD_FAILURE() << "cannot make the window's GL context current";
        std::abort();
    }
    const sf::Vector2u     size = window.getSize();
    std::vector<sf::Uint8> pixels(size.x * size.y * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    sf::Image image;
    image.create(size.x, size.y, pixels.data());
    image.flipVertically(); // GL rows start at the bottom
    return image;
}
} // namespace wf::test
