#pragma once

#include <algorithm>

namespace wf
{
// The money, combo and cat status texts "pulse" when something happens: a
// scale bump (the text is drawn at 1 + 0.2 x bump) and a tilt, both set by
// the event and moved back toward rest every frame by the same rule.
inline constexpr float pulseScaleDecayPerMs = 0.015f;
inline constexpr float pulseTiltDecayPerMs  = 0.005f;

// The longest step the pulse follows the plain rule for: the bound the paw
// glide keeps too. A 60 Hz display steps 16 to 17 ms, a software
// rasteriser up to about 40; up to 100 ms the bump's last decrement leaves
// it below 0 exactly where the rule puts it, and it rests there until the
// next pulse. Only a longer step (a stall: the window dragged, the machine
// asleep) is held at this step's overshoot, 1.5 below 0, the text at 0.7
// of its size: left alone, a stall's overshoot would shrink the text to
// nothing and, once 1 + 0.2 x bump passes 0, turn it inside out.
inline constexpr float pulseLongestStepMs = 100.f;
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
