/*
 * Draws floats from one engine shared by all callers, so a seeded run repeats only while its draws
 * keep the same order.
 */
#include "game/Random.hpp"

#include <cmath>
#include <random>

namespace wf
{
namespace
{
constexpr std::uint32_t engineModulus = 2147483647u; // 2^31 - 1

struct RandomEngine
{
    std::minstd_rand0 engine{1u};
    bool              seeded{false};
};

RandomEngine& randomEngine()
{
    static RandomEngine instance;
    return instance;
}

std::uint32_t reduceSeed(std::uint32_t value)
{
    // 0 and 2147483647 both reduce to 0, a state that multiplying never leaves, so both start from
    // 1.
    const std::uint32_t seed = value % engineModulus;
    return seed == 0u ? 1u : seed;
}
} // namespace

void seedRndFloat(std::uint32_t seed)
{
    RandomEngine& state = randomEngine();
    state.engine.seed(reduceSeed(seed));
    // Keeps the next draw from replacing this seed with one from the device.
    state.seeded = true;
}

float getRndFloat(float min, float max)
{
    RandomEngine& state = randomEngine();
    if (!state.seeded)
    {
        std::random_device device;
        seedRndFloat(static_cast<std::uint32_t>(device()));
    }

    const auto x = static_cast<std::uint32_t>(state.engine());
    // The engine yields 1 .. 2^31 - 2; the float division can round up to 1,
    // which must never leave [0, 1).
    float u = static_cast<float>(x - 1u) / 2147483648.f;
    // The engine's top value, 2147483646, gets here: 2147483645 rounds to 2^31 as a float.
    if (u >= 1.f)
        u = std::nextafter(1.f, 0.f);
    return u * (max - min) + min;
}
} // namespace wf
