// decode_mp3 IN OUT: decodes an MP3 file with libmpg123 into raw 32-bit
// float samples, channels interleaved, and prints "RATE CHANNELS" on one
// line. The sound tests compare what the game played with this.

#include <mpg123.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: decode_mp3 IN OUT\n");
        return 2;
    }
    int            error  = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr || mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0.) != MPG123_OK ||
        mpg123_open(handle, argv[1]) != MPG123_OK)
    {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    long rate     = 0;
    int  channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32)
    {
        std::fprintf(stderr, "no float output for %s\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr)
        return 1;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;)
    {
        std::size_t done   = 0;
        const int   status = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        std::fwrite(buffer.data(), 1, done, out);
        if (status == MPG123_DONE)
            break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
        {
            std::fprintf(stderr, "decoding %s failed\n", argv[1]);
            return 1;
        }
    }
    std::fclose(out);
    mpg123_close(handle);
    mpg123_delete(handle);
    std::printf("%ld %d\n", rate, channels);
    return 0;
}
