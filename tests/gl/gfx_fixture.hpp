#pragma once

// Shared bits of the rendering-support GL tests: a captured sf::err(), the
// game font's path, atlases of a chosen size and pixel read-back.
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace gfxtest
{
class ErrCapture
{
public:
    ErrCapture() : m_previous(sf::err().rdbuf(m_buffer.rdbuf())) {}
    ~ErrCapture() { sf::err().rdbuf(m_previous); }
    ErrCapture(const ErrCapture&)            = delete;
    ErrCapture& operator=(const ErrCapture&) = delete;

    [[nodiscard]] std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf*    m_previous;
};

// The build copies the game font into resources/; before that target has
// run, the Debian font it is copied from is the same file.
inline std::string gameFontPath()
{
    if (const char* binaryDir = std::getenv("WF_BINARY_DIR"))
    {
        const std::filesystem::path built = std::filesystem::path(binaryDir) / "resources" / "dailybubble.ttf";
        if (std::filesystem::exists(built))
            return built.string();
    }
    return "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
}

inline wf::TextureAtlas makeAtlas(unsigned int size, bool smooth = true)
{
    std::optional<sf::Texture> texture = wf::createTexture({size, size}, wf::TextureCreateSettings{.sRgb = false, .smooth = smooth});
    if (!texture)
    {
        ADD_FAILURE() << "cannot create a " << size << " x " << size << " texture";
        std::abort();
    }
    return wf::TextureAtlas(std::move(*texture));
}

inline sf::Color pixelAt(const sf::Image& image, float x, float y)
{
    return image.getPixel(static_cast<unsigned int>(x), static_cast<unsigned int>(y));
}

// Xvfb resets itself whenever its last client disconnects, and a client
// that connects during the reset is refused ("Failed to open X11 display").
// Tests that each open and close every SFML resource hit that window at
// random, so one context stays alive for the whole program: SFML's display
// connection never drops to zero.
struct DisplayKeeper
{
    DisplayKeeper()
    {
        static const sf::Context* const keeper = new sf::Context;
        (void)keeper;
    }
};

// Every test owns a current GL context, as the game's thread does.
class GlTest : private DisplayKeeper, public testing::Test
{
protected:
    sf::Context m_context;
};
} // namespace gfxtest
