/*
 * Exercises the sound board and the audio device through OpenAL without needing a sound card. The
 * fixture fills one buffer per sound and then creates the sounds from them; its tests read volume,
 * pitch, buffer and status back through getSound(). The other tests compare the list of sound
 * files, open a device, and check in a separate process that a missing output is refused.
 */
#include "platform/Audio.hpp"
#include "platform/SoundBoard.hpp"

#include <SFML/Audio/Sound.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Runs on OpenAL's null output (ctest sets ALSOFT_DRIVERS=null).
class SoundBoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A different short blip per sound, so buffers are told apart by length.
        for (std::size_t i = 0; i < wf::soundCount; ++i)
        {
            // One channel at 44100 Hz: sound 0 gets 1000 samples and sound 3 gets 1030, each a
            // little over 20 ms long.
            const std::vector<sf::Int16> samples(1000 + i * 10, static_cast<sf::Int16>(1000));
            ASSERT_TRUE(board.getBuffer(static_cast<wf::SoundId>(i)).loadFromSamples(samples.data(), samples.size(), 1, 44100));
        }
        // Called after the buffers are loaded, so that the sounds are made from buffers that
        // already hold samples.
        board.createSounds();
    }

    wf::SoundBoard board;
};

TEST_F(SoundBoardTest, SoundsStartAtTheirVolumesWithPitchOneOnTheirOwnBuffers)
{
    for (std::size_t i = 0; i < wf::soundCount; ++i)
    {
        const auto       id             = static_cast<wf::SoundId>(i);
        const sf::Sound& sound          = board.getSound(id);
        const float      expectedVolume = id == wf::SoundId::Scratch ? 35.f : id == wf::SoundId::Explosion ? 75.f : 100.f;
        EXPECT_FLOAT_EQ(sound.getVolume(), expectedVolume) << i;
        EXPECT_FLOAT_EQ(sound.getPitch(), 1.f) << i;
        // Compares addresses: the sound must refer to the board's own buffer, not to a copy. As an
        // ASSERT it also rules out a null pointer before the next line dereferences it.
        ASSERT_EQ(sound.getBuffer(), &board.getBuffer(id)) << i;
        EXPECT_EQ(sound.getBuffer()->getSampleCount(), 1000u + i * 10) << i;
        EXPECT_EQ(sound.getStatus(), sf::Sound::Stopped) << i;
    }
}

TEST_F(SoundBoardTest, PlayAndPitchReachOnlyTheNamedSound)
{
    board.setPitch(wf::SoundId::Pop, 1.75f);
    board.play(wf::SoundId::Meow);
    for (std::size_t i = 0; i < wf::soundCount; ++i)
    {
        const auto id = static_cast<wf::SoundId>(i);
        EXPECT_EQ(board.getSound(id).getStatus() == sf::Sound::Playing, id == wf::SoundId::Meow) << i;
        EXPECT_FLOAT_EQ(board.getSound(id).getPitch(), id == wf::SoundId::Pop ? 1.75f : 1.f) << i;
    }
}

TEST(SoundFiles, AreTheElevenResourcesInLoadOrder)
{
    const std::vector<std::string> expected = {"resources/pop.wav",      "resources/shine.ogg", "resources/click2.wav",
                                               "resources/purrmeow.ogg", "resources/grab.ogg",  "resources/drop.ogg",
                                               "resources/scratch.ogg",  "resources/buy.ogg",   "resources/explosion.ogg",
                                               "resources/makebomb.ogg", "resources/hex.ogg"};
    ASSERT_EQ(wf::soundFilePaths.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(wf::soundFilePaths[i], expected[i]);
}

TEST(AudioDevice, OpensOnTheNullOutput)
{
    // The device is made from the context and declared after it, so it is destroyed first.
    auto context = wf::AudioContext::create();
    ASSERT_TRUE(context.has_value());
    auto device = wf::PlaybackDevice::createDefault(*context);
    ASSERT_TRUE(device.has_value());
    EXPECT_FALSE(device->getName().empty());
}

TEST(AudioDeviceDeathTest, MissingOutputIsRefusedWithAHint)
{
    // OpenAL reads its driver list once per process: try it in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 3 when no device opens and with 0 when one does, and its stderr must
    // match the message as well. The variable is changed in the child alone, so the other tests
    // keep their own output setting.
    EXPECT_EXIT(
        {
            ::setenv("ALSOFT_DRIVERS", "nonexistent", 1);
            auto context = wf::AudioContext::create();
            auto device  = context ? wf::PlaybackDevice::createDefault(*context) : std::nullopt;
            std::exit(device.has_value() ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "no audio output device.*set ALSOFT_DRIVERS=null to run without a sound card");
}
} // namespace
