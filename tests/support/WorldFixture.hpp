#pragma once

#include "game/GameState.hpp"
#include "game/Resources.hpp"
#include "game/World.hpp"
#include "support/RecordingSoundPlayer.hpp"

#include <SFML/System/Vector2.hpp>

#include <cstddef>

namespace wf
{
class Font;
}

namespace wf::test
{
// Width of the bubble image's atlas rectangle in these fixtures: bubble
// radii are 0.5 * 512 * scale, 10.9 to 26.5 px.
inline constexpr float fixtureBubbleRectWidth = 512.f;

// Atlas rectangles laid out side by side; only their sizes matter to the
// rules (the bubble's width sizes every bubble).
[[nodiscard]] AtlasRects makeFixtureAtlasRects();

// A fresh game state with the real cat names, fixture atlas rectangles, a
// recording sound player and the GameResources that bundle them, with the
// window at 1366 x 768 and the camera at 0.
//
// The world rules never touch the font. Without a real one (that needs a
// GL context) `resources.font` refers to inert storage: only tests that
// pass a real font may make cats through these resources.
struct WorldFixture
{
    explicit WorldFixture(const Font* font = nullptr);

    WorldFixture(const WorldFixture&)            = delete;
    WorldFixture& operator=(const WorldFixture&) = delete;

    // A bubble at `position` with the given radius, at rest (scale matches
    // the radius as makeRandomBubble would give it).
    [[nodiscard]] static Bubble makeBubble(sf::Vector2f position, float radius, BubbleType type = BubbleType::Normal);

    // Appends a bubble and returns its index; sets the target to the number
    // of bubbles so the top-up leaves the world as the test built it.
    u64 addBubble(sf::Vector2f position, float radius, BubbleType type = BubbleType::Normal);

    // One frame's time step of the given length, set where the rules read it.
    void setDeltaTime(float deltaTimeMs);

    GameState            state;
    AtlasRects           rects;
    RecordingSoundPlayer sounds;
    GameResources        resources;

private:
    alignas(std::max_align_t) unsigned char m_fontPlaceholder[256]{};
};
} // namespace wf::test
