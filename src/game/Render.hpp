#pragma once

#include "game/Cat.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Text.hpp"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/Window/GlResource.hpp>

#include <array>

namespace sf
{
class RenderWindow;
class RenderTarget;
}

namespace wf
{
struct Cat;
struct GameState;
struct AtlasRects;
class CPUDrawableBatch;
class Font;
class ImGuiContext;
class TextureAtlas;

// The objects the world batch reuses for every item, kept from frame to
// frame so that a steady frame allocates nothing: the one range ring and the
// one text every reward text is laid out with. fillWorldBatch resets them.
struct WorldBatchScratch
{
    explicit WorldBatchScratch(const Font& font);

    // One range ring per kind of cat: the ring's points are worked out
    // again only when its radius changes.
    std::array<CircleShape, catTypeCount> rangeRings;
    Text        rewardText;
};

// The screen-space rectangles, kept for the same reason.
struct HudShapes
{
    sf::RectangleShape comboBar;
    sf::RectangleShape minimapFrame;
    sf::RectangleShape minimapCameraBox;
};

// SFML 2.5 takes a transient context lock every time one of its own draws
// switches textures, and allocates when no lock is held yet: several times a
// frame. Holding one for as long as the frame's resources live (with the
// window's context current, as it is after start-up) turns those into
// reference counting.
struct HeldGlContext : sf::GlResource
{
    TransientContextLock lock;
};

struct RenderResources
{
    RenderResources(const TextureAtlas& atlas, const AtlasRects& rects, const Font& font,
                    const sf::Texture& backgroundTexture, const sf::Texture& logoTexture, Text& moneyText,
                    Text& comboText, CPUDrawableBatch& batch);

    const TextureAtlas& atlas;
    const AtlasRects&   rects;
    const Font&         font;
    const sf::Texture&  backgroundTexture;
    const sf::Texture&  logoTexture;
    Text&               moneyText;
    Text&               comboText;
    CPUDrawableBatch&   batch;

    WorldBatchScratch scratch;
    HudShapes         hud;
    HeldGlContext     glContext;
};

// The whole world at 1/20 scale: world (0, 0) lands on window pixel
// (17, 17) and (13660, 768) on (700, 55.4), inside the minimap frame.
[[nodiscard]] sf::View makeMinimapView();

// Colour of a cat's range ring: its type's colour, alpha from how far the
// cooldown has run (0 while carried, 128 when ready).
[[nodiscard]] sf::Color rangeRingColor(const Cat& cat, float cooldown);

// Steps 3 to 7 of drawing: clears the batch and fills it with cats, bubbles,
// particles and reward texts.
void fillWorldBatch(CPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects,
                    WorldBatchScratch& scratch);

// The two heads-up texts as start-up sets them: white with a blue outline,
// the money at (15, 70) outlined by 2 px, the combo at (15, 105) by 1.5 px.
void setUpHudTexts(Text& moneyText, Text& comboText);

// Money text: "$<money>" with its top-left corner at (15, 70), then the
// pulse decays and is applied. Does not draw.
void updateMoneyText(Text& moneyText, GameState& state);

// Combo text: "x<combo + 1>" with the pulse decayed and applied. Does not draw.
void updateComboText(Text& comboText, GameState& state);

// The HUD rectangles for this frame (combo bar after the combo text, the
// minimap frame and the camera box).
void updateHudShapes(HudShapes& hud, const Text& comboText, const GameState& state);

// Alpha of the start-up logo for a fade value.
[[nodiscard]] sf::Uint8 logoAlpha(float opacity);

// Draws and displays the whole frame; decays the HUD pulses and the logo.
void drawFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, ImGuiContext& gui);

// Everything drawFrame does before the GUI, on any render target: world,
// HUD and minimap. Used by drawFrame and by tests that render off-screen.
void drawWorldAndHud(sf::RenderTarget& target, GameState& state, RenderResources& resources);

// The fading logo; reduces logoOpacity by 0.5 per ms of the frame.
void drawLogo(sf::RenderTarget& target, const sf::Texture& logoTexture, float deltaTimeMs);

// The logo's fade value, static for the whole run.
float& logoOpacity();
} // namespace wf
