// The copy past the caches splits a copy into a head up to a 16-byte
// boundary, whole 64-byte lines and a tail: every split must land each
// byte where memcpy would and touch nothing around the destination.
#include "gfx/StreamingCopy.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
TEST(CopyPastCaches, EveryAlignmentAndLengthAroundTheLines)
{
    const std::size_t     lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 1000, (1u << 20) + 7};
    constexpr std::size_t guard     = 32;
    for (const std::size_t length : lengths)
        for (std::size_t toOffset = 0; toOffset < 17; ++toOffset)
            for (const std::size_t fromOffset : {std::size_t{0}, std::size_t{3}})
            {
                SCOPED_TRACE("length " + std::to_string(length) + ", destination offset " + std::to_string(toOffset) +
                             ", source offset " + std::to_string(fromOffset));
                std::vector<std::uint8_t> source(length + fromOffset);
                for (std::size_t i = 0; i < source.size(); ++i)
                    source[i] = static_cast<std::uint8_t>(i * 7 + 1);
                std::vector<std::uint8_t> destination(guard + toOffset + length + guard, 0xA5);
                wf::copyPastCaches(destination.data() + guard + toOffset, source.data() + fromOffset, length);

                std::size_t wrong = 0;
                for (std::size_t i = 0; i < length; ++i)
                    wrong += destination[guard + toOffset + i] != source[fromOffset + i];
                EXPECT_EQ(wrong, 0u) << "bytes copied wrongly";
                std::size_t touched = 0;
                for (std::size_t i = 0; i < guard + toOffset; ++i)
                    touched += destination[i] != 0xA5;
                for (std::size_t i = guard + toOffset + length; i < destination.size(); ++i)
                    touched += destination[i] != 0xA5;
                EXPECT_EQ(touched, 0u) << "bytes written outside the destination";
            }
}
} // namespace
