#pragma once

#include "game/Types.hpp"

#include <limits>

struct ImFont;

namespace sf
{
class RenderWindow;
}

namespace wf
{
struct GameState;
struct GameResources;
class GuiBinding;
class SoundPlayer;

// A price too large for 64 bits is shown and compared as this value; no
// balance can ever reach it through the shop, so such a row stays disabled.
inline constexpr u64 unpayablePrice = std::numeric_limits<u64>::max();

// basePrice * growth^exponent in single precision, truncated; a price that
// does not fit in 64 bits is the largest 64-bit value (never payable).
[[nodiscard]] u64 shopPrice(float basePrice, float growth, float exponent);

// One row of the "Menu" window; true when bought (money already paid).
bool shopRow(GameState& state, SoundPlayer& sounds, const char* label, const char* valueLabel, float basePrice, float growth,
             float exponent);

// Advances the GUI by state.frameTime and builds the "Menu" window,
// applying purchases. guiFont may be null (tests).
void shopStep(GameState& state, const GameResources& resources, GuiBinding& gui, sf::RenderWindow& window, ImFont* guiFont);

// The "Menu" window pinned 15 px from the display's top-right corner, with
// its rows, inside an ImGui frame that the caller has begun (shopStep after
// the GUI update, or a test's headless frame). guiFont may be null.
void shopWindow(GameState& state, const GameResources& resources, ImFont* guiFont);

// shopWindow's two halves around the rows, for callers that need to act
// inside the window (ImGui ends logging when a window ends).
void beginShopWindow(ImFont* guiFont);
void endShopWindow(ImFont* guiFont);

// The rows only (inside an ImGui frame and window); used by shopWindow and tests.
void shopRows(GameState& state, const GameResources& resources);
} // namespace wf
