#pragma once

#include "game/Types.hpp"

#include <cstddef>
#include <cstdint>

namespace wf::collision
{
// Where the fast collision pass copies the cells of one wave: each cell's
// run of bubbles gets slotsPerCell slots, with guard slots before the first
// run and a padding pair after the last.
inline constexpr std::size_t slotsPerCell = 192;
inline constexpr std::size_t guardSlots   = 8;                         // eight-wide sifting reads up to six slots before a run
inline constexpr std::size_t maxRun       = slotsPerCell - guardSlots; // and up to six past its end
inline constexpr std::size_t maxCells     = 7;                         // one wave over 13 rows; more are flushed in parts
inline constexpr std::size_t paddingSlot  = guardSlots + maxCells * slotsPerCell; // and the one after it
inline constexpr std::size_t slotCount    = paddingSlot + slotsPerCell;
// A cell's anti-diagonal holds at most maxRun / 2 pairs; the sifting of a
// cell writes up to seven past the pairs it keeps, the pushes pad with
// three.
inline constexpr std::size_t maxCandidates = maxCells * (maxRun / 2) + 8;
// Blocks of eight pairs the eight-wide sifting reads on one anti-diagonal.
inline constexpr std::size_t maxBlocks = maxCells * ((maxRun / 2 + 7) / 8);

struct Cell
{
    u64         begin;
    u64         end;
    std::size_t size;
    std::size_t base; // slot of the run's first bubble
};

// Kept from frame to frame in GameState, so the pass allocates nothing.
// Nothing in it outlives one pass: every pass writes what it reads.
struct Scratch
{
    // x, y per slot. The pushes read and write them as eight-byte pairs: a
    // wider read of a pair just written would wait for the write to land.
    alignas(32) float place[2 * slotCount];
    // Radius and squared radius per slot, and the slot's share of the
    // sifting bound (its reach, see SiftBound).
    alignas(32) float size[2 * slotCount];
    alignas(32) float reach[slotCount];
    // Pairs (slot a | slot b << 16) kept from the anti-diagonal being pushed
    // and from the next one.
    std::uint32_t kept[2][maxCandidates];
    // The eight-wide sifting's blocks on one anti-diagonal: which of its
    // pairs are kept, and the first of them.
    std::uint8_t  blockMask[maxBlocks];
    std::uint32_t blockPair[maxBlocks];
    // Longest first once the wave is flushed: the cells that still have
    // pairs on an anti-diagonal are the first `activeCells`.
    Cell        cells[maxCells];
    std::size_t cellCount;
    std::size_t activeCells;
};
} // namespace wf::collision
