#include "game/Render.hpp"

#include "game/Cat.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Resources.hpp"
#include "game/World.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/SpriteQuad.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/ImGuiBinding.hpp"

#include <algorithm>
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace wf
{
namespace
{
const sf::Color clearColor{157, 171, 191, 255};
// sf::Color's constructors live out of line in SFML's library: the loops
// over bubbles and particles copy this instead of calling one per item.
const sf::Color opaqueWhite{255, 255, 255, 255};
const sf::Color textOutlineColor{50, 84, 135, 255};

// Red, green and blue of the range ring by CatType; the alpha is computed.
const std::array<sf::Color, catTypeCount> ringColorByType{{
    {0, 0, 255},   // Normal
    {64, 0, 128},  // Uni
    {255, 0, 0},   // Devil
    {0, 255, 0},   // Witch
    {255, 0, 0},   // Astro
}};

// An opacity-like float to an alpha byte, truncated. Out-of-range values are
// pinned instead of wrapping around the byte (and NaN reads as invisible).
[[nodiscard]] sf::Uint8 toAlpha(float value)
{
    if (!(value > 0.f))
        return 0;
    if (value >= 255.f)
        return 255;
    return static_cast<sf::Uint8>(value);
}

[[nodiscard]] const sf::FloatRect& bubbleRect(const AtlasRects& rects, BubbleType type)
{
    switch (type)
    {
        case BubbleType::Star: return rects.starBubble;
        case BubbleType::Bomb: return rects.bomb;
        case BubbleType::Normal: break;
    }
    return rects.bubble;
}

[[nodiscard]] const sf::FloatRect& particleRect(const AtlasRects& rects, ParticleType type)
{
    switch (type)
    {
        case ParticleType::Star: return rects.starParticle;
        case ParticleType::Fire: return rects.fireParticle;
        case ParticleType::Hex: return rects.hexParticle;
        case ParticleType::Normal: break;
    }
    return rects.particle;
}

// The ring as it starts every frame: nothing but an outline that samples
// the atlas's white dot, so it shows its outline colour and no image.
void resetRangeRing(CircleShape& ring, const sf::FloatRect& whiteDotRect)
{
    ring.setPosition({0.f, 0.f});
    ring.setScale({1.f, 1.f});
    ring.setOrigin({0.f, 0.f});
    ring.setRotation(0.f);
    ring.setFillColor(sf::Color(0, 0, 0, 0));
    ring.setTextureRect({0.f, 0.f, 0.f, 0.f});
    ring.setOutlineTextureRect(whiteDotRect);
    ring.setOutlineColor(sf::Color(255, 255, 255, 255));
    ring.setOutlineThickness(1.f);
    ring.setPointCount(32); // the radius is set per cat
}

void resetRewardText(Text& text)
{
    text.setString({});
    text.setCharacterSize(16);
    text.setLetterSpacing(1.f);
    text.setLineSpacing(1.f);
    text.setStyle(Text::Regular);
    text.setFillColor(sf::Color(255, 255, 255, 255));
    text.setOutlineColor(textOutlineColor);
    text.setOutlineThickness(1.f);
    text.setPosition({0.f, 0.f});
    text.setScale({1.f, 1.f});
    text.setOrigin({0.f, 0.f});
    text.setRotation(0.f);
}

void addCat(CPUDrawableBatch& batch, const Cat& cat, const GameState& state, CircleShape& ring)
{
    batch.add(cat.bodySprite);
    batch.add(cat.pawSprite);

    const std::size_t type   = static_cast<std::size_t>(cat.type);
    const float       radius = state.catRangeByType[type];
    ring.setRadius(radius);
    ring.setOrigin({radius, radius});
    ring.setPosition(cat.position + cat.rangeOffset);
    ring.setOutlineColor(rangeRingColor(cat, state.catCooldownByType[type]));
    batch.add(ring);

    batch.add(cat.nameText);
    batch.add(cat.statusText);
}

// What writing a bubble's quad needs of its kind's image.
struct BubbleLook
{
    float            width, height; // of the image's atlas rectangle
    detail::QuadSkin skin;
};

constexpr std::size_t bubbleKinds = 3;

std::size_t bubbleKind(BubbleType type)
{
    return static_cast<std::size_t>(type) < bubbleKinds ? static_cast<std::size_t>(type) : 0;
}

void writeBubble(sf::Vertex* corners, const Bubble& bubble, const BubbleLook& look)
{
    const Transform transform =
        detail::makeTransform(bubble.position, {bubble.scale, bubble.scale}, {look.width / 2.f, look.height / 2.f}, bubble.rotation);
    detail::writeQuad(corners, transform, look.width, look.height, look.skin);
}

#if defined(__SSE2__)
// Four bubbles that do not turn, written as writeBubble writes them one at
// a time: lane by lane the same float operations, with makeTransform's
// sine 0 and cosine 1. Writes nothing and returns false when one of them
// turns (a bomb), and leaves it to writeBubble.
bool writeFourUnturnedBubbles(sf::Vertex* corners, const Bubble* b, const BubbleLook* looks)
{
    static_assert(offsetof(Bubble, position) == 0 && offsetof(Bubble, scale) == 16 && offsetof(Bubble, rotation) == 24 &&
                  sizeof(Bubble) == 32);
    const __m128 p01      = _mm_unpacklo_ps(_mm_loadu_ps(&b[0].position.x), _mm_loadu_ps(&b[1].position.x));
    const __m128 p23      = _mm_unpacklo_ps(_mm_loadu_ps(&b[2].position.x), _mm_loadu_ps(&b[3].position.x));
    const __m128 q0       = _mm_loadu_ps(&b[0].scale); // scale, radius, rotation, type and padding
    const __m128 q1       = _mm_loadu_ps(&b[1].scale);
    const __m128 q2       = _mm_loadu_ps(&b[2].scale);
    const __m128 q3       = _mm_loadu_ps(&b[3].scale);
    const __m128 rotation = _mm_movelh_ps(_mm_unpackhi_ps(q0, q1), _mm_unpackhi_ps(q2, q3));
    // NaN is not 0 either: makeTransform looks it up.
    if (_mm_movemask_ps(_mm_cmpneq_ps(rotation, _mm_setzero_ps())) != 0)
        return false;

    const BubbleLook* look[4] = {&looks[bubbleKind(b[0].type)], &looks[bubbleKind(b[1].type)], &looks[bubbleKind(b[2].type)],
                                 &looks[bubbleKind(b[3].type)]};
    const __m128      x       = _mm_movelh_ps(p01, p23);
    const __m128      y       = _mm_movehl_ps(p23, p01);
    const __m128      scale   = _mm_movelh_ps(_mm_unpacklo_ps(q0, q1), _mm_unpacklo_ps(q2, q3));
    const __m128      width   = _mm_setr_ps(look[0]->width, look[1]->width, look[2]->width, look[3]->width);
    const __m128      height  = _mm_setr_ps(look[0]->height, look[1]->height, look[2]->height, look[3]->height);
    const __m128      sign    = _mm_set1_ps(-0.f);
    const __m128      two     = _mm_set1_ps(2.f);

    // makeTransform, origin at the image's centre.
    const __m128 originX = _mm_div_ps(width, two);
    const __m128 originY = _mm_div_ps(height, two);
    const __m128 sxc     = _mm_mul_ps(scale, _mm_set1_ps(1.f));
    const __m128 syc     = sxc;
    const __m128 sxs     = _mm_mul_ps(scale, _mm_setzero_ps());
    const __m128 sys     = sxs;
    const __m128 a00     = sxc;
    const __m128 a01     = _mm_xor_ps(sys, sign);
    const __m128 a10     = sxs;
    const __m128 a11     = syc;
    const __m128 minusX  = _mm_xor_ps(originX, sign);
    const __m128 a02     = _mm_add_ps(_mm_add_ps(_mm_mul_ps(minusX, sxc), _mm_mul_ps(originY, sys)), x);
    const __m128 a12     = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(minusX, sxs), _mm_mul_ps(originY, syc)), y);

    // writeQuad's corners.
    const __m128 w     = _mm_andnot_ps(sign, width);
    const __m128 h     = _mm_andnot_ps(sign, height);
    const __m128 downX = _mm_mul_ps(a01, h);
    const __m128 downY = _mm_mul_ps(a11, h);
    __m128       top0  = a02;
    __m128       top1  = a12;
    __m128       top2  = _mm_add_ps(a02, _mm_mul_ps(a00, w));
    __m128       top3  = _mm_add_ps(a12, _mm_mul_ps(a10, w));
    __m128       bot0  = _mm_add_ps(top0, downX);
    __m128       bot1  = _mm_add_ps(top1, downY);
    __m128       bot2  = _mm_add_ps(top2, downX);
    __m128       bot3  = _mm_add_ps(top3, downY);
    // Lanes are bubbles; after these, registers are.
    _MM_TRANSPOSE4_PS(top0, top1, top2, top3);
    _MM_TRANSPOSE4_PS(bot0, bot1, bot2, bot3);

    const __m128 tint = detail::quadTint(0);
    detail::storeQuad(corners, top0, bot0, look[0]->skin, tint);
    detail::storeQuad(corners + 4, top1, bot1, look[1]->skin, tint);
    detail::storeQuad(corners + 8, top2, bot2, look[2]->skin, tint);
    detail::storeQuad(corners + 12, top3, bot3, look[3]->skin, tint);
    return true;
}
#endif

// Bubbles and particles, tens of thousands a frame: their quads are
// written straight into room made for all of them at once, each kind's
// texture coordinates and colour worked out once. A kind outside its
// enumeration draws as the plain one, as bubbleRect and particleRect do.
void addBubbles(CPUDrawableBatch& batch, const std::vector<Bubble>& bubbles, const AtlasRects& rects)
{
    BubbleLook looks[bubbleKinds];
    for (std::size_t k = 0; k < bubbleKinds; ++k)
    {
        const sf::FloatRect& rect = bubbleRect(rects, static_cast<BubbleType>(k));
        looks[k]                  = BubbleLook{rect.width, rect.height, detail::makeQuadSkin(rect, opaqueWhite)};
    }

    sf::Vertex*       corners = batch.appendSpriteQuads(bubbles.size());
    const std::size_t count   = bubbles.size();
    std::size_t       i       = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        if (!writeFourUnturnedBubbles(corners + 4 * i, &bubbles[i], looks))
            for (std::size_t k = i; k < i + 4; ++k)
                writeBubble(corners + 4 * k, bubbles[k], looks[bubbleKind(bubbles[k].type)]);
#endif
    for (; i < count; ++i)
        writeBubble(corners + 4 * i, bubbles[i], looks[bubbleKind(bubbles[i].type)]);
}

void addParticles(CPUDrawableBatch& batch, const std::vector<Particle>& particles, const AtlasRects& rects)
{
    constexpr std::size_t kinds = 4;
    const sf::FloatRect*  kindRects[kinds];
    detail::QuadSkin      skins[kinds];
    for (std::size_t k = 0; k < kinds; ++k)
    {
        kindRects[k] = &particleRect(rects, static_cast<ParticleType>(k));
        skins[k]     = detail::makeQuadSkin(*kindRects[k], sf::Color::Transparent); // tinted per particle
    }

    sf::Vertex* corners = batch.appendSpriteQuads(particles.size());
    for (const Particle& particle : particles)
    {
        const std::size_t    kind = static_cast<std::size_t>(particle.type) < kinds ? static_cast<std::size_t>(particle.type) : 0;
        const sf::FloatRect& rect = *kindRects[kind];
        sf::Color            colour = opaqueWhite;
        colour.a                    = toAlpha(particle.data.opacity * 255.f);
        // Particles turn about the top-left corner of their image: origin (0, 0).
        const Transform transform = detail::makeTransform(particle.data.position, {particle.data.scale, particle.data.scale},
                                                          {0.f, 0.f}, particle.data.rotation);
        detail::writeQuad(corners, transform, rect.width, rect.height, skins[kind], detail::colourBits(colour));
        corners += 4;
    }
}

void addRewardText(CPUDrawableBatch& batch, Text& text, const TextParticle& particle)
{
    text.setString(std::string_view(particle.text, strnlen(particle.text, sizeof(particle.text))));
    text.setPosition(particle.data.position);
    text.setRotation(particle.data.rotation);
    text.setScale({particle.data.scale, particle.data.scale});
    const sf::FloatRect bounds = text.getLocalBounds();
    text.setOrigin({bounds.width / 2.f, bounds.height / 2.f});

    const sf::Uint8 alpha = toAlpha(particle.data.opacity * 255.f);
    text.setFillColor(sf::Color(255, 255, 255, alpha));
    text.setOutlineColor(sf::Color(textOutlineColor.r, textOutlineColor.g, textOutlineColor.b, alpha));
    batch.add(text);
}

[[nodiscard]] sf::RenderStates atlasStates(const TextureAtlas& atlas)
{
    sf::RenderStates states; // alpha blending, identity, no shader
    states.texture = &atlas.getTexture();
    return states;
}

void drawBackground(sf::RenderTarget& target, const sf::Texture& backgroundTexture)
{
    // At the world origin, at the texture's own size, neither scaled nor repeated.
    const sf::Sprite background(backgroundTexture);
    target.draw(background);
}
} // namespace

WorldBatchScratch::WorldBatchScratch(const Font& font) : rewardText(font, {}, 16)
{
    resetRewardText(rewardText);
}

RenderResources::RenderResources(const TextureAtlas& atlasIn, const AtlasRects& rectsIn, const Font& fontIn,
                                 const sf::Texture& backgroundTextureIn, const sf::Texture& logoTextureIn,
                                 Text& moneyTextIn, Text& comboTextIn, CPUDrawableBatch& batchIn) :
atlas(atlasIn),
rects(rectsIn),
font(fontIn),
backgroundTexture(backgroundTextureIn),
logoTexture(logoTextureIn),
moneyText(moneyTextIn),
comboText(comboTextIn),
batch(batchIn),
scratch(fontIn)
{
}

sf::View makeMinimapView()
{
    return sf::View(sf::Vector2f(13320.f, 7340.f), sf::Vector2f(27320.f, 15360.f));
}

sf::Color rangeRingColor(const Cat& cat, float cooldown)
{
    sf::Color color = ringColorByType[static_cast<std::size_t>(cat.type)];
    // A carried cat (negative timer) shows no ring at all.
    color.a = cat.cooldownTimer < 0.f ? 0 : toAlpha(cat.cooldownTimer / cooldown * 128.f);
    return color;
}

void fillWorldBatch(CPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects,
                    WorldBatchScratch& scratch)
{
    batch.clear(); // keeps its storage
    for (CircleShape& ring : scratch.rangeRings)
        resetRangeRing(ring, rects.whiteDot);
    resetRewardText(scratch.rewardText);

    for (const Cat& cat : state.cats)
        addCat(batch, cat, state, scratch.rangeRings[static_cast<std::size_t>(cat.type)]);

    addBubbles(batch, state.bubbles, rects);
    addParticles(batch, state.particles, rects);

    for (const TextParticle& particle : state.textParticles)
        addRewardText(batch, scratch.rewardText, particle);
}

void decayPulse(float& pulseScale, float& pulseRotation, float deltaTimeMs)
{
    // The bump rests at 0 rather than overshooting below it: on a slow or
    // stalled frame the overshoot would shrink the text, or turn it inside
    // out once the scale 1 + 0.2 * bump passes zero.
    if (pulseScale > 0.f)
        pulseScale = std::max(pulseScale - 0.015f * deltaTimeMs, 0.f);

    if (pulseRotation != 0.f)
    {
        const float step = 0.005f * deltaTimeMs;
        if (pulseRotation > 0.f)
            pulseRotation = pulseRotation - step < 0.f ? 0.f : pulseRotation - step;
        else
            pulseRotation = pulseRotation + step > 0.f ? 0.f : pulseRotation + step;
    }
}

void setUpHudTexts(Text& moneyText, Text& comboText)
{
    const auto setUp = [](Text& text, sf::Vector2f position, float outlineThickness)
    {
        text.setPosition(position);
        text.setScale({1.f, 1.f});
        text.setOrigin({0.f, 0.f});
        text.setRotation(0.f);
        text.setLetterSpacing(1.f);
        text.setLineSpacing(1.f);
        text.setFillColor(sf::Color(255, 255, 255, 255));
        text.setOutlineColor(textOutlineColor);
        text.setOutlineThickness(outlineThickness);
        text.setStyle(Text::Regular);
    };
    setUp(moneyText, {15.f, 70.f}, 2.f);
    setUp(comboText, {15.f, 105.f}, 1.5f);
}

void updateMoneyText(Text& moneyText, GameState& state)
{
    char buffer[24]; // "$" and up to 20 digits
    std::snprintf(buffer, sizeof(buffer), "$%zu", static_cast<std::size_t>(state.money));
    moneyText.setString(buffer);

    moneyText.setScale({1.f, 1.f});
    const sf::FloatRect local = moneyText.getLocalBounds();
    moneyText.setOrigin({local.width / 2.f, local.height / 2.f});

    // Pin the top-left corner, whatever the width of the new amount. The
    // bounds still carry last frame's tilt, as the pulse is applied after.
    const sf::FloatRect global = moneyText.getGlobalBounds();
    moneyText.move({15.f - global.left, 70.f - global.top});

    decayPulse(state.moneyPulseScale, state.moneyPulseRotation, state.deltaTimeMs);
    const float scale = 1.f + 0.2f * state.moneyPulseScale;
    moneyText.setScale({scale, scale});
    moneyText.setRotation(state.moneyPulseRotation);
}

void updateComboText(Text& comboText, GameState& state)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "x%lld", static_cast<long long>(state.comboCount) + 1);
    comboText.setString(buffer);

    decayPulse(state.comboPulseScale, state.comboPulseRotation, state.deltaTimeMs);
    const float scale = 1.f + 0.2f * state.comboPulseScale;
    comboText.setScale({scale, scale});
    comboText.setRotation(state.comboPulseRotation);
}

void updateHudShapes(HudShapes& hud, const Text& comboText, const GameState& state)
{
    const sf::FloatRect comboBounds = comboText.getGlobalBounds();
    hud.comboBar.setPosition(comboBounds.left + comboBounds.width, 110.f);
    hud.comboBar.setSize({state.comboTimer * 100.f / 700.f, 20.f}); // 100 px per 700 ms left
    hud.comboBar.setFillColor(sf::Color(255, 255, 255, 75));
    hud.comboBar.setOutlineThickness(0.f);

    hud.minimapFrame.setPosition(15.f, 15.f);
    hud.minimapFrame.setSize({689.f, 44.4f});
    hud.minimapFrame.setFillColor(sf::Color(102, 131, 173, 255));
    hud.minimapFrame.setOutlineColor(sf::Color(255, 255, 255, 255));
    hud.minimapFrame.setOutlineThickness(2.f);

    // Centre x - 683 is the visible world's left edge, 0 to 12294.
    hud.minimapCameraBox.setPosition(15.f + (state.worldView.getCenter().x - 683.f) / 20.f, 15.f);
    hud.minimapCameraBox.setSize({74.3f, 44.4f});
    hud.minimapCameraBox.setFillColor(sf::Color(0, 0, 0, 0));
    hud.minimapCameraBox.setOutlineColor(sf::Color(0, 0, 255, 255));
    hud.minimapCameraBox.setOutlineThickness(2.f);
}

sf::Uint8 logoAlpha(float opacity)
{
    return toAlpha(opacity);
}

float& logoOpacity()
{
    static float opacity = 1000.f;
    return opacity;
}

void drawWorldAndHud(sf::RenderTarget& target, GameState& state, RenderResources& resources)
{
    target.clear(clearColor);

    // World pass.
    target.setView(state.worldView);
    drawBackground(target, resources.backgroundTexture);
    fillWorldBatch(resources.batch, state, resources.rects, resources.scratch);
    const sf::RenderStates batchStates = atlasStates(resources.atlas);
    draw(target, resources.batch, batchStates);

    // HUD pass.
    const sf::View hudView = makeHudView();
    target.setView(hudView);

    updateMoneyText(resources.moneyText, state);
    resources.moneyText.draw(target);

    if (state.comboUnlocked)
    {
        updateComboText(resources.comboText, state);
        resources.comboText.draw(target);
    }

    updateHudShapes(resources.hud, resources.comboText, state);
    target.draw(resources.hud.comboBar); // even with the combo locked: zero wide then
    target.draw(resources.hud.minimapFrame);

    // Minimap pass: the same batch again, through a view of the whole world.
    target.setView(makeMinimapView());
    drawBackground(target, resources.backgroundTexture);
    draw(target, resources.batch, batchStates);

    target.setView(hudView);
    target.draw(resources.hud.minimapCameraBox);
}

void drawLogo(sf::RenderTarget& target, const sf::Texture& logoTexture, float deltaTimeMs)
{
    float& opacity = logoOpacity();
    opacity -= 0.5f * deltaTimeMs;

    sf::Sprite      logo(logoTexture);
    const sf::Vector2u size = logoTexture.getSize();
    logo.setPosition(683.f, 384.f);
    logo.setScale(0.7f, 0.7f);
    logo.setOrigin(static_cast<float>(size.x) / 2.f, static_cast<float>(size.y) / 2.f);
    logo.setColor(sf::Color(255, 255, 255, logoAlpha(opacity)));
    target.draw(logo);
}

void drawFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, ImGuiContext& gui)
{
    drawWorldAndHud(window, state, resources);
    gui.render(window);
    drawLogo(window, resources.logoTexture, state.deltaTimeMs);
    window.display();
}
} // namespace wf
