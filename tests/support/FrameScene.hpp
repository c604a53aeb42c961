#pragma once

// What drawing a frame needs, on small solid textures and the game's font:
// the atlas, the heads-up texts as start-up sets them up, the batch, the
// render resources over them and the game state. The drawing tests'
// fixtures derive from it, after whatever GL surface they draw into, and
// pack the atlas rectangles their scenes need.

#include "game/GameState.hpp"
#include "game/Render.hpp"
#include "game/Resources.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "gfx/TextureAtlas.hpp"

#include <SFML/Graphics/Texture.hpp>

namespace wf::test
{
struct FrameScene
{
    // The background and logo textures; the atlas is 1024 x 1024.
    FrameScene(sf::Texture background, sf::Texture logo, bool smoothAtlas = false);

    TextureAtlas     atlas;
    Font             font;
    AtlasRects       rects{};
    sf::Texture      backgroundTexture;
    sf::Texture      logoTexture;
    Text             moneyText{font, "$0", 32};
    Text             comboText{font, "x1", 24};
    CPUDrawableBatch batch;
    RenderResources  resources{atlas, rects, font, backgroundTexture, logoTexture, moneyText, comboText, batch};
    GameState        state;
};
} // namespace wf::test
