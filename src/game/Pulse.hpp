#pragma once

#include <algorithm>

namespace wf
{
// The money, combo and cat status texts "pulse" when something happens: a
// scale bump (the text is drawn at 1 + 0.2 x bump) and a tilt, both set by
// the event and moved back toward rest every frame by the same rule.
inline constexpr float pulseScaleDecayPerMs = 0.015f;
inline constexpr float pulseTiltDecayPerMs  = 0.005f;

// The longest step the game is built for (the 144 Hz frame, in whole
// milliseconds). The bump's last decrement may leave it below 0, where it
// rests until the next pulse; a step of this length or shorter puts it
// exactly there. A longer step (a slow frame, a stall) falls no further
// below 0 than this step could: left alone, a stalled frame's overshoot
// would shrink the text visibly and, once 1 + 0.2 x bump passes 0, turn it
// inside out.
inline constexpr float pulseLongestStepMs = 7.f;
inline constexpr float pulseScaleFloor    = -(pulseScaleDecayPerMs * pulseLongestStepMs);

// One frame of decay: the bump falls by 0.015 per ms while it is above 0,
// the tilt moves toward 0 by 0.005 per ms and stops there.
inline void decayPulse(float& pulseScale, float& pulseRotation, float deltaTimeMs)
{
    // For steps up to pulseLongestStepMs the floor never binds: a positive
    // bump minus at most the floor's own decrement stays above it.
    if (pulseScale > 0.f)
        pulseScale = std::max(pulseScale - pulseScaleDecayPerMs * deltaTimeMs, pulseScaleFloor);

    if (pulseRotation != 0.f)
    {
        const float step = pulseTiltDecayPerMs * deltaTimeMs;
        if (pulseRotation > 0.f)
            pulseRotation = pulseRotation - step < 0.f ? 0.f : pulseRotation - step;
        else
            pulseRotation = pulseRotation + step > 0.f ? 0.f : pulseRotation + step;
    }
}
} // namespace wf
