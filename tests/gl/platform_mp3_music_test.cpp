/*
 * Plays a generated MP3 through the music stream and checks its format, looping, stopping, seeking
 * and the refusal of damaged files. Playback runs in real time beside the test, so the tests start
 * it, jump close to the point of interest and poll with a time limit instead of sleeping for a
 * fixed period. The fixture opens a new stream for each test; the test of cut files works without
 * it, on shortened copies in a temporary directory.
 */
#include "platform/Mp3Music.hpp"
#include "support/GameAssets.hpp"

#include <SFML/System/Clock.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/System/Sleep.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The generated game music, played on OpenAL's null output.
std::string musicPath()
{
    return wf::test::resourcePath("hibiscus.mp3").string();
}

// Polls every 10 ms until the condition holds or the limit has passed. The condition is tested
// before the clock, so one that comes true during the last sleep still counts.
bool waitFor(const std::function<bool()>& condition, sf::Time limit = sf::seconds(5))
{
    sf::Clock clock;
    while (!condition())
    {
        if (clock.getElapsedTime() > limit)
            return false;
        sf::sleep(sf::milliseconds(10));
    }
    return true;
}

class Mp3MusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(musicPath())) << "build the wf_resources target first";
        music = wf::Mp3Music::openFromFile(musicPath());
        ASSERT_NE(music, nullptr);
    }

    std::unique_ptr<wf::Mp3Music> music;
};

TEST_F(Mp3MusicTest, OpensAsStereoAtItsRateAndStreams)
{
    EXPECT_EQ(music->getChannelCount(), 2u);
    EXPECT_EQ(music->getSampleRate(), 44100u);
    EXPECT_GE(music->getDuration(), sf::seconds(20.f)) << "the loop should last at least 20 s";

    music->setVolume(75.f);
    music->play();
    EXPECT_EQ(music->getStatus(), sf::SoundStream::Playing);
    EXPECT_TRUE(waitFor([&] { return music->getPlayingOffset() > sf::milliseconds(300); })) << "the stream does not advance";
    EXPECT_FLOAT_EQ(music->getVolume(), 75.f);
}

TEST_F(Mp3MusicTest, LoopsBackToTheStartAtItsEnd)
{
    // Starting 300 ms before the end keeps the wait well inside the five seconds of waitFor(),
    // whatever the length of the music.
    const sf::Time nearEnd = music->getDuration() - sf::milliseconds(300);
    music->setLoop(true);
    music->play();
    music->setPlayingOffset(nearEnd);
    // Without this check the wait below could pass at once: a seek that did nothing would leave
    // the offset under one second.
    ASSERT_GE(music->getPlayingOffset(), nearEnd - sf::milliseconds(1));
    EXPECT_TRUE(waitFor([&] { return music->getPlayingOffset() < sf::seconds(1.f); }))
        << "no loop after " << music->getPlayingOffset().asSeconds() << " s";
    EXPECT_EQ(music->getStatus(), sf::SoundStream::Playing);
    // And it keeps streaming from the start.
    EXPECT_TRUE(waitFor([&] { return music->getPlayingOffset() > sf::milliseconds(400); }));
}

TEST_F(Mp3MusicTest, WithoutLoopingItStopsAtItsEnd)
{
    music->setLoop(false);
    music->play();
    music->setPlayingOffset(music->getDuration() - sf::milliseconds(300));
    EXPECT_TRUE(waitFor([&] { return music->getStatus() == sf::SoundStream::Stopped; }))
        << "still playing at " << music->getPlayingOffset().asSeconds() << " s";
}

TEST_F(Mp3MusicTest, SeekingLandsWhereAsked)
{
    music->play();
    music->setPlayingOffset(sf::seconds(10.f));
    const sf::Time offset = music->getPlayingOffset();
    EXPECT_GE(offset, sf::seconds(10.f));
    // The music plays on between the seek and the reading, so the offset may be a little past ten
    // seconds but not before it.
    EXPECT_LT(offset, sf::seconds(10.5f));
}

TEST(Mp3MusicFile, CutInHalfOrAtTheLastFrameIsRefusedNamingTheFile)
{
    std::ifstream in(musicPath(), std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process id keeps test processes running side by side out of each other's directory.
    const fs::path    dir = fs::temp_directory_path() / ("wf_mp3_" + std::to_string(::getpid()));
    fs::create_directories(dir);

    for (const std::size_t keep : {bytes.size() / 2, bytes.size() - 1, bytes.size() - 600})
    {
        const std::string path = (dir / ("cut" + std::to_string(keep) + ".mp3")).string();
        // The stream is a temporary and closes here, so the decoder sees the whole shortened file.
        // The length is part of the name, which ties the error text to this very cut.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(keep));
        std::ostringstream err;
        std::streambuf*    previous = sf::err().rdbuf(err.rdbuf());
        const bool         opened   = wf::Mp3Music::openFromFile(path) != nullptr;
        sf::err().rdbuf(previous);
        EXPECT_FALSE(opened) << keep << " of " << bytes.size() << " bytes";
        EXPECT_NE(err.str().find(path), std::string::npos) << err.str();
    }
    fs::remove_all(dir);
}
} // namespace
