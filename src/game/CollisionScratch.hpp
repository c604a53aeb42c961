#pragma once

#include "game/Types.hpp"

#include <cstddef>
#include <cstdint>

namespace wf::collision
{
// Where the fast collision pass copies the cells of one wave: each cell's
// run of bubbles gets slotsPerCell slots, and a padding pair follows the
// last cell.
inline constexpr std::size_t slotsPerCell = 192;
inline constexpr std::size_t maxRun       = slotsPerCell - 8;        // eight-wide sifting reads up to seven past a run's end
inline constexpr std::size_t maxCells     = 7;                       // one wave over 13 rows; more are flushed in parts
inline constexpr std::size_t paddingSlot  = maxCells * slotsPerCell; // and the one after it
inline constexpr std::size_t slotCount    = paddingSlot + 8;
// All pairs i < j of one run, and the anti-diagonals i + j they lie on.
inline constexpr std::size_t maxPairs     = maxRun * (maxRun - 1) / 2;
inline constexpr std::size_t maxDiagonals = 2 * maxRun - 2;
// The kept pairs of a flushed part of a wave, by anti-diagonal: each
// anti-diagonal has room for all its pairs in every cell, rounded up to a
// block of four. Parts of a wave are flushed before they need more.
inline constexpr std::size_t bucketCapacity = maxPairs + 3 * maxDiagonals;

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
    // Where the bubbles of the wave start, one array per value, for the
    // sifting.
    alignas(32) float x[slotCount];
    alignas(32) float y[slotCount];
    alignas(32) float radius2[slotCount];
    // x, y per slot as the pushes move them. They read and write them as
    // eight-byte pairs: a wider read of a pair just written would wait for
    // the write to land.
    alignas(32) float place[2 * slotCount];
    // x, y per slot where the wave found them, radius and squared radius,
    // and how far at most each slot has strayed from where it started
    // (|dx| + |dy|).
    alignas(32) float start[2 * slotCount];
    alignas(32) float size[2 * slotCount];
    alignas(32) float strayed[slotCount];
    // One row's kept pairs (slot a | slot b << 16) in the order sifted; the
    // eight-wide sifting writes up to seven past them.
    std::uint32_t sifted[maxRun + 8];
    // The kept pairs of the wave by anti-diagonal: bucket d from
    // bucketStart[d] to bucketEnd[d].
    std::uint32_t bucketStart[maxDiagonals + 1];
    std::uint32_t bucketEnd[maxDiagonals];
    std::uint32_t buckets[bucketCapacity];
    Cell          cells[maxCells];
    std::size_t   cellCount;
    std::size_t   pairCount; // of the cells collected
    std::size_t   longest;
};
} // namespace wf::collision
