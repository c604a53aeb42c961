#pragma once

#include "game/Sound.hpp"
#include "game/Types.hpp"
#include "game/World.hpp"

#include <SFML/System/Vector2.hpp>

namespace wf
{
struct GameState;
struct GameResources;

// Pops the bubble when the pixel position, mapped through the world view,
// lies strictly inside it; returns whether it did.
bool popBubbleIfHit(GameState& state, Bubble& bubble, sf::Vector2f pixelPosition, const GameResources& resources);

// Effects of one pop (text, sound, particles) and, for a bomb, the blast.
// Does not pay `reward` and does not respawn the popped bubble.
void popBubble(GameState& state, BubbleType type, u64 reward, i32 combo, float x, float y, const GameResources& resources);

// Adds to money (saturating) and sets the money pulse.
void addMoney(GameState& state, u64 reward);

// Once per frame, after cats and particles.
void updateCombo(GameState& state, SoundPlayer& sounds);
} // namespace wf
