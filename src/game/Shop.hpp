#pragma once

#include "game/Types.hpp"

struct ImFont;

namespace sf
{
class RenderWindow;
}

namespace wf
{
struct GameState;
struct GameResources;
class ImGuiContext;
class SoundPlayer;

// basePrice * growth^exponent in single precision, truncated; a price that
// does not fit in 64 bits is the largest 64-bit value (never payable).
[[nodiscard]] u64 shopPrice(float basePrice, float growth, float exponent);

// One row of the "Menu" window; true when bought (money already paid).
bool shopRow(GameState& state, SoundPlayer& sounds, const char* label, const char* valueLabel, float basePrice,
             float growth, float exponent);

// Advances the GUI by state.frameTime and builds the "Menu" window,
// applying purchases. guiFont may be null (tests).
void shopStep(GameState& state, const GameResources& resources, ImGuiContext& gui, sf::RenderWindow& window,
              ImFont* guiFont);

// The rows only (inside an ImGui frame and window); used by shopStep and tests.
void shopRows(GameState& state, const GameResources& resources);
} // namespace wf
