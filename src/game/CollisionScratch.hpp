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

// The sixteen-wide pass keeps each cell of a wave in lanes (see
// SixteenWide in Collisions.cpp): A's places and radii by lane, B's places
// by lane with one block below lane 0, B's radii and the places B's stream
// takes in backwards from laneBase. A run of n bubbles reads B's radii from
// laneBase - (n - 1) to laneBase + 14, the places taken in from
// laneBase - (n - 1) to laneBase + 15, A's places up to lane n / 2 + 31 and
// its radii up to n + 14.
inline constexpr std::size_t laneBase  = maxRun - 1;
inline constexpr std::size_t laneSlots = (maxRun + 15 + 15) / 16 * 16;
static_assert(laneBase + 16 <= laneSlots && maxRun + 15 <= laneSlots);

struct CellLanes
{
    alignas(64) float ax[laneSlots];
    alignas(64) float ay[laneSlots];
    alignas(64) float ar[laneSlots];
    alignas(64) float a2[laneSlots];
    alignas(64) float bx[16 + laneSlots];
    alignas(64) float by[16 + laneSlots];
    alignas(64) float br[laneSlots]; // bubble k at laneBase - k
    alignas(64) float b2[laneSlots];
    // Where bubble k was when the wave began, at laneBase + 15 - k: the
    // first block's stream takes it in from lane 15 of a block read from
    // constant slots, as a read of one lane of a block just stored would
    // wait for the store to land.
    alignas(64) float inX[laneSlots];
    alignas(64) float inY[laneSlots];
    // Where each bubble ended, as it left A's stream.
    alignas(64) float fx[laneSlots];
    alignas(64) float fy[laneSlots];
    // 2 (n - 1 - i) in lane i, which the falling blocks compare with the
    // anti-diagonal to find their pairs and the lane handed over.
    alignas(64) std::int32_t doubledFromLast[laneSlots];
};

// A block of sixteen lanes of one of a wave's cells.
struct LaneBlock
{
    CellLanes*    lanes;
    std::uint32_t start; // first lane
    std::uint32_t last;  // the cell's last bubble, n - 1
};
// At most (n + 31) / 32 blocks of either kind per cell.
inline constexpr std::size_t maxLaneBlocks = maxCells * ((maxRun + 31) / 32);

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
    // The sixteen-wide pass's cells, and its blocks of the anti-diagonal
    // at work: those of the cells still taking in bubbles and of those
    // letting them go, each cell's first block apart from the others, as
    // it takes in or lets go of a bubble.
    CellLanes   lanes[maxCells];
    LaneBlock   risingFirst[maxCells];
    LaneBlock   risingUpper[maxLaneBlocks];
    LaneBlock   fallingFirst[maxCells];
    LaneBlock   fallingUpper[maxLaneBlocks];
    std::size_t risingFirstCount;
    std::size_t risingUpperCount;
    std::size_t fallingFirstCount;
    std::size_t fallingUpperCount;
    // Longest first once the wave is flushed: the cells that still have
    // pairs on an anti-diagonal are the first `activeCells`.
    Cell        cells[maxCells];
    std::size_t cellCount;
    std::size_t activeCells;
};
} // namespace wf::collision
