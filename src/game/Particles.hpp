#pragma once

#include "game/Types.hpp"
#include "game/World.hpp"

#include <SFML/System/Vector2.hpp>

#include <vector>

namespace wf
{
struct GameState;

[[nodiscard]] Particle     makeParticle(sf::Vector2f position, ParticleType type, float speedFactor, float sizeFactor);
[[nodiscard]] TextParticle makeRewardText(float x, float y, u64 reward, i32 combo);

// Recipes: append to the array at the given point (how many, of which
// kind, how fast and how large: the table in Particles.cpp).
void spawnPopSparkle(std::vector<Particle>& particles, sf::Vector2f at);
void spawnPopBurst(std::vector<Particle>& particles, sf::Vector2f at);
void spawnStarSparkle(std::vector<Particle>& particles, sf::Vector2f at);
void spawnExplosionFire(std::vector<Particle>& particles, sf::Vector2f at);
void spawnShineSparkle(std::vector<Particle>& particles, sf::Vector2f at);
void spawnDevilSpark(std::vector<Particle>& particles, sf::Vector2f at);
void spawnHexSparkle(std::vector<Particle>& particles, sf::Vector2f at);

// Moves, turns and fades text particles then particles; drops faded ones
// keeping the survivors' order.
void updateParticles(GameState& state, float deltaTimeMs);
} // namespace wf
