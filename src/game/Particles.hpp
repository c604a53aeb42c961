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

// Recipes: append to the array at the given point.
void spawnPopSparkle(std::vector<Particle>& particles, sf::Vector2f at);    // 32 Normal, 0.5, 0.5
void spawnPopBurst(std::vector<Particle>& particles, sf::Vector2f at);      // 8 Normal, 0.25, 1.2
void spawnStarSparkle(std::vector<Particle>& particles, sf::Vector2f at);   // 16 Star, 0.35, 0.25
void spawnExplosionFire(std::vector<Particle>& particles, sf::Vector2f at); // 32 Fire, 1, 3
void spawnShineSparkle(std::vector<Particle>& particles, sf::Vector2f at);  // 4 Star, 0.35, 0.25
void spawnDevilSpark(std::vector<Particle>& particles, sf::Vector2f at);    // 8 Fire, 0.35, 1.25
void spawnHexSparkle(std::vector<Particle>& particles, sf::Vector2f at);    // 8 Hex, 0.35, 0.5

// Moves, turns and fades text particles then particles; drops faded ones
// keeping the survivors' order.
void updateParticles(GameState& state, float deltaTimeMs);
} // namespace wf
