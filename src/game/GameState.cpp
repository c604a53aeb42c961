#include "game/GameState.hpp"

#include <utility>

namespace wf
{
GameState makeInitialGameState(std::vector<std::string> shuffledCatNames)
{
    // Every other field starts from its member initialiser: the world is
    // empty until the first frame tops it up.
    GameState state;
    state.catNames = std::move(shuffledCatNames);
    return state;
}
} // namespace wf
