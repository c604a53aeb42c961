#pragma once

#include "game/Types.hpp"

#include <SFML/System/Vector2.hpp>

#include <cstddef>
#include <cstdint>

namespace wf
{
enum class BubbleType : std::uint8_t
{
    Normal = 0,
    Star   = 1,
    Bomb   = 2
};
// The last kind's value plus one: a kind added above moves it, and with it
// the size every per-kind table must have.
inline constexpr std::size_t bubbleTypeCount = static_cast<std::size_t>(BubbleType::Bomb) + 1;

struct Bubble
{
    sf::Vector2f position;
    sf::Vector2f velocity;
    float        scale;
    float        radius;
    float        rotation;
    BubbleType   type;
};

enum class ParticleType : std::uint8_t
{
    Normal = 0,
    Star   = 1,
    Fire   = 2,
    Hex    = 3
};
inline constexpr std::size_t particleTypeCount = static_cast<std::size_t>(ParticleType::Hex) + 1;

struct ParticleData
{
    sf::Vector2f position;
    sf::Vector2f velocity;
    float        scale;
    float        gravity;
    float        opacity;
    float        opacityDecay;
    float        rotation;
    float        torque;
};

struct Particle
{
    ParticleData data;
    ParticleType type;
};

// First and last grid column and row a bubble's bounding square overlaps;
// `empty` when it overlaps no cell (then first is above last).
struct CellRange
{
    u64  firstColumn, lastColumn, firstRow, lastRow;
    bool empty;
};

// Where the grid rebuild lists one bubble: the first cell of its range,
// and in `shape` which of the cells right of it (listRight), below it
// (listDown) and diagonally (both) its range also covers. A range wider or
// taller than two cells is listWide and is listed from the full range; a
// bubble in no cell is listNone.
struct GridListing
{
    u32 firstCell;
    u32 shape;

    static constexpr u32 listRight = 1;
    static constexpr u32 listDown  = 2;
    static constexpr u32 listWide  = 4;
    static constexpr u32 listNone  = 8;
};

struct TextParticle
{
    char         text[16]; // NUL-terminated, at most 15 visible characters
    ParticleData data;
};
} // namespace wf
