#pragma once

#include <SFML/Audio/SoundStream.hpp>

#include <memory>
#include <optional>
#include <string>

namespace wf
{
// Streamed MP3 music on libmpg123 (SFML 2.5's sf::Music reads no MP3).
// Looping and volume come from sf::SoundStream.
class Mp3Music : public sf::SoundStream
{
public:
    [[nodiscard]] static std::unique_ptr<Mp3Music> openFromFile(const std::string& path);
    ~Mp3Music() override;

    // Length of one pass through the music, from the decoder's frame scan.
    [[nodiscard]] sf::Time getDuration() const;

protected:
    bool onGetData(Chunk& data) override;
    void onSeek(sf::Time timeOffset) override;

private:
    struct Impl;
    Mp3Music();
    std::unique_ptr<Impl> m_impl;
};
} // namespace wf
