#include "game/Popping.hpp"

#include "game/Bubbles.hpp"
#include "game/GameState.hpp"
#include "game/Input.hpp"
#include "game/Particles.hpp"
#include "game/Random.hpp"
#include "game/Resources.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace wf
{
namespace
{
constexpr float        cellSize         = 64.f;
constexpr std::int64_t blastReach       = 4; // cells on each side of the blast cell
constexpr u64          blastRewardTimes = 10;

// Cell coordinate of a world coordinate, truncated toward zero and clamped
// into [0, count - 1]. The float is bounded first so the conversion is
// defined for any pointer position.
std::int64_t blastCellCoordinate(float worldCoordinate)
{
    float cell = worldCoordinate / cellSize;
    if (!(cell >= -1.0e6f)) // also NaN
        cell = -1.0e6f;
    if (cell > 1.0e6f)
        cell = 1.0e6f;
    return static_cast<std::int64_t>(cell);
}

std::int64_t clampCell(std::int64_t value, u64 count)
{
    return std::clamp<std::int64_t>(value, 0, static_cast<std::int64_t>(count) - 1);
}

void advanceCombo(GameState& state)
{
    if (!state.comboUnlocked)
    {
        state.comboCount = 1;
        return;
    }

    if (state.comboCount == 0)
    {
        state.comboCount = 1;
        state.comboTimer = state.comboDuration;
        return;
    }

    ++state.comboCount;
    // From the 31st pop on this takes time off instead of adding it.
    state.comboTimer += 150.f - 5.f * static_cast<float>(state.comboCount);
    state.comboPulseScale    = 1.f + 0.2f * static_cast<float>(state.comboCount);
    const float s            = state.comboPulseScale;
    state.comboPulseRotation = getRndFloat(-0.2f * s, 0.2f * s);
}

// Pops every non-bomb bubble listed in the 9 x 9 cells around (x, y), each
// at most once, reading the grid of this frame's rebuild.
void blast(GameState& state, float x, float y, const GameResources& resources)
{
    if (state.gridCellStart.size() != state.gridColumns * state.gridRows + 1)
        return; // no grid yet: nothing is listed anywhere

    if (state.blastStamps.size() < state.bubbles.size())
        state.blastStamps.resize(state.bubbles.size(), 0u);

    if (++state.lastBlastStamp == 0u)
    {
        // After 2^32 blasts the stamps start over.
        std::fill(state.blastStamps.begin(), state.blastStamps.end(), 0u);
        state.lastBlastStamp = 1u;
    }
    const u32 stamp = state.lastBlastStamp;

    const std::int64_t blastColumn = blastCellCoordinate(x);
    const std::int64_t blastRow    = blastCellCoordinate(y);

    for (std::int64_t dc = -blastReach; dc <= blastReach; ++dc)
    {
        for (std::int64_t dr = -blastReach; dr <= blastReach; ++dr)
        {
            const auto column = static_cast<u64>(clampCell(blastColumn + dc, state.gridColumns));
            const auto row    = static_cast<u64>(clampCell(blastRow + dr, state.gridRows));
            const u64  cell   = row * state.gridColumns + column;

            for (u64 i = state.gridCellStart[cell]; i < state.gridCellStart[cell + 1]; ++i)
            {
                const u64 index = state.gridCellBubbles[i];
                if (index >= state.bubbles.size() || state.blastStamps[index] == stamp)
                    continue;

                Bubble& caught = state.bubbles[index];
                // Bombs in a blast are not set off, so blasts never chain.
                if (caught.type == BubbleType::Bomb)
                    continue;

                state.blastStamps[index] = stamp;

                const u64 reward = blastRewardTimes * state.bubbleValueByType[static_cast<std::size_t>(caught.type)];
                popBubble(state, caught.type, reward, 1, caught.position.x, caught.position.y, resources);
                addMoney(state, reward);
                respawnBubble(caught, resources.rects.bubble.width);
            }
        }
    }
}
} // namespace

bool popBubbleIfHit(GameState& state, Bubble& bubble, sf::Vector2f pixelPosition, const GameResources& resources)
{
    const sf::Vector2i pixel{static_cast<int>(pixelPosition.x), static_cast<int>(pixelPosition.y)};
    const sf::Vector2f p = mapPixelToCoords(pixel, state.worldView, state.input.windowSize);

    const sf::Vector2f d = p - bubble.position;
    if (!(d.x * d.x + d.y * d.y < bubble.radius * bubble.radius))
        return false;

    advanceCombo(state);

    const BubbleType type   = bubble.type;
    const u64        reward = state.bubbleValueByType[static_cast<std::size_t>(type)] * static_cast<u64>(state.comboCount);

    // The effects go where the pointer is, not at the bubble's centre.
    popBubble(state, type, reward, state.comboCount, p.x, p.y, resources);
    addMoney(state, reward);
    respawnBubble(bubble, resources.rects.bubble.width);
    return true;
}

void popBubble(GameState& state, BubbleType type, u64 reward, i32 combo, float x, float y, const GameResources& resources)
{
    const sf::Vector2f at{x, y};

    state.textParticles.push_back(makeRewardText(x, y, reward, combo));

    resources.sounds.play(SoundId::Pop);
    resources.sounds.setPitch(SoundId::Pop, 1.f + static_cast<float>(combo - 1) / 9.f);

    spawnPopSparkle(state.particles, at);
    spawnPopBurst(state.particles, at);

    if (type == BubbleType::Star)
        spawnStarSparkle(state.particles, at);

    if (type == BubbleType::Bomb)
    {
        resources.sounds.play(SoundId::Explosion);
        spawnExplosionFire(state.particles, at);
        blast(state, x, y, resources);
    }
}

void addMoney(GameState& state, u64 reward)
{
    constexpr u64 most = std::numeric_limits<u64>::max();
    state.money        = reward > most - state.money ? most : state.money + reward;

    state.moneyPulseScale    = 1.f + 0.1f * static_cast<float>(state.comboCount);
    const float s            = state.moneyPulseScale;
    state.moneyPulseRotation = getRndFloat(-0.2f * s, 0.2f * s);
}

void updateCombo(GameState& state, SoundPlayer& sounds)
{
    // Without the upgrade every pop counts as combo 1 and nothing runs, so
    // there is nothing to end.
    if (!state.comboUnlocked)
        return;

    if (state.comboTimer > 0.f)
        state.comboTimer -= state.deltaTimeMs;

    // Also ends a combo whose pops alone took the timer to zero or below.
    if (state.comboCount > 0 && state.comboTimer <= 0.f)
    {
        if (state.comboCount >= 3)
            sounds.play(SoundId::Scratch);
        state.comboCount = 0;
        state.comboTimer = 0.f;
    }
}
} // namespace wf
