#pragma once

#include <SFML/Graphics/Texture.hpp>

namespace sf
{
class RenderWindow;
class RenderTarget;
}

namespace wf
{
struct GameState;
struct AtlasRects;
class CPUDrawableBatch;
class Font;
class ImGuiContext;
class Text;
class TextureAtlas;

struct RenderResources
{
    const TextureAtlas& atlas;
    const AtlasRects&   rects;
    const Font&         font;
    const sf::Texture&  backgroundTexture;
    const sf::Texture&  logoTexture;
    Text&               moneyText;
    Text&               comboText;
    CPUDrawableBatch&   batch;
};

// Steps 3 to 7 of drawing: clears the batch and fills it with cats, bubbles,
// particles and reward texts.
void fillWorldBatch(CPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects, const Font& font);

// Draws and displays the whole frame; decays the HUD pulses and the logo.
void drawFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, ImGuiContext& gui);

// The logo's fade value, static for the whole run.
float& logoOpacity();
} // namespace wf
