#pragma once

#include <cstddef>
#include <cstdint>

namespace wf
{
// The eleven sound effects, in load order.
enum class SoundId : std::uint8_t
{
    Pop,
    Shine,
    Click,
    Meow,
    Grab,
    Drop,
    Scratch,
    Buy,
    Explosion,
    MakeBomb,
    Hex,
    Count
};

inline constexpr std::size_t soundCount = static_cast<std::size_t>(SoundId::Count);

// The one seam through which game logic makes noise. The shell plays real
// sf::Sounds through it; tests record what was asked for.
class SoundPlayer
{
public:
    virtual ~SoundPlayer()                         = default;
    virtual void play(SoundId id)                  = 0;
    virtual void setPitch(SoundId id, float pitch) = 0;
};
} // namespace wf
