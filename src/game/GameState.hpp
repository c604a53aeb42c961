#pragma once

#include "game/Cat.hpp"
#include "game/CollisionScratch.hpp"
#include "game/Input.hpp"
#include "game/Types.hpp"
#include "game/World.hpp"

#include <SFML/Graphics/View.hpp>
#include <SFML/System/Time.hpp>
#include <SFML/System/Vector2.hpp>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace wf
{
// Everything the frame loop keeps from one frame to the next.
struct GameState
{
    // Economy and progression
    u64                              money{0};
    bool                             comboUnlocked{false};
    i32                              comboCount{0};
    float                            comboTimer{0.f};
    float                            comboDuration{600.f};
    bool                             longerComboBought{false};
    bool                             moreBubblesBought{false};
    u64                              targetBubbleCount{250};
    std::array<u64, bubbleTypeCount> bubbleValueByType = perKind<bubbleTypeCount, u64>({1, 25, 1});
    std::array<float, catTypeCount>  catCooldownByType = perKind<catTypeCount>({1000.f, 2000.f, 5000.f, 1000.f, 1000.f});
    std::array<float, catTypeCount>  catRangeByType    = perKind<catTypeCount>({96.f, 64.f, 48.f, 256.f, 96.f});
    std::vector<std::string>         catNames; // 90 names in shuffled order
    u32                              nextCatName{0};

    // World contents
    std::vector<Bubble>       bubbles;
    std::vector<Cat>          cats;
    std::vector<Particle>     particles;
    std::vector<TextParticle> textParticles;

    // Spatial grid (64 px cells)
    u64              gridColumns{215};
    u64              gridRows{13};
    std::vector<u64> gridCellStart;
    std::vector<u64> gridCellCursor;
    std::vector<u64> gridCellBubbles;
    // Scratch of the rebuild, one per bubble, and whether any bubble spans
    // more than two columns or rows.
    std::vector<GridListing> gridBubbleListings;
    bool                     gridListsWideBubble{false};
    // Scratch of the rebuild's count: four per cell, how many small
    // listings start there with each shape.
    std::vector<u32> gridShapeCounts;
    // Where the collision pass works on copies of a wave's cells.
    collision::Scratch collisionScratch{};

    // One stamp per bubble so that a bomb blast pays each bubble at most
    // once, even when the bubble is listed in several of the visited cells.
    // Grown with `bubbles`; a blast only compares and writes stamps.
    std::vector<u32> blastStamps;
    u32              lastBlastStamp{0};

    // HUD pulses
    float moneyPulseScale{0.f};
    float moneyPulseRotation{0.f};
    float comboPulseScale{0.f};
    float comboPulseRotation{0.f};

    // Camera and pointer
    float                       cameraX{0.f};
    bool                        isDragging{false};
    float                       dragAnchorX{0.f};
    std::map<u32, sf::Vector2f> fingerPositions;
    sf::Vector2f                lastTouchPosition{0.f, 0.f};
    bool                        usingTouch{false};
    bool                        catDragEnabled{false};

    // Values of the current frame
    float         deltaTimeMs{0.f};
    sf::Time      frameTime{};
    sf::Vector2f  clickPosition{0.f, 0.f};
    bool          clickPending{false};
    sf::Vector2f  mouseWorldPosition{0.f, 0.f};
    sf::View      worldView{makeWorldView(0.f)};
    RealtimeInput input{}; // this frame's polled keyboard and mouse state
};

// The initial state with the given (already shuffled) cat names.
[[nodiscard]] GameState makeInitialGameState(std::vector<std::string> shuffledCatNames);
} // namespace wf
