#include "platform/Mp3Music.hpp"

#include "platform/AssetFiles.hpp"

#include <SFML/System/Err.hpp>

#include <mpg123.h>

#include <cstdio>
#include <mutex>
#include <ostream>
#include <vector>

namespace wf
{
struct Mp3Music::Impl
{
    mpg123_handle*         handle{nullptr};
    long                   sampleRate{0};
    int                    channelCount{0};
    std::vector<sf::Int16> buffer;
    bool                   failed{false};
    sf::Time               duration{};

    ~Impl()
    {
        if (handle != nullptr)
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }
};

namespace
{
void initialiseMpg123Once()
{
    // Needed by libmpg123 before 1.27 and harmless after; never in parallel.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

void reportOpenFailure(const std::string& path, const char* reason)
{
    sf::err() << "Failed to load music \"" << path << "\": " << reason << std::endl;
}
} // namespace

Mp3Music::Mp3Music() :
m_impl(std::make_unique<Impl>())
{
}

Mp3Music::~Mp3Music()
{
    // The streaming thread calls back into the decoder: stop it before the
    // decoder goes away (sf::SoundStream's own destructor runs too late).
    stop();
}

std::unique_ptr<Mp3Music> Mp3Music::openFromFile(const std::string& path)
{
    // libmpg123 resynchronises over garbage and happily "decodes" a few stray
    // sync bytes, and a file cut short only shows when its end is reached:
    // check the frame structure of the whole file before streaming from it.
    if (!checkAssetFile(path, AssetKind::Mp3))
        return nullptr;

    initialiseMpg123Once();
    std::unique_ptr<Mp3Music> music(new Mp3Music());
    Impl&                     impl = *music->m_impl;

    int error   = MPG123_OK;
    impl.handle = mpg123_new(nullptr, &error);
    if (impl.handle == nullptr)
    {
        reportOpenFailure(path, mpg123_plain_strerror(error));
        return nullptr;
    }
    mpg123_param(impl.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.);

    if (mpg123_open(impl.handle, path.c_str()) != MPG123_OK)
    {
        reportOpenFailure(path, mpg123_strerror(impl.handle));
        return nullptr;
    }

    // SFML plays signed 16-bit samples: ask for nothing else, at any rate.
    mpg123_format_none(impl.handle);
    const long* rates     = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(impl.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    int encoding = 0;
    if (mpg123_getformat(impl.handle, &impl.sampleRate, &impl.channelCount, &encoding) != MPG123_OK)
    {
        reportOpenFailure(path, mpg123_strerror(impl.handle));
        return nullptr;
    }
    if (encoding != MPG123_ENC_SIGNED_16 || impl.sampleRate <= 0 || impl.channelCount < 1 || impl.channelCount > 2)
    {
        reportOpenFailure(path, "unsupported sample format");
        return nullptr;
    }
    if (mpg123_scan(impl.handle) != MPG123_OK || mpg123_length(impl.handle) <= 0)
    {
        reportOpenFailure(path, "no decodable audio");
        return nullptr;
    }
    impl.duration = sf::microseconds(static_cast<sf::Int64>(mpg123_length(impl.handle)) * 1000000 / impl.sampleRate);

    // One second per chunk, as sf::Music does: the stream keeps a few chunks
    // queued, so a frame loop or a machine that stalls for a moment does
    // not starve the music into silence.
    impl.buffer.resize(static_cast<std::size_t>(impl.sampleRate) * static_cast<std::size_t>(impl.channelCount));
    music->initialize(static_cast<unsigned int>(impl.channelCount), static_cast<unsigned int>(impl.sampleRate));
    return music;
}

sf::Time Mp3Music::getDuration() const
{
    return m_impl->duration;
}

bool Mp3Music::onGetData(Chunk& data)
{
    Impl& impl       = *m_impl;
    data.samples     = impl.buffer.data();
    data.sampleCount = 0;
    if (impl.failed)
        return false;

    const std::size_t capacityBytes = impl.buffer.size() * sizeof(sf::Int16);
    std::size_t       filledBytes   = 0;
    int               idleReads     = 0;
    while (filledBytes < capacityBytes)
    {
        std::size_t done   = 0;
        const int   result = mpg123_read(impl.handle, reinterpret_cast<unsigned char*>(impl.buffer.data()) + filledBytes,
                                         capacityBytes - filledBytes, &done);
        filledBytes += done;
        idleReads = done == 0 ? idleReads + 1 : 0;
        if (result == MPG123_DONE)
            break;
        if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) || idleReads > 8)
        {
            // A decode error ends the music: no loop back into the same error.
            sf::err() << "Music stream decoding failed: " << mpg123_strerror(impl.handle) << std::endl;
            impl.failed = true;
            setLoop(false);
            break;
        }
    }

    data.sampleCount = filledBytes / sizeof(sf::Int16);
    return filledBytes == capacityBytes && !impl.failed;
}

void Mp3Music::onSeek(sf::Time timeOffset)
{
    Impl& impl = *m_impl;
    if (impl.failed)
        return;
    const off_t frame = static_cast<off_t>(timeOffset.asMicroseconds() * impl.sampleRate / 1000000);
    if (mpg123_seek(impl.handle, frame, SEEK_SET) < 0)
    {
        sf::err() << "Music stream seek failed: " << mpg123_strerror(impl.handle) << std::endl;
        impl.failed = true;
    }
}
} // namespace wf
