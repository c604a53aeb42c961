#include "game/Render.hpp"

#include "game/Cat.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Pulse.hpp"
#include "game/Resources.hpp"
#include "game/World.hpp"
#include "gfx/ClearBeyond.hpp"
#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/PersistentGPUDrawableBatch.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/SpriteQuad.hpp"
#include "gfx/TextureAtlas.hpp"
#include "platform/ImGuiBinding.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <algorithm>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
const std::array<sf::Color, catTypeCount> ringColorByType = perKind<catTypeCount, sf::Color>({
    {0, 0, 255},  // Normal
    {64, 0, 128}, // Uni
    {255, 0, 0},  // Devil
    {0, 255, 0},  // Witch
    {255, 0, 0},  // Astro
});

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

template <typename Batch>
void addCat(Batch& batch, const Cat& cat, const GameState& state, CircleShape& ring, DrawPath path)
{
    batch.add(cat.bodySprite);
    batch.add(cat.pawSprite);

    const std::size_t type   = static_cast<std::size_t>(cat.type);
    const float       radius = state.catRangeByType[type];
    ring.setRadius(radius);
    ring.setOrigin({radius, radius});
    ring.setPosition(cat.position + cat.rangeOffset);
    ring.setOutlineColor(rangeRingColor(cat, state.catCooldownByType[type]));
    // The ring's fill is fully transparent: blended, it leaves every pixel
    // of a disc up to 256 px across as it was, in the world and the minimap.
    if (path == DrawPath::Lean)
        batch.addOutline(ring);
    else
        batch.add(ring);

    batch.add(cat.nameText);
    batch.add(cat.statusText);
}

// What writing a quad needs of its kind's image.
struct ImageLook
{
    float            width, height; // of the image's atlas rectangle
    detail::QuadSkin skin;
};

std::size_t bubbleKind(BubbleType type)
{
    return static_cast<std::size_t>(type) < bubbleTypeCount ? static_cast<std::size_t>(type) : 0;
}

std::size_t particleKind(ParticleType type)
{
    return static_cast<std::size_t>(type) < particleTypeCount ? static_cast<std::size_t>(type) : 0;
}

void writeBubble(sf::Vertex* corners, const Bubble& bubble, const ImageLook& look)
{
    const Transform transform = detail::makeTransform(bubble.position, {bubble.scale, bubble.scale},
                                                      {look.width / 2.f, look.height / 2.f}, bubble.rotation);
    detail::writeQuad(corners, transform, look.width, look.height, look.skin);
}

// White at the particle's opacity, or-ed into a skin of all zero bytes.
std::uint32_t particleTint(float opacity)
{
    sf::Color colour = opaqueWhite;
    colour.a         = toAlpha(opacity * 255.f);
    return detail::colourBits(colour);
}

void writeParticle(sf::Vertex* corners, const Particle& particle, const ImageLook& look)
{
    // Particles turn about the top-left corner of their image: origin (0, 0).
    const Transform transform = detail::makeTransform(particle.data.position, {particle.data.scale, particle.data.scale},
                                                      {0.f, 0.f}, particle.data.rotation);
    detail::writeQuad(corners, transform, look.width, look.height, look.skin, particleTint(particle.data.opacity));
}

#if defined(__SSE2__)
// Four transforms, one to a lane.
struct FourTransforms
{
    __m128 a00, a01, a02, a10, a11, a12;
};

// makeTransform's arithmetic for four items at once, lane by lane the same
// float operations.
[[gnu::always_inline]] inline FourTransforms makeFourTransforms(__m128 x, __m128 y, __m128 scale, __m128 originX, __m128 originY,
                                                                __m128 sine, __m128 cosine)
{
    const __m128 sign   = _mm_set1_ps(-0.f);
    const __m128 sxc    = _mm_mul_ps(scale, cosine);
    const __m128 sxs    = _mm_mul_ps(scale, sine);
    const __m128 minusX = _mm_xor_ps(originX, sign);
    // The scale is the same on both axes: syc is sxc and sys is sxs.
    return FourTransforms{sxc,
                          _mm_xor_ps(sxs, sign),
                          _mm_add_ps(_mm_add_ps(_mm_mul_ps(minusX, sxc), _mm_mul_ps(originY, sxs)), x),
                          sxs,
                          sxc,
                          _mm_add_ps(_mm_sub_ps(_mm_mul_ps(minusX, sxs), _mm_mul_ps(originY, sxc)), y)};
}

// writeQuad for four items, lane l with look[l] and tints[l].
[[gnu::always_inline]] inline void writeFourQuads(sf::Vertex* corners, const FourTransforms& t, const ImageLook* const look[4],
                                                  const std::uint32_t tints[4])
{
    const __m128 sign  = _mm_set1_ps(-0.f);
    const __m128 w     = _mm_andnot_ps(sign, _mm_setr_ps(look[0]->width, look[1]->width, look[2]->width, look[3]->width));
    const __m128 h     = _mm_andnot_ps(sign, _mm_setr_ps(look[0]->height, look[1]->height, look[2]->height, look[3]->height));
    const __m128 downX = _mm_mul_ps(t.a01, h);
    const __m128 downY = _mm_mul_ps(t.a11, h);
    __m128       top0  = t.a02;
    __m128       top1  = t.a12;
    __m128       top2  = _mm_add_ps(t.a02, _mm_mul_ps(t.a00, w));
    __m128       top3  = _mm_add_ps(t.a12, _mm_mul_ps(t.a10, w));
    __m128       bot0  = _mm_add_ps(top0, downX);
    __m128       bot1  = _mm_add_ps(top1, downY);
    __m128       bot2  = _mm_add_ps(top2, downX);
    __m128       bot3  = _mm_add_ps(top3, downY);
    // Lanes are items; after these, registers are.
    _MM_TRANSPOSE4_PS(top0, top1, top2, top3);
    _MM_TRANSPOSE4_PS(bot0, bot1, bot2, bot3);

    detail::storeQuad(corners, top0, bot0, look[0]->skin, detail::quadTint(tints[0]));
    detail::storeQuad(corners + 4, top1, bot1, look[1]->skin, detail::quadTint(tints[1]));
    detail::storeQuad(corners + 8, top2, bot2, look[2]->skin, detail::quadTint(tints[2]));
    detail::storeQuad(corners + 12, top3, bot3, look[3]->skin, detail::quadTint(tints[3]));
}

// Four bubbles that do not turn, written as writeBubble writes them one at
// a time, with makeTransform's sine 0 and cosine 1. Writes nothing and
// returns false when one of them turns (a bomb), and leaves it to
// writeBubble.
bool writeFourUnturnedBubbles(sf::Vertex* corners, const Bubble* b, const ImageLook* looks)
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

    const ImageLook* const look[4] = {&looks[bubbleKind(b[0].type)], &looks[bubbleKind(b[1].type)], &looks[bubbleKind(b[2].type)],
                                      &looks[bubbleKind(b[3].type)]};
    const __m128           two     = _mm_set1_ps(2.f);
    // Origin at the image's centre.
    const __m128 originX = _mm_div_ps(_mm_setr_ps(look[0]->width, look[1]->width, look[2]->width, look[3]->width), two);
    const __m128 originY = _mm_div_ps(_mm_setr_ps(look[0]->height, look[1]->height, look[2]->height, look[3]->height), two);
    const __m128 scale   = _mm_movelh_ps(_mm_unpacklo_ps(q0, q1), _mm_unpacklo_ps(q2, q3));
    const FourTransforms transforms = makeFourTransforms(_mm_movelh_ps(p01, p23), _mm_movehl_ps(p23, p01), scale, originX,
                                                         originY, _mm_setzero_ps(), _mm_set1_ps(1.f));
    const std::uint32_t  noTint[4]  = {};
    writeFourQuads(corners, transforms, look, noTint);
    return true;
}

// Four particles, written as writeParticle writes them one at a time:
// toAlpha and sineCosine lane by lane with the same operations, the table
// read lane by lane.
void writeFourParticles(sf::Vertex* corners, const Particle* p, const ImageLook* looks, const float* table)
{
    const ImageLook* const look[4] = {&looks[particleKind(p[0].type)], &looks[particleKind(p[1].type)],
                                      &looks[particleKind(p[2].type)], &looks[particleKind(p[3].type)]};
    const __m128 x        = _mm_setr_ps(p[0].data.position.x, p[1].data.position.x, p[2].data.position.x, p[3].data.position.x);
    const __m128 y        = _mm_setr_ps(p[0].data.position.y, p[1].data.position.y, p[2].data.position.y, p[3].data.position.y);
    const __m128 scale    = _mm_setr_ps(p[0].data.scale, p[1].data.scale, p[2].data.scale, p[3].data.scale);
    const __m128 opacity  = _mm_setr_ps(p[0].data.opacity, p[1].data.opacity, p[2].data.opacity, p[3].data.opacity);
    const __m128 rotation = _mm_setr_ps(p[0].data.rotation, p[1].data.rotation, p[2].data.rotation, p[3].data.rotation);
    const __m128 zero     = _mm_setzero_ps();

    // White at toAlpha(opacity * 255): 0 unless above 0, 255 from 255 up,
    // truncated between.
    const __m128  value = _mm_mul_ps(opacity, _mm_set1_ps(255.f));
    const __m128i full  = _mm_castps_si128(_mm_cmpge_ps(value, _mm_set1_ps(255.f)));
    const __m128i capped =
        _mm_or_si128(_mm_andnot_si128(full, _mm_cvttps_epi32(value)), _mm_and_si128(full, _mm_set1_epi32(255)));
    const __m128i             alpha = _mm_and_si128(capped, _mm_castps_si128(_mm_cmpgt_ps(value, zero)));
    const __m128i             white = _mm_set1_epi32(static_cast<int>(detail::colourBits(opaqueWhite) & 0x00FFFFFFu));
    alignas(16) std::uint32_t tints[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(tints), _mm_or_si128(_mm_slli_epi32(alpha, 24), white));

    // The table index of each angle (its product is below 2^16, where
    // int32 and uint32 conversions agree); exactly 0 and 1 where it is 0.
    const __m128  wrapped   = detail::wrapFourRadians(rotation);
    const __m128i tableMask = _mm_set1_epi32(static_cast<int>(detail::sineTableSize - 1));
    const __m128i index = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(wrapped, _mm_set1_ps(detail::indexPerRadian))), tableMask);
    alignas(16) std::uint32_t sineAt[4], cosineAt[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sineAt), index);
    _mm_store_si128(reinterpret_cast<__m128i*>(cosineAt),
                    _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(static_cast<int>(detail::quarterTurn))), tableMask));
    const __m128 tableSine   = _mm_setr_ps(table[sineAt[0]], table[sineAt[1]], table[sineAt[2]], table[sineAt[3]]);
    const __m128 tableCosine = _mm_setr_ps(table[cosineAt[0]], table[cosineAt[1]], table[cosineAt[2]], table[cosineAt[3]]);
    const __m128 still       = _mm_cmpeq_ps(rotation, zero);
    const __m128 sine        = _mm_andnot_ps(still, tableSine);
    const __m128 cosine      = _mm_or_ps(_mm_andnot_ps(still, tableCosine), _mm_and_ps(still, _mm_set1_ps(1.f)));

    writeFourQuads(corners, makeFourTransforms(x, y, scale, zero, zero, sine, cosine), look, tints);
}
#endif

// Bubbles and particles, tens of thousands a frame: their quads are
// written straight into room made for all of them at once, each kind's
// texture coordinates and colour worked out once. A kind outside its
// enumeration draws as the plain one, as bubbleRect and particleRect do.
template <typename Batch>
void addBubbles(Batch& batch, const std::vector<Bubble>& bubbles, const AtlasRects& rects)
{
    ImageLook looks[bubbleTypeCount];
    for (std::size_t k = 0; k < bubbleTypeCount; ++k)
    {
        const sf::FloatRect& rect = bubbleRect(rects, static_cast<BubbleType>(k));
        looks[k]                  = ImageLook{rect.width, rect.height, detail::makeQuadSkin(rect, opaqueWhite)};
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

template <typename Batch>
void addParticles(Batch& batch, const std::vector<Particle>& particles, const AtlasRects& rects)
{
    ImageLook looks[particleTypeCount];
    for (std::size_t k = 0; k < particleTypeCount; ++k)
    {
        const sf::FloatRect& rect = particleRect(rects, static_cast<ParticleType>(k));
        looks[k] = ImageLook{rect.width, rect.height, detail::makeQuadSkin(rect, sf::Color::Transparent)}; // tinted per particle
    }

    sf::Vertex*       corners = batch.appendSpriteQuads(particles.size());
    const std::size_t count   = particles.size();
    std::size_t       i       = 0;
#if defined(__SSE2__)
    const float* table = detail::sineTable();
    for (; i + 4 <= count; i += 4)
        writeFourParticles(corners + 4 * i, &particles[i], looks, table);
#endif
    for (; i < count; ++i)
        writeParticle(corners + 4 * i, particles[i], looks[particleKind(particles[i].type)]);
}

template <typename Batch>
void addRewardText(Batch& batch, Text& text, const TextParticle& particle)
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

// `states` already carry the batch's own transform.
void drawWorldBatch(sf::RenderTarget& target, const CPUDrawableBatch& batch, const UploadedTriangles& uploaded,
                    const sf::RenderStates& states, bool useUpload)
{
    if (useUpload)
        drawUploadedTriangles(target, uploaded, states);
    else
    {
        const CPUStorage& storage = batch.getStorage();
        drawIndexedTriangles(target, storage.vertices.data(), storage.vertices.size(), storage.indices.data(),
                             storage.indices.size(), states);
    }
}

// Whether the background is drawn without blending: then it overwrites
// every sample it covers, whatever was drawn there before.
[[nodiscard]] bool backgroundOverwrites(const RenderResources& resources)
{
    return resources.drawPath == DrawPath::Lean && resources.backgroundOpaque;
}

void drawBackground(sf::RenderTarget& target, const RenderResources& resources)
{
    const bool lean = resources.drawPath == DrawPath::Lean;

    // Nearest filtering costs the software rasteriser far less per pixel
    // than smooth, and where the view maps texels to pixels it gives the
    // same colours. SFML sets the filter only when it changes.
    resources.backgroundTexture.setSmooth(!lean || !mapsTexelsToPixels(target.getView(), target.getSize()));

    // Blending an opaque texel over anything gives the texel: without
    // blending the rasteriser need not read what lies under it.
    sf::RenderStates states; // alpha blending
    if (backgroundOverwrites(resources))
        states.blendMode = sf::BlendNone;

    // At the world origin, at the texture's own size, neither scaled nor repeated.
    const sf::Sprite background(resources.backgroundTexture);
    target.draw(background, states);
}

// The minimap frame as SFML draws the shape, except for the part of the fill
// inside `hidden` (the shape's local coordinates): the minimap background
// is drawn over it opaque and unblended, so nothing there would show.
void drawFrameAroundHidden(sf::RenderTarget& target, const sf::RectangleShape& frame, const sf::FloatRect& hidden)
{
    sf::RenderStates states;
    states.transform = frame.getTransform();

    // The fill minus the hidden rectangle: the bands above and below it,
    // then to its left and right.
    const sf::Vector2f         size    = frame.getSize();
    const float                top     = std::max(hidden.top, 0.f);
    const float                bottom  = std::min(hidden.top + hidden.height, size.y);
    const float                left    = std::max(hidden.left, 0.f);
    const float                right   = std::min(hidden.left + hidden.width, size.x);
    const sf::FloatRect        bands[] = {{0.f, 0.f, size.x, top},
                                          {0.f, bottom, size.x, size.y - bottom},
                                          {0.f, top, left, bottom - top},
                                          {right, top, size.x - right, bottom - top}};
    std::array<sf::Vertex, 24> fill;
    std::size_t                n = 0;
    for (const sf::FloatRect& band : bands)
    {
        if (band.width <= 0.f || band.height <= 0.f)
            continue;
        const sf::Vector2f a{band.left, band.top}, b{band.left + band.width, band.top},
            c{band.left + band.width, band.top + band.height}, d{band.left, band.top + band.height};
        for (const sf::Vector2f corner : {a, b, c, a, c, d})
            fill[n++] = sf::Vertex(corner, frame.getFillColor());
    }
    target.draw(fill.data(), n, sf::Triangles, states);

    // SFML's outline of a rectangle: each corner and the corner pushed out
    // by the thickness along both sides' outward normals, round and closed.
    const float                      t       = frame.getOutlineThickness();
    const sf::Color                  color   = frame.getOutlineColor();
    const std::array<sf::Vertex, 10> outline = {sf::Vertex({0.f, 0.f}, color),       sf::Vertex({-t, -t}, color),
                                                sf::Vertex({size.x, 0.f}, color),    sf::Vertex({size.x + t, -t}, color),
                                                sf::Vertex({size.x, size.y}, color), sf::Vertex({size.x + t, size.y + t}, color),
                                                sf::Vertex({0.f, size.y}, color),    sf::Vertex({-t, size.y + t}, color),
                                                sf::Vertex({0.f, 0.f}, color),       sf::Vertex({-t, -t}, color)};
    target.draw(outline.data(), outline.size(), sf::TriangleStrip, states);
}

// Where the minimap background lands in HUD coordinates: the HUD and the
// minimap views both span the whole window, whatever its size.
sf::FloatRect minimapBackgroundOnHud(sf::Vector2u backgroundSize)
{
    const sf::View     minimap = makeMinimapView();
    const sf::Vector2f corner  = minimap.getCenter() - minimap.getSize() / 2.f;
    const sf::Vector2f scale{windowWidth / minimap.getSize().x, windowHeight / minimap.getSize().y};
    return {-corner.x * scale.x, -corner.y * scale.y, static_cast<float>(backgroundSize.x) * scale.x,
            static_cast<float>(backgroundSize.y) * scale.y};
}

void drawMinimapFrame(sf::RenderTarget& target, const RenderResources& resources)
{
    const sf::RectangleShape& frame = resources.hud.minimapFrame;
    // The outline below is SFML's for an outward outline on an unturned,
    // unscaled rectangle, and the background only hides what it overwrites.
    if (!backgroundOverwrites(resources) || frame.getRotation() != 0.f || frame.getScale() != sf::Vector2f(1.f, 1.f) ||
        frame.getOrigin() != sf::Vector2f(0.f, 0.f) || frame.getOutlineThickness() < 0.f)
    {
        target.draw(frame);
        return;
    }
    // A quarter unit inside the background's edges, so that rounding
    // between the two views leaves no sample uncovered by both.
    const sf::FloatRect background = minimapBackgroundOnHud(resources.backgroundTexture.getSize());
    const sf::Vector2f  at         = frame.getPosition();
    drawFrameAroundHidden(
        target, frame,
        {background.left - at.x + 0.25f, background.top - at.y + 0.25f, background.width - 0.5f, background.height - 0.5f});
}
} // namespace

WorldBatchScratch::WorldBatchScratch(const Font& font) :
rewardText(font, {}, 16)
{
    resetRewardText(rewardText);
}

RenderResources::RenderResources(const TextureAtlas& atlasIn, const AtlasRects& rectsIn, const Font& fontIn,
                                 sf::Texture& backgroundTextureIn, const sf::Texture& logoTextureIn, Text& moneyTextIn,
                                 Text& comboTextIn, CPUDrawableBatch& batchIn) :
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

bool mapsTexelsToPixels(const sf::View& view, sf::Vector2u targetSize)
{
    if (view.getRotation() != 0.f)
        return false;
    // The viewport's size in pixels, rounded as sf::RenderTarget rounds it;
    // its corner is a whole pixel by that rounding.
    const sf::FloatRect& viewport = view.getViewport();
    const auto           pixels   = [](float extent, float fraction) { return static_cast<int>(0.5f + extent * fraction); };
    const sf::Vector2f   size     = view.getSize();
    if (static_cast<float>(pixels(static_cast<float>(targetSize.x), viewport.width)) != size.x ||
        static_cast<float>(pixels(static_cast<float>(targetSize.y), viewport.height)) != size.y)
        return false;
    const sf::Vector2f corner = view.getCenter() - size / 2.f;
    return corner.x == std::floor(corner.x) && corner.y == std::floor(corner.y);
}

bool backgroundHidesClear(const sf::View& view, sf::Vector2u backgroundSize, bool backgroundOpaque)
{
    if (!backgroundOpaque || view.getRotation() != 0.f || view.getViewport() != sf::FloatRect(0.f, 0.f, 1.f, 1.f))
        return false;
    const sf::Vector2f corner = view.getCenter() - view.getSize() / 2.f;
    return corner.x >= 0.f && corner.y >= 0.f && corner.x + view.getSize().x <= static_cast<float>(backgroundSize.x) &&
           corner.y + view.getSize().y <= static_cast<float>(backgroundSize.y);
}

bool isOpaque(const sf::Image& image)
{
    const sf::Vector2u size   = image.getSize();
    const sf::Uint8*   pixels = image.getPixelsPtr();
    const std::size_t  count  = static_cast<std::size_t>(size.x) * size.y;
    sf::Uint8          all    = 255;
    for (std::size_t i = 0; i < count; ++i)
        all &= pixels[4 * i + 3];
    return all == 255;
}

sf::Color rangeRingColor(const Cat& cat, float cooldown)
{
    sf::Color color = ringColorByType[static_cast<std::size_t>(cat.type)];
    // A carried cat (negative timer) shows no ring at all.
    color.a = cat.cooldownTimer < 0.f ? 0 : toAlpha(cat.cooldownTimer / cooldown * 128.f);
    return color;
}

namespace
{
template <typename Batch>
void fillBatch(Batch& batch, const GameState& state, const AtlasRects& rects, WorldBatchScratch& scratch, DrawPath path)
{
    batch.clear(); // keeps its storage
    for (CircleShape& ring : scratch.rangeRings)
        resetRangeRing(ring, rects.whiteDot);
    resetRewardText(scratch.rewardText);

    for (const Cat& cat : state.cats)
        addCat(batch, cat, state, scratch.rangeRings[static_cast<std::size_t>(cat.type)], path);

    addBubbles(batch, state.bubbles, rects);
    addParticles(batch, state.particles, rects);

    for (const TextParticle& particle : state.textParticles)
        addRewardText(batch, scratch.rewardText, particle);
}
} // namespace

void fillWorldBatch(CPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects, WorldBatchScratch& scratch,
                    DrawPath path)
{
    fillBatch(batch, state, rects, scratch, path);
}

void fillWorldBatch(PersistentGPUDrawableBatch& batch, const GameState& state, const AtlasRects& rects,
                    WorldBatchScratch& scratch, DrawPath path)
{
    fillBatch(batch, state, rects, scratch, path);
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
    // World pass. The clear shows only where the background leaves a gap,
    // and beyond the size SFML knows if the window has grown unnoticed.
    if (resources.drawPath == DrawPath::Literal ||
        !backgroundHidesClear(state.worldView, resources.backgroundTexture.getSize(), resources.backgroundOpaque))
        target.clear(clearColor);
    else
        clearBeyond(target, target.getSize(), clearColor);
    target.setView(state.worldView);
    drawBackground(target, resources);
    // The lean path writes the batch straight into GL's buffers where it
    // can, or hands it to GL once for both of its draws; the literal one
    // draws it twice from scratch.
    PersistentGPUDrawableBatch* const gpuBatch   = resources.drawPath == DrawPath::Lean ? resources.gpuBatch : nullptr;
    const bool                        uploadOnce = resources.drawPath == DrawPath::Lean && gpuBatch == nullptr;
    if (gpuBatch != nullptr)
        fillWorldBatch(*gpuBatch, state, resources.rects, resources.scratch, resources.drawPath);
    else
        fillWorldBatch(resources.batch, state, resources.rects, resources.scratch, resources.drawPath);
    const UploadedTriangles worldBatch = uploadOnce ? upload(target, resources.batch) : UploadedTriangles{};
    const sf::RenderStates  states     = atlasStates(resources.atlas);
    const auto              drawBatch  = [&]
    {
        if (gpuBatch != nullptr)
            draw(target, *gpuBatch, states); // applies the batch's transform itself
        else
            drawWorldBatch(target, resources.batch, worldBatch, withBatchTransform(states, resources.batch), uploadOnce);
    };
    drawBatch();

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
    drawMinimapFrame(target, resources);

    // Minimap pass: the same batch again, through a view of the whole world.
    target.setView(makeMinimapView());
    drawBackground(target, resources);
    drawBatch();

    target.setView(hudView);
    target.draw(resources.hud.minimapCameraBox);
}

void drawLogo(sf::RenderTarget& target, const sf::Texture& logoTexture, float deltaTimeMs, DrawPath path)
{
    float& opacity = logoOpacity();
    opacity -= 0.5f * deltaTimeMs;
    const sf::Uint8 alpha = logoAlpha(opacity);
    if (alpha == 0 && path == DrawPath::Lean)
        return;

    sf::Sprite         logo(logoTexture);
    const sf::Vector2u size = logoTexture.getSize();
    logo.setPosition(683.f, 384.f);
    logo.setScale(0.7f, 0.7f);
    logo.setOrigin(static_cast<float>(size.x) / 2.f, static_cast<float>(size.y) / 2.f);
    logo.setColor(sf::Color(255, 255, 255, alpha));
    target.draw(logo);
}

void composeFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, GuiBinding& gui)
{
    drawWorldAndHud(window, state, resources);
    gui.render(window);
    drawLogo(window, resources.logoTexture, state.deltaTimeMs, resources.drawPath);
}

void drawFrame(sf::RenderWindow& window, GameState& state, RenderResources& resources, GuiBinding& gui)
{
    composeFrame(window, state, resources, gui);
    window.display();
}
} // namespace wf
