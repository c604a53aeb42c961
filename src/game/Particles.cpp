/*
 * Creates short-lived particles and floating reward texts, then ages them until they fade out.
 * Each spawn function appends one fixed recipe of particles to the vector it is given, while
 * updateParticles moves both lists in the state and drops what has turned fully transparent. Both
 * element types carry a ParticleData, so a single motion step serves them. Spawning consumes
 * getRndFloat draws, so adding or removing one shifts the values that later draws of a seeded run
 * receive.
 */
#include "game/Particles.hpp"

#include "game/GameState.hpp"
#include "game/Random.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace wf
{
Particle makeParticle(sf::Vector2f position, ParticleType type, float speedFactor, float sizeFactor)
{
    // Separate statements keep the draw order fixed: a seeded run must
    // replay the same particles.
    ParticleData data{};
    data.position     = position;
    // The factor scales the range after the draw: popBurst's 0.25 gives -0.1875 to 0.1875 units
    // per millisecond on each axis.
    data.velocity.x   = getRndFloat(-0.75f, 0.75f) * speedFactor;
    data.velocity.y   = getRndFloat(-0.75f, 0.75f) * speedFactor;
    data.scale        = getRndFloat(0.08f, 0.27f) * sizeFactor;
    data.gravity      = 0.002f;
    data.opacity      = 1.f;
    // Decay is per millisecond, so a particle lives from about 667 ms (0.0015) to 4000 ms
    // (0.00025).
    data.opacityDecay = getRndFloat(0.00025f, 0.0015f);
    data.rotation     = getRndFloat(0.f, 6.2831855f);
    data.torque       = getRndFloat(-0.002f, 0.002f);
    return Particle{data, type};
}

TextParticle makeRewardText(float x, float y, u64 reward, i32 combo)
{
    TextParticle text{};
    // snprintf cuts anything past 15 characters and always terminates.
    std::snprintf(text.text, sizeof(text.text), "+$%zu", static_cast<std::size_t>(reward));

    ParticleData& data = text.data;
    data.position      = {x, y - 10.f};
    data.velocity.x    = getRndFloat(-0.1f, 0.1f) * 0.5f;
    // The text starts upwards at 0.675 to 0.825 units per millisecond; gravity of 0.0045 turns it
    // downwards after roughly 150 to 183 ms, well within its 500 ms fade.
    data.velocity.y    = getRndFloat(-1.65f, -1.35f) * 0.5f;
    // Each combo step adds 0.05 to the size: combo 0 gives 1.05, combo 10 gives 1.55.
    data.scale         = 1.f + static_cast<float>(combo + 1) * 0.1f * 0.5f;
    data.gravity       = 0.0045f;
    data.opacity       = 1.f;
    data.opacityDecay  = 0.002f;
    data.rotation      = 0.f;
    data.torque        = getRndFloat(-0.002f, 0.002f);
    return text;
}

namespace
{
void advance(ParticleData& data, float dt)
{
    // Velocity changes first, so the position step below already uses the new speed; swapping them
    // would alter every path.
    data.velocity.y += data.gravity * dt;
    data.position += data.velocity * dt;
    data.rotation += data.torque * dt;
    // The clamp stops an overshoot at exactly 0: opacity 0.01 with decay 0.002 over 16 ms would
    // reach -0.022.
    data.opacity = std::clamp(data.opacity - data.opacityDecay * dt, 0.f, 1.f);
}

// Moves every element, then drops the faded ones in place; erase_if keeps
// the survivors' order and the vector's capacity.
template <typename T>
void advanceAndCompact(std::vector<T>& items, float dt)
{
    for (T& item : items)
        advance(item.data, dt);
    std::erase_if(items, [](const T& item) { return item.data.opacity <= 0.f; });
}
} // namespace

namespace
{
// What a recipe appends: `count` particles of one kind, their speed and
// size ranges scaled by the two factors.
struct ParticleRecipe
{
    int          count;
    ParticleType type;
    float        speedFactor;
    float        sizeFactor;
};

// clang-format off
//                                     count  kind                    speed  size
constexpr ParticleRecipe popSparkle    {32,    ParticleType::Normal,  0.5f,  0.5f};
constexpr ParticleRecipe popBurst      {8,     ParticleType::Normal,  0.25f, 1.2f};
constexpr ParticleRecipe starSparkle   {16,    ParticleType::Star,    0.35f, 0.25f};
constexpr ParticleRecipe explosionFire {32,    ParticleType::Fire,    1.f,   3.f};
constexpr ParticleRecipe shineSparkle  {4,     ParticleType::Star,    0.35f, 0.25f};
constexpr ParticleRecipe devilSpark    {8,     ParticleType::Fire,    0.35f, 1.25f};
constexpr ParticleRecipe hexSparkle    {8,     ParticleType::Hex,     0.35f, 0.5f};
// clang-format on

void spawn(std::vector<Particle>& particles, sf::Vector2f at, const ParticleRecipe& recipe)
{
    // Growing the vector may reallocate it, so callers must not keep references or iterators into
    // it across a spawn.
    for (int i = 0; i < recipe.count; ++i)
        particles.push_back(makeParticle(at, recipe.type, recipe.speedFactor, recipe.sizeFactor));
}
} // namespace

void spawnPopSparkle(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, popSparkle);
}

void spawnPopBurst(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, popBurst);
}

void spawnStarSparkle(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, starSparkle);
}

void spawnExplosionFire(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, explosionFire);
}

void spawnShineSparkle(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, shineSparkle);
}

void spawnDevilSpark(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, devilSpark);
}

void spawnHexSparkle(std::vector<Particle>& particles, sf::Vector2f at)
{
    spawn(particles, at, hexSparkle);
}

void updateParticles(GameState& state, float deltaTimeMs)
{
    advanceAndCompact(state.textParticles, deltaTimeMs);
    advanceAndCompact(state.particles, deltaTimeMs);
}
} // namespace wf
