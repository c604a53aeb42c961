/*
 * Advances the world by one frame by passing one shared GameState through six updates in a fixed
 * order, so a later update sees what an earlier one changed.
 */
#include "game/Simulation.hpp"

#include "game/Bubbles.hpp"
#include "game/Cats.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Particles.hpp"
#include "game/Popping.hpp"
#include "game/Resources.hpp"

namespace wf
{
void simulateFrame(GameState& state, const GameResources& resources)
{
    updateCamera(state, state.input);
    updateBubbleWorld(state, resources);
    updateCatDragging(state, state.input);
    updateCats(state, resources);
    updateParticles(state, state.deltaTimeMs);
    updateCombo(state, resources.sounds);
}
} // namespace wf
