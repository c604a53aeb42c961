#pragma once

#include <SFML/System/Vector2.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace wf
{
using u64 = std::uint64_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;

// Size of the world: x in [0, 13660], y in [0, 768] (y grows downwards).
// sf::Vector2 has no constexpr constructor in SFML 2.5.
inline const sf::Vector2f boundaries{13660.f, 768.f};
inline constexpr float    windowWidth  = 1366.f;
inline constexpr float    windowHeight = 768.f;
inline constexpr float    maxCameraX   = 6147.f; // (13660 - 1366) / 2

// A table with one entry per kind of something (bubble, particle, cat,
// sprite image), checked when it is built: a kind added to its enumeration,
// and so to its count, stops every table that lacks its entry from
// compiling instead of leaving that entry zero.
template <std::size_t kindCount, typename T, std::size_t entryCount>
[[nodiscard]] constexpr std::array<T, kindCount> perKind(const T (&entries)[entryCount])
{
    static_assert(entryCount == kindCount, "one entry per kind");
    std::array<T, kindCount> table{};
    for (std::size_t k = 0; k < kindCount; ++k)
        table[k] = entries[k];
    return table;
}
} // namespace wf
