#pragma once

// Small synthesis kit for the sound effects and the music: a seeded noise
// source, biquad filters, envelopes and the finishing touches every sound
// gets (faded ends, a fixed peak).

#include "Assets.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace wf::gen
{
inline constexpr float twoPi = 6.28318531f;

inline std::size_t samplesFor(float seconds)
{
    return static_cast<std::size_t>(seconds * static_cast<float>(sampleRate) + 0.5f);
}
inline float timeOf(std::size_t i)
{
    return static_cast<float>(i) / static_cast<float>(sampleRate);
}

// Deterministic white noise in [-1, 1).
struct Noise
{
    std::uint64_t state;

    explicit Noise(std::uint64_t seed) :
    state(seed * 0x9E3779B97F4A7C15ULL + 1ULL)
    {
    }

    float next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<float>(state >> 40) / 8388608.f - 1.f;
    }
    float uniform(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }
};

// RBJ-cookbook biquad, direct form I; coefficients can be retuned per
// sample for sweeps.
struct Biquad
{
    float b0 = 1.f, b1 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;
    float x1 = 0.f, x2 = 0.f, y1 = 0.f, y2 = 0.f;

    void lowpass(float hz, float q) { design(hz, q, 0); }
    void highpass(float hz, float q) { design(hz, q, 1); }
    void bandpass(float hz, float q) { design(hz, q, 2); }

    float process(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2            = x1;
        x1            = x;
        y2            = y1;
        y1            = y;
        return y;
    }

private:
    void design(float hz, float q, int kind)
    {
        const float w     = twoPi * std::min(hz, 0.45f * static_cast<float>(sampleRate)) / static_cast<float>(sampleRate);
        const float cw    = std::cos(w);
        const float alpha = std::sin(w) / (2.f * q);
        const float a0    = 1.f + alpha;
        if (kind == 0)
        {
            b0 = (1.f - cw) * 0.5f;
            b1 = 1.f - cw;
            b2 = b0;
        }
        else if (kind == 1)
        {
            b0 = (1.f + cw) * 0.5f;
            b1 = -(1.f + cw);
            b2 = b0;
        }
        else
        {
            b0 = alpha;
            b1 = 0.f;
            b2 = -alpha;
        }
        a1 = -2.f * cw;
        a2 = 1.f - alpha;
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 /= a0;
        a2 /= a0;
    }
};

// Exponential decay with a short linear attack, as a gain at time t.
inline float pluck(float t, float attack, float decay)
{
    if (t < 0.f)
        return 0.f;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Raised-cosine fades at both ends, so no sound starts or stops with a click.
void fadeEnds(std::vector<float>& s, float fadeInSeconds, float fadeOutSeconds);

// Scales to the given peak (linear, below 1).
void normalise(std::vector<float>& s, float peak);

// The usual last step: faded ends, then a fixed peak of about -2 dBFS.
void finishSound(std::vector<float>& s, float fadeIn = 0.003f, float fadeOut = 0.012f, float peak = 0.78f);
} // namespace wf::gen
