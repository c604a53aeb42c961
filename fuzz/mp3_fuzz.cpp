// The music from damaged bytes: opening it as the game does (the frame
// check, then libmpg123), then pulling every chunk the stream would hand
// to the sound card, seeking back to the start as a loop does, and once
// into the middle.

#include "platform/Mp3Music.hpp"

#include <SFML/System/Time.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// The streaming thread calls these; here they are called directly, without
// a sound device or a thread.
struct MusicAccess : wf::Mp3Music
{
    static bool pull(wf::Mp3Music& music, Chunk& chunk) { return (music.*&MusicAccess::onGetData)(chunk); }
    static void seek(wf::Mp3Music& music, sf::Time offset) { (music.*&MusicAccess::onSeek)(offset); }
};

// The music is opened by path, like the game's: one scratch file per process.
std::string scratchPath;

// Chunks are a quarter of a second; a valid input this fuzzer keeps is at
// most a few megabytes, far less than this many chunks.
constexpr int chunkLimit = 20000;

long pullEverything(wf::Mp3Music& music)
{
    long                   samples = 0;
    sf::SoundStream::Chunk chunk{};
    for (int i = 0; i < chunkLimit; ++i)
    {
        const bool more = MusicAccess::pull(music, chunk);
        for (std::size_t s = 0; s < chunk.sampleCount; ++s)
            samples += chunk.samples[s] & 1;
        samples += static_cast<long>(chunk.sampleCount);
        if (!more)
            return samples;
    }
    std::abort(); // a stream that never ends
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char      name[] = "/tmp/wf_mp3_fuzz.XXXXXX";
    const int fd     = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    scratchPath = name;
    std::atexit([] { std::remove(scratchPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(scratchPath.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    std::unique_ptr<wf::Mp3Music> music = wf::Mp3Music::openFromFile(scratchPath);
    if (!music)
        return 0;

    long total = pullEverything(*music);
    MusicAccess::seek(*music, sf::Time::Zero); // what looping does at the end
    total += pullEverything(*music);
    MusicAccess::seek(*music, sf::milliseconds(700));
    total += pullEverything(*music);
    volatile long keep = total;
    (void)keep;
    return 0;
}
