#pragma once

#include "game/Cat.hpp"
#include "game/Types.hpp"
#include "game/World.hpp"

#include <SFML/Graphics/Rect.hpp>
#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace wf
{
struct GameState;
struct GameResources;
struct RealtimeInput;
class Font;

// The 90 names in their fixed order, and a copy shuffled once with its own
// mt19937 seeded from the random device.
[[nodiscard]] const std::vector<std::string>& catNameList();
[[nodiscard]] std::vector<std::string>        makeShuffledCatNames();

[[nodiscard]] const std::string& getNextCatName(GameState& state);

[[nodiscard]] Cat makeCat(GameState& state, CatType type, sf::Vector2f rangeOffset, const sf::FloatRect& bodyRect,
                          const sf::FloatRect& pawRect, const Font& font);

// Drops every carried cat, appends a new one at the mouse that hangs on the
// pointer, and sets the drag latch.
void buyCat(GameState& state, CatType type, const GameResources& resources);

// Left-press hook of the drag latch (called from the input handlers).
void catLeftPressHook(GameState& state);

// Index of the first bubble (in container order, not the nearest) inside
// the circle of `range` around `centre`, only normal ones when
// `normalOnly`; bubbles.size() when there is none. A bubble on the rim is
// outside.
[[nodiscard]] std::size_t firstBubbleInCircle(const std::vector<Bubble>& bubbles, sf::Vector2f centre, float range,
                                              bool normalOnly);

// Per frame, in this order: dragging, then the cats' update and actions.
void updateCatDragging(GameState& state, const RealtimeInput& input);
void updateCats(GameState& state, const GameResources& resources);
} // namespace wf
