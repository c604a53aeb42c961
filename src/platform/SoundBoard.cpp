/*
 * Checks sound files, loads them into buffers and plays them through one sf::Sound per buffer. The
 * buffers are filled through getBuffer, then createSounds binds a sound to each; until that has
 * run, play and setPitch do nothing.
 */
#include "platform/SoundBoard.hpp"

#include "platform/AssetFiles.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <ostream>
#include <string_view>

namespace wf
{
bool loadSoundBuffer(sf::SoundBuffer& buffer, const std::string& path)
{
    // The suffix match is case-sensitive, and whatever does not end in ".wav" is checked as Ogg.
    const bool      isWav = std::string_view(path).ends_with(".wav");
    const AssetKind kind  = isWav ? AssetKind::Wav : AssetKind::Ogg;
    if (!checkAssetFile(path, kind))
        return false;

    // SFML 2.5 indexes the first sample of an empty file: count them first.
    sf::InputSoundFile file;
    if (!file.openFromFile(path) || file.getSampleCount() == 0 || file.getChannelCount() == 0)
    {
        sf::err() << "Failed to load sound \"" << path << "\": no samples" << std::endl;
        return false;
    }
    if (!buffer.loadFromFile(path))
    {
        sf::err() << "Failed to load sound \"" << path << "\"" << std::endl;
        return false;
    }
    return true;
}

void SoundBoard::createSounds()
{
    for (std::size_t i = 0; i < soundCount; ++i)
    {
        // emplace replaces a sound left by an earlier call, so volume and pitch start from SFML's
        // defaults again.
        m_sounds[i].emplace(m_buffers[i]);
        if (static_cast<SoundId>(i) == SoundId::Scratch)
            m_sounds[i]->setVolume(35.f);
        else if (static_cast<SoundId>(i) == SoundId::Explosion)
            m_sounds[i]->setVolume(75.f);
    }
}

void SoundBoard::play(SoundId id)
{
    // With one sound per id, playing it while it still sounds restarts it from the beginning.
    if (auto& sound = m_sounds[index(id)]; sound.has_value())
        sound->play();
}

void SoundBoard::setPitch(SoundId id, float pitch)
{
    if (auto& sound = m_sounds[index(id)]; sound.has_value())
        sound->setPitch(pitch);
}
} // namespace wf
