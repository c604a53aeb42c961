#pragma once

#include "game/Types.hpp"

#include <cstddef>
#include <cstdint>

namespace wf::collision
{
// Where the fast collision pass copies the cells of one wave: each cell's
// run of bubbles gets slotsPerCell slots, with guard slots before the first
// run. Sifting eight wide, a group of two to four cells of similar length
// may be interleaved instead: bubble t of the group's cell g in slot
// groupSlots + t * groupLanes + g. A padding pair follows.
inline constexpr std::size_t slotsPerCell = 192;
inline constexpr std::size_t guardSlots   = 8;                         // eight-wide sifting reads up to six slots before a run
inline constexpr std::size_t maxRun       = slotsPerCell - guardSlots; // and up to six past its end
inline constexpr std::size_t maxCells     = 7;                         // one wave over 13 rows; more are flushed in parts
inline constexpr std::size_t groupSlots   = guardSlots + maxCells * slotsPerCell;
inline constexpr std::size_t groupLanes   = 4;
inline constexpr std::size_t paddingSlot  = groupSlots + groupLanes * maxRun; // and the one after it
inline constexpr std::size_t slotCount    = paddingSlot + slotsPerCell;
// A cell's anti-diagonal holds at most maxRun / 2 pairs; the sifting of a
// cell writes up to seven past the pairs it keeps, the pushes pad with
// three.
inline constexpr std::size_t maxCandidates = maxCells * (maxRun / 2) + 8;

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
    // Radius and squared radius per slot, and the squared radius alone for
    // the sifting.
    alignas(32) float size[2 * slotCount];
    alignas(32) float radius2[slotCount];
    // Pairs (slot a | slot b << 16) kept from the anti-diagonal being pushed
    // and from the next one.
    std::uint32_t kept[2][maxCandidates];
    // Once the wave is flushed, the cells sifted one by one longest first
    // (those that still have pairs on an anti-diagonal are the first
    // `activeCells`), then the `groupCells` of the group, longest first.
    Cell        cells[maxCells];
    std::size_t cellCount;
    std::size_t activeCells;
    std::size_t groupCells;
    std::size_t groupRows;
    // The group's lanes with a bubble in row t, as lane bits of a block of
    // eight pairs whose first four (lanes 0, 1, 4, 5) read row t, and whose
    // second four (lanes 2, 3, 6, 7) read it.
    std::uint8_t firstRowLanes[maxRun];
    std::uint8_t secondRowLanes[maxRun];
};
} // namespace wf::collision
