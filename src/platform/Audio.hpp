#pragma once

#include <memory>
#include <optional>
#include <string>

namespace wf
{
// The audio back end. SFML 2.5 opens OpenAL's default device implicitly and
// only prints when that fails; we open it ourselves so that a machine without
// an output device stops start-up cleanly instead of playing into nothing.
class AudioContext
{
public:
    [[nodiscard]] static std::optional<AudioContext> create();
    ~AudioContext();
    AudioContext(AudioContext&&) noexcept;
    AudioContext& operator=(AudioContext&&) noexcept;

private:
    AudioContext() = default;
    bool m_owns{false};
};

// The system's default playback device, opened on the audio context.
class PlaybackDevice
{
public:
    [[nodiscard]] static std::optional<PlaybackDevice> createDefault(AudioContext& audioContext);
    ~PlaybackDevice();
    PlaybackDevice(PlaybackDevice&&) noexcept;
    PlaybackDevice& operator=(PlaybackDevice&&) noexcept;

    [[nodiscard]] const std::string& getName() const { return m_name; }

private:
    PlaybackDevice() = default;
    std::string m_name;
    bool        m_owns{false};
};
} // namespace wf
