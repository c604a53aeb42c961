/*
 * Turns files and solid colours into the images, textures, atlas rectangles and font that drawing
 * tests use, and resizes their windows and reads them back. The builders stack: resourcePath gives
 * the font, texture and sprite loaders their paths, and solidImage feeds both solidTexture and
 * packSolid. The packing functions and the font put their images into an atlas the caller owns, so
 * several calls on one atlas share its room.
 */
#include "support/GameAssets.hpp"

#include "platform/AssetFiles.hpp"
#include "platform/GraphicsContext.hpp"

#include <SFML/OpenGL.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace wf::test
{
std::filesystem::path resourcePath(std::string_view name)
{
    // With WF_BINARY_DIR set to "build", the name "a.png" gives build/resources/a.png; unset, it
    // gives ./resources/a.png.
    const char* binaryDir = std::getenv("WF_BINARY_DIR");
    return std::filesystem::path(binaryDir != nullptr ? binaryDir : ".") / "resources" / name;
}

std::string gameFontPath()
{
    // Only the built copy is checked for existence. The fallback path is returned unchecked, so a
    // machine with neither font fails later, when the font is opened.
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
    // The ASSERT macros need a function returning void, so the helpers that return a value record
    // a failure with its message first and then abort.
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
    // Built on the first call and kept until the program exits. Its members are made in
    // declaration order: the context must exist before the atlas texture, and the atlas before the
    // font.
    static SharedGameFont shared;
    return shared;
}

sf::Texture loadGameTexture(std::string_view name)
{
    std::optional<sf::Texture> texture =
        loadTextureFromFile(resourcePath(name).string(), TextureLoadSettings{.sRgb = false, .area = {}, .smooth = true});
    if (!texture)
    {
        ADD_FAILURE() << "cannot load " << resourcePath(name);
        std::abort();
    }
    return std::move(*texture);
}

AtlasRects packGameImages(TextureAtlas& atlas)
{
    AtlasRects                         rects{};
    const std::optional<sf::FloatRect> whiteDot = atlas.add(GraphicsContext::getBuiltInWhiteDotTexture());
    if (!whiteDot)
    {
        ADD_FAILURE() << "cannot pack the white dot";
        std::abort();
    }
    rects.whiteDot     = *whiteDot;
    // The targets point into the local rects, so writing through them in the loop fills the value
    // returned at the end. Entry i belongs to spriteImageNames[i], and the two lists must stay in
    // step.
    const auto targets = spriteRectTargets(rects);
    for (std::size_t i = 0; i < spriteImageNames.size(); ++i)
    {
        sf::Image         image;
        const std::string path = resourcePath(spriteImageNames[i]).string();
        if (!loadImageFile(image, path))
        {
            ADD_FAILURE() << "cannot load " << path;
            std::abort();
        }
        const std::optional<sf::FloatRect> rect = atlas.add(image);
        if (!rect)
        {
            ADD_FAILURE() << "no room in the atlas for " << path;
            std::abort();
        }
        // An image with a null target still takes its place in the atlas; only its rectangle goes
        // unrecorded.
        if (targets[i] != nullptr)
            *targets[i] = *rect;
    }
    return rects;
}

void resizeWindow(sf::RenderWindow& window, sf::Vector2u size)
{
    window.setSize(size);
    sf::Clock waited;
    // A window already at 1366 x 768 and asked for that size skips the wait. For other sizes a
    // matching getSize() is not enough: a Resized event has to arrive as well, or the loop runs
    // its full five seconds.
    bool      resized = window.getSize() == size && size == sf::Vector2u(1366, 768);
    while (!resized && waited.getElapsedTime() < sf::seconds(5))
    {
        sf::Event event{};
        while (window.pollEvent(event))
            resized = resized || (event.type == sf::Event::Resized && window.getSize() == size);
        sf::sleep(sf::milliseconds(5));
    }
    // On a mismatch this returns from resizeWindow only; the calling test carries on unless it
    // checks for the failure itself.
    ASSERT_EQ(window.getSize(), size);
    sf::Event event{};
    // Empties the queue so that leftover resize events do not reach the caller's own event loop.
    while (window.pollEvent(event))
    {
    }
    window.clear();
    window.display();
}

sf::Image readBackBuffer(sf::RenderWindow& window, sf::Vector2u size)
{
    // The raw GL calls below act on whichever context is current, so the window's own has to be
    // made current first.
    if (!window.setActive(true))
    {
        ADD_FAILURE() << "cannot make the window's GL context current";
        std::abort();
    }
    // Whatever GL does not write (a read past the framebuffer) shows as a
    // colour no frame draws.
    std::vector<sf::Uint8> pixels(std::size_t{size.x} * size.y * 4, 0x01);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    sf::Image image;
    image.create(size.x, size.y, pixels.data());
    image.flipVertically(); // GL rows start at the bottom
    return image;
}
} // namespace wf::test
