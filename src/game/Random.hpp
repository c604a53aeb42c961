#pragma once

#include <cstdint>

namespace wf
{
// Uniform float in [min, max) from the one minimal-standard engine of the
// game, seeded from the random device on first use.
[[nodiscard]] float getRndFloat(float min, float max);

// Reseeds the engine (seed taken mod 2^31 - 1, 0 becomes 1) so that a run is
// reproducible. Used by tests and benchmarks.
void seedRndFloat(std::uint32_t seed);
} // namespace wf
