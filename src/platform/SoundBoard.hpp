#pragma once

#include "game/Sound.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

#include <array>
#include <optional>
#include <string>

namespace wf
{
// The sound files in load order, one per SoundId.
inline constexpr std::array<const char*, soundCount> soundFilePaths{
    "resources/pop.wav",       "resources/shine.ogg",    "resources/click2.wav",  "resources/purrmeow.ogg",
    "resources/grab.ogg",      "resources/drop.ogg",     "resources/scratch.ogg", "resources/buy.ogg",
    "resources/explosion.ogg", "resources/makebomb.ogg", "resources/hex.ogg"};

// Loads a WAV or Ogg Vorbis file into the buffer after checking that it is
// a whole file with at least one sample (SFML 2.5 misbehaves on an empty
// one). Empty result and a line naming the file on sf::err() on failure.
[[nodiscard]] bool loadSoundBuffer(sf::SoundBuffer& buffer, const std::string& path);

// The eleven sound buffers and their sounds. Sounds refer to their buffers
// by address, so the board never moves; members are declared so that every
// sound goes before any buffer, each in reverse order.
class SoundBoard final : public SoundPlayer
{
public:
    SoundBoard()                             = default;
    SoundBoard(const SoundBoard&)            = delete;
    SoundBoard& operator=(const SoundBoard&) = delete;

    [[nodiscard]] sf::SoundBuffer& getBuffer(SoundId id) { return m_buffers[index(id)]; }

    // One sound per buffer, in load order; scratch at volume 35, explosion at
    // 75, all others at 100, every pitch 1. Call once all buffers are filled.
    void               createSounds();
    [[nodiscard]] bool hasSounds() const { return m_sounds[0].has_value(); }

    [[nodiscard]] sf::Sound&       getSound(SoundId id) { return *m_sounds[index(id)]; }
    [[nodiscard]] const sf::Sound& getSound(SoundId id) const { return *m_sounds[index(id)]; }

    void play(SoundId id) override;
    void setPitch(SoundId id, float pitch) override;

private:
    static std::size_t index(SoundId id) { return static_cast<std::size_t>(id); }

    std::array<sf::SoundBuffer, soundCount>          m_buffers;
    std::array<std::optional<sf::Sound>, soundCount> m_sounds;
};
} // namespace wf
