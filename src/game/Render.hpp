#pragma once

#include "game/Cat.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Text.hpp"

#include <SFML/Graphics/Image.hpp>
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
} // namespace sf

namespace wf
{
struct Cat;
struct GameState;
struct AtlasRects;
class CPUDrawableBatch;
class PersistentGPUDrawableBatch;
class Font;
class GuiBinding;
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
    Text                                  rewardText;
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

// How a frame is drawn. Lean, the game's way, leaves out the draws that
// change no pixel and samples with nearest filtering where that gives the
// pixels smooth filtering gives. Literal issues every draw of the frame's
// recipe and samples smooth throughout: the picture by definition, kept
// for the test that holds the lean way to it.
enum class DrawPath
{
    Lean,
    Literal
};

struct RenderResources
{
    RenderResources(const TextureAtlas& atlas, const AtlasRects& rects, const Font& font, sf::Texture& backgroundTexture,
                    const sf::Texture& logoTexture, Text& moneyText, Text& comboText, CPUDrawableBatch& batch);

    const TextureAtlas& atlas;
    const AtlasRects&   rects;
    const Font&         font;
    sf::Texture&        backgroundTexture; // its filtering is chosen per view
    const sf::Texture&  logoTexture;
    // Every texel of the background fully opaque (isOpaque of its image).
    // Then the lean path draws it without blending, and where it fills the
    // whole window, without the clear it hides.
    bool              backgroundOpaque{false};
    Text&             moneyText;
    Text&             comboText;
    CPUDrawableBatch& batch;
    // Where GL keeps buffers mapped for good, the lean path fills and draws
    // this one instead, which saves copying the batch into GL every frame.
    PersistentGPUDrawableBatch* gpuBatch{nullptr};
    DrawPath                    drawPath{DrawPath::Lean};

    WorldBatchScratch scratch;
    HudShapes         hud;
    HeldGlContext     glContext;
};

// The whole world at 1/20 scale: world (0, 0) lands on window pixel
// (17, 17) and (13660, 768) on (700, 55.4), inside the minimap frame.
[[nodiscard]] sf::View makeMinimapView();

// Whether an image drawn unscaled at whole world coordinates through `view`
// onto a target of `targetSize` pixels lands texel for pixel, every pixel
// centre on a texel centre: then nearest and smooth filtering sample the
// same colours. Not so through a turned or scaled view (a resized window,
// the minimap) or one that starts between pixels (a fractional camera).
[[nodiscard]] bool mapsTexelsToPixels(const sf::View& view, sf::Vector2u targetSize);

// Whether the world's background, drawn opaque at its own size from the
// world origin, covers every pixel of the target through `view`: then the
// clear colour under it shows nowhere.
[[nodiscard]] bool backgroundHidesClear(const sf::View& view, sf::Vector2u backgroundSize, bool backgroundOpaque);

// Whether every pixel of the image has alpha 255.
[[nodiscard]] bool isOpaque(const sf::Image& image);

// Colour of a cat's range ring: its type's colour, alpha from how far the
// cooldown has run (0 while carried, 128 when ready).
[[nodiscard]] sf::Color rangeRingColor(const Cat& cat, float cooldown);

// The play field's part of drawing, after the background and before the
// heads-up texts: clears the batch and fills it with cats, bubbles,
// particles and reward texts, in that order. The lean path leaves out the
// range rings' transparent fills.
void fillWorldBatch(CPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects, WorldBatchScratch& scratch,
                    DrawPath path);
void fillWorldBatch(PersistentGPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects,
                    WorldBatchScratch& scratch, DrawPath path);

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

// drawFrame without the display: the frame is left in the back buffer,
// where it is still defined (after the swap it is not).
void composeFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, GuiBinding& gui);

// Draws and displays the whole frame; decays the HUD pulses and the logo.
void drawFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, GuiBinding& gui);

// Everything drawFrame does before the GUI, on any render target: world,
// HUD and minimap. Used by drawFrame and by tests that render off-screen.
void drawWorldAndHud(sf::RenderTarget& target, GameState& state, RenderResources& resources);

// The fading logo; reduces logoOpacity by 0.5 per ms of the frame. Once it
// has faded out the lean path no longer draws it: blended at alpha 0 it
// leaves every pixel as it was.
void drawLogo(sf::RenderTarget& target, const sf::Texture& logoTexture, float deltaTimeMs, DrawPath path = DrawPath::Lean);

// The logo's fade value, static for the whole run.
float& logoOpacity();
} // namespace wf
