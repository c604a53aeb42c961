#pragma once

// Shared bits of the rendering-support GL tests: a captured sf::err(), the
// game font's path, atlases of a chosen size and pixel read-back.
#include "gfx/TextureAtlas.hpp"
#include "support/ErrCapture.hpp"
#include "support/GameAssets.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Window/Context.hpp>

#include <gtest/gtest.h>

namespace gfxtest
{
using wf::test::ErrCapture;
using wf::test::gameFontPath;

inline wf::TextureAtlas makeAtlas(unsigned int size, bool smooth = true)
{
    return wf::TextureAtlas(wf::test::makeAtlasTexture(size, smooth));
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
