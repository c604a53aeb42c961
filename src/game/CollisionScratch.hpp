#pragma once

#include "game/Types.hpp"

#include <cstddef>
#include <cstdint>

namespace wf
{
struct Bubble;
}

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
// SixteenWide in Collisions.cpp): A's places by lane, B's places by lane
// with one block below lane 0, and the radii by bubble, from which both A's
// and B's are read (B's backwards). A run of n bubbles reads radii from 15
// before its first bubble to 15 past its last and A's places up to lane
// n / 2 + 31.
inline constexpr std::size_t laneSlots = (maxRun + 15 + 15) / 16 * 16;
static_assert(maxRun + 15 <= laneSlots && maxRun / 2 + 32 <= laneSlots);

struct CellLanes
{
    alignas(64) float ax[laneSlots];
    alignas(64) float ay[laneSlots];
    alignas(64) float bx[16 + laneSlots];
    alignas(64) float by[16 + laneSlots];
    alignas(64) float radius[16 + laneSlots]; // bubble k at 16 + k
    // 2 (n - 1 - i) in lane i, which the falling blocks compare with the
    // anti-diagonal to find their pairs and the lane handed over.
    alignas(64) std::int32_t doubledFromLast[laneSlots];
    // The cell's bubbles, where the stream takes in each bubble's place
    // when the wave began and where each goes as it leaves.
    Bubble*    bubbles;
    const u64* listed;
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
