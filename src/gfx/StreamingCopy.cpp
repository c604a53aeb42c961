#include "gfx/StreamingCopy.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wf
{
void copyPastCaches(void* to, const void* from, std::size_t bytes)
{
    if (bytes == 0)
        return;
#if defined(__SSE2__)
    auto*       out = static_cast<char*>(to);
    const auto* in  = static_cast<const char*>(from);
    // Streaming stores need a 16-byte aligned destination: the bytes before
    // it go the usual way, and so do the ones after the last whole line.
    std::size_t head = (16 - (reinterpret_cast<std::uintptr_t>(out) & 15u)) & 15u;
    if (head > bytes)
        head = bytes;
    std::memcpy(out, in, head);
    std::size_t i = head;
    for (; i + 64 <= bytes; i += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i + 48), d);
    }
    std::memcpy(out + i, in + i, bytes - i);
    _mm_sfence();
#else
    std::memcpy(to, from, bytes);
#endif
}
} // namespace wf
