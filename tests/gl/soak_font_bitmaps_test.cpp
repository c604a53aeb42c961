// A font that brings its own bitmaps. TrueType fonts may carry embedded
// bitmap strikes (EBLC/EBDT) for some sizes, in 1, 2, 4 or 8 bits per
// pixel; FreeType hands them over as they are stored, and the font must
// read each depth as what it is: neither past the end of a row of packed
// pixels nor as coverage bytes that are really packed pixels. A font file
// replaced by another, perfectly valid one is enough to get there.
//
// The fonts here are built byte by byte: one glyph, "A", with an empty
// outline and a 16-pixel strike of a chosen depth whose pixels form a
// known ramp.

#include "gfx/Font.hpp"
#include "platform/AssetFiles.hpp"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/Context.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wf
{
namespace
{
// Big-endian writer for the font's tables.
struct Writer
{
    std::vector<std::uint8_t> bytes;

    void u8(unsigned value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u16(unsigned value)
    {
        u8(value >> 8);
        u8(value);
    }
    void u32(std::uint32_t value)
    {
        u16(value >> 16);
        u16(value & 0xFFFFu);
    }
    void zeros(std::size_t count) { bytes.insert(bytes.end(), count, 0); }
};

constexpr unsigned strikeSize  = 16;
constexpr unsigned glyphWidth  = 37; // not a multiple of any packing
constexpr unsigned glyphHeight = 11;

// The coverage the glyph's pixel (x, y) is drawn with, as a value of the
// strike's depth.
unsigned rampValue(unsigned x, unsigned y, unsigned depth)
{
    const unsigned levels = 1u << depth;
    return (x + 3 * y) % levels;
}

unsigned rowBytes(unsigned depth)
{
    return (glyphWidth * depth + 7) / 8;
}

std::vector<std::uint8_t> packedRamp(unsigned depth)
{
    std::vector<std::uint8_t> rows;
    for (unsigned y = 0; y < glyphHeight; ++y)
    {
        std::vector<std::uint8_t> row(rowBytes(depth), 0);
        for (unsigned x = 0; x < glyphWidth; ++x)
        {
            const unsigned bit = x * depth; // most significant bits first
            row[bit / 8] |= static_cast<std::uint8_t>(rampValue(x, y, depth) << (8 - depth - bit % 8));
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

struct Table
{
    const char*               tag;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> makeFont(unsigned depth)
{
    std::vector<Table> tables;

    Writer ebdt; // version, then the glyph: small metrics and byte-aligned rows
    ebdt.u32(0x00020000);
    ebdt.u8(glyphHeight);
    ebdt.u8(glyphWidth);
    ebdt.u8(1);  // bearing x
    ebdt.u8(10); // bearing y
    ebdt.u8(glyphWidth + 2);
    const std::vector<std::uint8_t> ramp = packedRamp(depth);
    ebdt.bytes.insert(ebdt.bytes.end(), ramp.begin(), ramp.end());
    const std::uint32_t glyphDataLength = static_cast<std::uint32_t>(ebdt.bytes.size() - 4);
    tables.push_back({"EBDT", ebdt.bytes});

    Writer eblc;
    eblc.u32(0x00020000);
    eblc.u32(1);  // one strike
    eblc.u32(56); // its index sub-table array, after this 8 + 48 byte header
    eblc.u32(24); // array (8) and sub-table (8 + 2 offsets)
    eblc.u32(1);
    eblc.u32(0);
    for (int direction = 0; direction < 2; ++direction) // horizontal and vertical line metrics
    {
        eblc.u8(12);                            // ascender
        eblc.u8(static_cast<std::uint8_t>(-4)); // descender
        eblc.u8(glyphWidth + 2);
        eblc.u8(1);
        eblc.u8(0);
        eblc.zeros(7);
    }
    eblc.u16(1); // glyphs 1 to 1
    eblc.u16(1);
    eblc.u8(strikeSize);
    eblc.u8(strikeSize);
    eblc.u8(depth);
    eblc.u8(1);  // horizontal metrics
    eblc.u16(1); // index sub-table array: glyphs 1 to 1, sub-table 8 bytes on
    eblc.u16(1);
    eblc.u32(8);
    eblc.u16(1); // index format 1 (32-bit offsets), image format 1 (small metrics, byte-aligned)
    eblc.u16(1);
    eblc.u32(4); // the glyph data starts after EBDT's version
    eblc.u32(0);
    eblc.u32(glyphDataLength);
    tables.push_back({"EBLC", eblc.bytes});

    Writer cmap; // Unicode BMP, format 4: 'A' is glyph 1
    cmap.u16(0);
    cmap.u16(1);
    cmap.u16(3);
    cmap.u16(1);
    cmap.u32(12);
    cmap.u16(4);
    cmap.u16(32);
    cmap.u16(0);
    cmap.u16(4); // two segments
    cmap.u16(4);
    cmap.u16(1);
    cmap.u16(0);
    cmap.u16('A');
    cmap.u16(0xFFFF);
    cmap.u16(0);
    cmap.u16('A');
    cmap.u16(0xFFFF);
    cmap.u16(static_cast<std::uint16_t>(1 - 'A'));
    cmap.u16(1);
    cmap.u16(0);
    cmap.u16(0);
    tables.push_back({"cmap", cmap.bytes});

    tables.push_back({"glyf", std::vector<std::uint8_t>(4, 0)}); // both outlines empty

    Writer head;
    head.u32(0x00010000);
    head.u32(0x00010000);
    head.u32(0);
    head.u32(0x5F0F3CF5);
    head.u16(0x000B);
    head.u16(1024); // units per em
    head.zeros(16); // created, modified
    head.u16(0);
    head.u16(0);
    head.u16(1024);
    head.u16(1024);
    head.u16(0);
    head.u16(8);
    head.u16(2);
    head.u16(0); // short offsets in loca
    head.u16(0);
    tables.push_back({"head", head.bytes});

    Writer hhea;
    hhea.u32(0x00010000);
    hhea.u16(800);
    hhea.u16(static_cast<std::uint16_t>(-200));
    hhea.u16(0);
    hhea.u16(1024);
    hhea.zeros(6);
    hhea.u16(1);
    hhea.zeros(2 + 2 + 8 + 2);
    hhea.u16(2); // metrics for both glyphs
    tables.push_back({"hhea", hhea.bytes});

    Writer hmtx;
    for (int glyph = 0; glyph < 2; ++glyph)
    {
        hmtx.u16(512);
        hmtx.u16(0);
    }
    tables.push_back({"hmtx", hmtx.bytes});

    tables.push_back({"loca", std::vector<std::uint8_t>(6, 0)});

    Writer maxp;
    maxp.u32(0x00010000);
    maxp.u16(2);
    maxp.zeros(6);
    maxp.u16(0);
    maxp.u16(2); // zones
    maxp.zeros(16);
    tables.push_back({"maxp", maxp.bytes});

    // The table directory, tags in ascending order as above.
    Writer font;
    font.u32(0x00010000);
    font.u16(static_cast<unsigned>(tables.size()));
    font.u16(128);
    font.u16(3);
    font.u16(static_cast<unsigned>(tables.size()) * 16 - 128);
    std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (const Table& table : tables)
    {
        for (int i = 0; i < 4; ++i)
            font.u8(static_cast<unsigned char>(table.tag[i]));
        font.u32(0); // checksums are not checked
        font.u32(offset);
        font.u32(static_cast<std::uint32_t>(table.data.size()));
        offset += (static_cast<std::uint32_t>(table.data.size()) + 3) & ~3u;
    }
    for (const Table& table : tables)
    {
        font.bytes.insert(font.bytes.end(), table.data.begin(), table.data.end());
        font.zeros(((table.data.size() + 3) & ~std::size_t{3}) - table.data.size());
    }
    return font.bytes;
}

class EmbeddedBitmaps : public ::testing::TestWithParam<unsigned>
{
protected:
    // One GL context for the program: opening and closing the X display for
    // every test makes Xvfb refuse a connection now and then.
    EmbeddedBitmaps() { static sf::Context context; }
};

TEST_P(EmbeddedBitmaps, EveryDepthIsReadAsCoverage)
{
    const unsigned                  depth = GetParam();
    const std::vector<std::uint8_t> bytes = makeFont(depth);
    ASSERT_EQ(findAssetDefect(AssetKind::TrueType, bytes.data(), bytes.size()), nullptr) << "start-up would take this font";

    std::optional<Font> font = Font::openFromMemory(bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(font.has_value());
    const Glyph& glyph = font->getGlyph('A', strikeSize, false);
    ASSERT_EQ(glyph.textureRect.width, static_cast<float>(glyphWidth)) << "the strike was not used";
    ASSERT_EQ(glyph.textureRect.height, static_cast<float>(glyphHeight));

    const sf::Image atlas  = font->getTexture().copyToImage();
    const unsigned  left   = static_cast<unsigned>(glyph.textureRect.left);
    const unsigned  top    = static_cast<unsigned>(glyph.textureRect.top);
    const unsigned  levels = (1u << depth) - 1;
    int             wrong  = 0;
    for (unsigned y = 0; y < glyphHeight; ++y)
    {
        for (unsigned x = 0; x < glyphWidth; ++x)
        {
            const unsigned  expected = rampValue(x, y, depth) * 255 / levels;
            const sf::Color seen     = atlas.getPixel(left + x, top + y);
            if (seen.a != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " has alpha " << int(seen.a) << ", not " << expected;
            EXPECT_EQ(seen.r, 255);
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, EmbeddedBitmaps, ::testing::Values(1u, 2u, 4u, 8u),
                         [](const ::testing::TestParamInfo<unsigned>& info) { return std::to_string(info.param) + "bit"; });
} // namespace
} // namespace wf
