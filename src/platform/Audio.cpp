#include "platform/Audio.hpp"

#include <SFML/System/Err.hpp>

#include <AL/alc.h>

#include <ostream>
#include <utility>

namespace wf
{
namespace
{
// Printed whenever OpenAL cannot give us an output device: the most common
// cause is a machine (or a CI container) without a sound card.
constexpr const char* noDeviceHint = "set ALSOFT_DRIVERS=null to run without a sound card";
} // namespace

std::optional<AudioContext> AudioContext::create()
{
    // OpenAL is linked directly, so the library itself is always there; what
    // can be missing is any back end that can enumerate a default device.
    const char* defaultDevice = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    if (defaultDevice == nullptr)
    {
        sf::err() << "Error creating `AudioContext`: OpenAL reports no audio back end -- " << noDeviceHint << std::endl;
        return std::nullopt;
    }

    AudioContext context;
    context.m_owns = true;
    return std::optional<AudioContext>{std::move(context)};
}

AudioContext::~AudioContext() = default;

AudioContext::AudioContext(AudioContext&& rhs) noexcept :
m_owns(std::exchange(rhs.m_owns, false))
{
}

AudioContext& AudioContext::operator=(AudioContext&& rhs) noexcept
{
    m_owns = std::exchange(rhs.m_owns, false);
    return *this;
}

std::optional<PlaybackDevice> PlaybackDevice::createDefault(AudioContext& /* audioContext */)
{
    // Open the default device once to prove it exists, then let it go: SFML
    // opens its own handle on the same default device when the first sound
    // object is created, and two open handles would fight over back ends
    // that write to a single place (the wave writer's file, for one).
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
    {
        sf::err() << "Error opening the default playback device: there is no audio output device -- " << noDeviceHint
                  << std::endl;
        return std::nullopt;
    }

    PlaybackDevice playbackDevice;
    if (const char* name = alcGetString(device, ALC_DEVICE_SPECIFIER); name != nullptr)
        playbackDevice.m_name = name;
    alcCloseDevice(device);

    playbackDevice.m_owns = true;
    return std::optional<PlaybackDevice>{std::move(playbackDevice)};
}

PlaybackDevice::~PlaybackDevice() = default;

PlaybackDevice::PlaybackDevice(PlaybackDevice&& rhs) noexcept :
m_name(std::move(rhs.m_name)),
m_owns(std::exchange(rhs.m_owns, false))
{
}

PlaybackDevice& PlaybackDevice::operator=(PlaybackDevice&& rhs) noexcept
{
    m_name = std::move(rhs.m_name);
    m_owns = std::exchange(rhs.m_owns, false);
    return *this;
}
} // namespace wf
