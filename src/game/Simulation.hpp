#pragma once

namespace wf
{
struct GameState;
struct GameResources;

// The world's share of one frame, after the event pump and the time step:
// camera, bubbles with the player's pops, cat dragging, cats, particles and
// the combo timer. Everything the frame loop runs between measuring the
// time step and the GUI, and nothing that needs a window.
void simulateFrame(GameState& state, const GameResources& resources);
} // namespace wf
