#pragma once

// The game's files and the small textures and atlases the drawing tests
// build their scenes from. Everything here aborts the test program when
// the GL driver or the file system refuses: a scene without its font or
// atlas has nothing left to test.

#include "game/Resources.hpp"
#include "gfx/Font.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Context.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wf::test
{
// A file the build puts in resources/: below WF_BINARY_DIR, or below the
// working directory when that is not set.
[[nodiscard]] std::filesystem::path resourcePath(std::string_view name);

// The game font. The build copies it into resources/; before that target
// has run, the Debian font it is copied from is the same file.
[[nodiscard]] std::string gameFontPath();

[[nodiscard]] sf::Image solidImage(unsigned width, unsigned height, sf::Color color);

[[nodiscard]] sf::Texture textureFromImage(const sf::Image& image, bool smooth = false);

[[nodiscard]] sf::Texture solidTexture(unsigned width, unsigned height, sf::Color color);

// An empty square texture for a TextureAtlas, not sRGB.
[[nodiscard]] sf::Texture makeAtlasTexture(unsigned size = 1024, bool smooth = false);

// Packs a solid image of the given size into the atlas; its rectangle.
sf::FloatRect packSolid(TextureAtlas& atlas, unsigned width, unsigned height, sf::Color color);

// The game font with its glyphs going into `atlas`.
[[nodiscard]] Font openGameFont(TextureAtlas& atlas);

// One hidden GL context, a 1024 x 1024 atlas and the game font on it for
// the whole test program: opening and closing the X display for every test
// makes Xvfb refuse a connection now and then. `font` is empty when the
// font cannot be opened, for the tests to assert on.
struct SharedGameFont
{
    sf::Context         context;
    TextureAtlas        atlas{makeAtlasTexture()};
    std::optional<Font> font{Font::openFromFile(gameFontPath(), &atlas)};
};

[[nodiscard]] SharedGameFont& sharedGameFont();

// An image of the built resources loaded as the game loads it: not sRGB,
// the whole image, smooth.
[[nodiscard]] sf::Texture loadGameTexture(std::string_view name);

// The white dot and the 16 sprite images of the built resources packed
// into `atlas` in the game's order; their rectangles. The graphics context
// (the white dot's owner) must exist.
[[nodiscard]] AtlasRects packGameImages(TextureAtlas& atlas);

// Has the X server resize the window and waits (up to 5 s) until the
// window has heard of it through its event queue, like the game does.
// Mesa's software buffers follow the new size at the next swap, so one
// empty frame is shown to be rid of the one drawn before it.
void resizeWindow(sf::RenderWindow& window, sf::Vector2u size);

// `size` pixels from the bottom-left corner of the window's back buffer,
// read before the swap (after it GL leaves the back buffer undefined), top
// row first. `size` may be the window's real size where SFML has not yet
// heard of a change.
[[nodiscard]] sf::Image readBackBuffer(sf::RenderWindow& window, sf::Vector2u size);
} // namespace wf::test
