/*
 * Provides a small game world for rule tests that need no window: fixed atlas rectangles, a fresh
 * state and a sound recorder, bundled as GameResources. Tests add resting bubbles, set the time
 * step and then run the rules on the state.
 */
#include "support/WorldFixture.hpp"

#include "gfx/Font.hpp"

#include <SFML/System/Time.hpp>

#include <string>
#include <vector>

namespace wf::test
{
namespace
{
// The font is only ever used through its reference by cat creation; the
// placeholder keeps GameResources constructible in tests without GL.
const Font& fontOrPlaceholder(const Font* font, unsigned char* placeholder)
{
    // The limit equals the size of m_fontPlaceholder in WorldFixture; change both together.
    static_assert(sizeof(Font) <= 256, "placeholder too small for wf::Font");
    return font ? *font : *reinterpret_cast<const Font*>(placeholder);
}
} // namespace

AtlasRects makeFixtureAtlasRects()
{
    AtlasRects rects{};
    rects.whiteDot     = {0.f, 0.f, 1.f, 1.f};
    // Each rectangle is x, y, width, height: the bubble starts at 1 and is 512 wide, so the star
    // bubble begins at 513.
    rects.bubble       = {1.f, 0.f, fixtureBubbleRectWidth, fixtureBubbleRectWidth};
    rects.starBubble   = {513.f, 0.f, 512.f, 512.f};
    rects.bomb         = {1025.f, 0.f, 512.f, 512.f};
    rects.cat          = {0.f, 512.f, 256.f, 256.f};
    rects.unicat       = {256.f, 512.f, 256.f, 256.f};
    rects.devilcat     = {512.f, 512.f, 256.f, 256.f};
    rects.witchcat     = {768.f, 512.f, 256.f, 256.f};
    rects.catPaw       = {0.f, 768.f, 64.f, 64.f};
    rects.unicatPaw    = {64.f, 768.f, 64.f, 64.f};
    rects.devilcatPaw  = {128.f, 768.f, 64.f, 64.f};
    rects.witchcatPaw  = {192.f, 768.f, 64.f, 64.f};
    rects.particle     = {0.f, 832.f, 128.f, 128.f};
    rects.starParticle = {128.f, 832.f, 128.f, 128.f};
    rects.fireParticle = {256.f, 832.f, 128.f, 128.f};
    rects.hexParticle  = {384.f, 832.f, 128.f, 128.f};
    return rects;
}

// Members are initialised in the order of their declaration, so rects and sounds exist before
// resources is built from them.
WorldFixture::WorldFixture(const Font* font) :
state(makeInitialGameState(std::vector<std::string>(90, "Cat"))),
rects(makeFixtureAtlasRects()),
resources{rects, fontOrPlaceholder(font, m_fontPlaceholder), sounds}
{
}

Bubble WorldFixture::makeBubble(sf::Vector2f position, float radius, BubbleType type)
{
    Bubble bubble{};
    bubble.position = position;
    bubble.velocity = {0.f, 0.f};
    // Inverts radius = 0.5 * 512 * scale: a radius of 25.6 gives a scale of 0.1.
    bubble.scale    = radius / (fixtureBubbleRectWidth * 0.5f);
    bubble.radius   = radius;
    bubble.rotation = 0.f;
    bubble.type     = type;
    return bubble;
}

u64 WorldFixture::addBubble(sf::Vector2f position, float radius, BubbleType type)
{
    state.bubbles.push_back(makeBubble(position, radius, type));
    // Overwrites any target a test set earlier, so set a different one after the last bubble.
    state.targetBubbleCount = state.bubbles.size();
    return state.bubbles.size() - 1;
}

void WorldFixture::setDeltaTime(float deltaTimeMs)
{
    state.deltaTimeMs = deltaTimeMs;
    // The cast drops the fraction: for 16.6 the frame time is 16 ms, while deltaTimeMs keeps 16.6.
    state.frameTime   = sf::milliseconds(static_cast<sf::Int32>(deltaTimeMs));
}
} // namespace wf::test
