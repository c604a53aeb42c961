// The skyline packer's settings and its error lines.
#include "gfx/RectPacker.hpp"
#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
using wf::test::ErrCapture;

TEST(RectPacker, PlacesFromTheTopLeftAlongTheSkyline)
{
    wf::RectPacker packer({4096, 4096});
    EXPECT_EQ(packer.getSize(), sf::Vector2u(4096, 4096));

    EXPECT_EQ(packer.pack({1, 1}), sf::Vector2u(0, 0));
    // The 1-wide rectangle occupies exactly one column, even though the
    // search rounds widths up to the 2-pixel alignment.
    EXPECT_EQ(packer.pack({1, 1}), sf::Vector2u(1, 0));
    EXPECT_EQ(packer.pack({4094, 50}), sf::Vector2u(2, 0));
    // Lowest top edge wins: under the 1 x 1 rectangles, not under the 4094 x 50.
    EXPECT_EQ(packer.pack({2, 10}), sf::Vector2u(0, 1));
    // The full width only fits below everything so far.
    EXPECT_EQ(packer.pack({4096, 5}), sf::Vector2u(0, 50));
}

// A 4096-wide target searches with widths rounded up to a multiple of 2:
// a 1-pixel gap at the right edge is too narrow even for a 1-wide request,
// which then goes under the wide one instead.
TEST(RectPacker, SearchesWithWidthsRoundedToTwoPixels)
{
    wf::RectPacker packer({4096, 4096});
    EXPECT_EQ(packer.pack({4095, 10}), sf::Vector2u(0, 0));
    EXPECT_EQ(packer.pack({1, 1}), sf::Vector2u(0, 10)) << "not in the 1-pixel column at x = 4095";
    EXPECT_EQ(packer.pack({4093, 3}), sf::Vector2u(1, 10)) << "the 1-wide rectangle occupies one column";
}

TEST(RectPacker, ZeroSizedRequestsFailWithOneLine)
{
    wf::RectPacker packer({4096, 4096});
    struct Case
    {
        sf::Vector2u size;
        const char*  line;
    };
    const Case cases[] = {
        {{0, 10}, "Failure packing rectangle with size {0, 10}: zero-sized coordinate\n"},
        {{10, 0}, "Failure packing rectangle with size {10, 0}: zero-sized coordinate\n"},
        {{0, 0}, "Failure packing rectangle with size {0, 0}: zero-sized coordinate\n"},
    };
    for (const Case& c : cases)
    {
        ErrCapture err;
        EXPECT_FALSE(packer.pack(c.size).has_value());
        EXPECT_EQ(err.text(), c.line);
    }
    // Nothing was reserved by the failures.
    EXPECT_EQ(packer.pack({3, 3}), sf::Vector2u(0, 0));
}

TEST(RectPacker, NoRoomLeavesThePackerUsable)
{
    wf::RectPacker packer({4096, 4096});
    {
        ErrCapture err;
        EXPECT_FALSE(packer.pack({4097, 1}).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {4097, 1}: no room to pack\n");
    }
    {
        ErrCapture err;
        EXPECT_FALSE(packer.pack({1, 4097}).has_value());
        EXPECT_EQ(err.text(), "Failure packing rectangle with size {1, 4097}: no room to pack\n");
    }
    EXPECT_EQ(packer.pack({1, 1}), sf::Vector2u(0, 0));
}

TEST(RectPacker, FillsUpAndThenRefusesWhatNoLongerFits)
{
    wf::RectPacker packer({64, 64});
    for (unsigned int y = 0; y < 64; y += 16)
        for (unsigned int x = 0; x < 64; x += 16)
            EXPECT_EQ(packer.pack({16, 16}), sf::Vector2u(x, y));

    ErrCapture err;
    EXPECT_FALSE(packer.pack({1, 1}).has_value());
    EXPECT_EQ(err.text(), "Failure packing rectangle with size {1, 1}: no room to pack\n");
}

TEST(RectPacker, MovingTransfersTheReservations)
{
    wf::RectPacker first({128, 128});
    ASSERT_EQ(first.pack({128, 100}), sf::Vector2u(0, 0));

    wf::RectPacker second(std::move(first));
    EXPECT_EQ(second.getSize(), sf::Vector2u(128, 128));
    EXPECT_EQ(second.pack({10, 10}), sf::Vector2u(0, 100));

    wf::RectPacker third({16, 16});
    third = std::move(second);
    EXPECT_EQ(third.pack({10, 10}), sf::Vector2u(10, 100));
}
} // namespace
