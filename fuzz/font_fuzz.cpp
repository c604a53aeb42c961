// The game font from damaged bytes: opening it, rasterising the glyphs the
// game's texts use at their sizes and outline thicknesses (plain and bold),
// kerning and metrics, and laying out texts with it. Runs under Xvfb: the
// glyphs go into a real texture through a hidden GL context.
//
// The game refuses at start-up any font whose tables are not all inside the
// file, so such inputs are rejected here too. A glyph too large for the
// atlas stops the game on purpose; glyphs that FreeType itself would make
// that large are measured first and left out.

#include "gfx/Font.hpp"
#include "gfx/Text.hpp"
#include "platform/AssetFiles.hpp"

#include <SFML/Window/Context.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The font's own atlas is 1024 x 1024. Every glyph asked for below must
// fit in it together with the others, with room for the packer's waste.
constexpr long atlasBudget = 1024L * 1024L * 2L / 5L;

struct Config
{
    unsigned int size;
    float        outline;
    bool         bold;
};

// The game's texts: reward texts 16 / 1, cat names 24 / 1.5, statuses 16 / 1,
// money 32 / 2, combo 24 / 1.5; each glyph also plain for the fill. Bold is
// never used by the game but costs nothing to cover.
constexpr std::array<Config, 8> configs{{{16, 0.f, false},
                                         {16, 1.f, false},
                                         {24, 0.f, false},
                                         {24, 1.5f, false},
                                         {32, 0.f, false},
                                         {32, 2.f, false},
                                         {16, 0.f, true},
                                         {16, 1.f, true}}};

const char32_t gameCharacters[] = U"+$0123456789x Gorgonzola pops shines IEDs hexes\t\n";
// Code points no game text has: absent, private, astral, past Unicode.
constexpr std::array<std::uint32_t, 5> oddCodePoints{0u, 0xFFFDu, 0xE000u, 0x1F63Au, 0x110000u};

struct FreeTypeFace
{
    FT_Library library{nullptr};
    FT_Face    face{nullptr};

    FreeTypeFace(const std::uint8_t* data, std::size_t size)
    {
        if (FT_Init_FreeType(&library) != 0)
        {
            library = nullptr;
            return;
        }
        if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0)
            face = nullptr;
        else
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    }
    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// Atlas pixels the glyph FreeType makes for this code point, loaded the way
// the font loads it, will take at most: its box grown by the outline, the
// emboldening and the 2-pixel margin on every side.
long atlasAreaOf(FT_Face face, std::uint32_t codePoint, const Config& config)
{
    if (FT_Set_Pixel_Sizes(face, 0, config.size) != 0)
        return 0; // the font caches an empty glyph: nothing is packed
    FT_Int32 flags = FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT;
    if (config.outline != 0.f)
        flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Char(face, codePoint, flags) != 0)
        return 0;

    const FT_GlyphSlot slot  = face->glyph;
    long               width = 0, height = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);
        width  = (box.xMax - box.xMin) / 64;
        height = (box.yMax - box.yMin) / 64;
    }
    else
    {
        width  = static_cast<long>(slot->bitmap.width);
        height = static_cast<long>(slot->bitmap.rows);
    }
    const long grow = 2 * static_cast<long>(config.outline + 1.f) + 2 + 2 * 2 + 2;
    // Area alone let through a glyph of 23 x 998 that found no room beside
    // the others (2027-01-04): each side is held to a quarter of the
    // atlas's too.
    if (width < 0 || height < 0 || width + grow > 256 || height + grow > 256)
        return atlasBudget + 1;
    return (width + grow) * (height + grow);
}

std::unique_ptr<sf::Context> glContext;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    glContext = std::make_unique<sf::Context>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (wf::findAssetDefect(wf::AssetKind::TrueType, data, size) != nullptr)
        return -1; // start-up would have stopped with a message

    const FreeTypeFace measure(data, size);
    if (measure.face == nullptr)
        return 0; // and so does the game's font (checked below all the same)

    std::vector<std::uint32_t> codePoints(std::begin(gameCharacters), std::end(gameCharacters) - 1);
    codePoints.insert(codePoints.end(), oddCodePoints.begin(), oddCodePoints.end());
    long area = 0;
    for (const std::uint32_t codePoint : codePoints)
        for (const Config& config : configs)
            area += atlasAreaOf(measure.face, codePoint, config);
    if (area > atlasBudget)
        return 0;

    // No atlas given: the font makes its own, as a font without the game's does.
    std::optional<wf::Font> font = wf::Font::openFromMemory(data, size, nullptr);
    if (!font)
        return 0;

    float sink = 0.f;
    for (const Config& config : configs)
    {
        std::uint32_t previous = 0;
        for (const std::uint32_t codePoint : codePoints)
        {
            const wf::Glyph& glyph = font->getGlyph(codePoint, config.size, config.bold, config.outline);
            sink += glyph.advance + glyph.bounds.width + glyph.textureRect.height;
            sink += font->getKerning(previous, codePoint, config.size, config.bold);
            previous = codePoint;
        }
        sink += font->getLineSpacing(config.size) + font->getUnderlinePosition(config.size) +
                font->getUnderlineThickness(config.size);
    }

    // Texts as the game lays them out, and with every style switched on.
    wf::Text money(*font, "$1234567890", 32);
    money.setOutlineThickness(2.f);
    wf::Text name(*font, "Gorgonzola\nx1\t+$45 IEDs", 24);
    name.setOutlineThickness(1.5f);
    wf::Text styled(*font, "pops shines\nhexes", 16);
    styled.setOutlineThickness(1.f);
    styled.setStyle(wf::Text::Bold | wf::Text::Italic | wf::Text::Underlined | wf::Text::StrikeThrough);
    for (wf::Text* text : {&money, &name, &styled})
    {
        sink += static_cast<float>(text->getVertices().size()) + text->getLocalBounds().width;
        text->setFillColor(sf::Color(1, 2, 3, 4));
        text->setOutlineColor(sf::Color(5, 6, 7, 8));
        sink += static_cast<float>(text->getVertices().size());
    }
    volatile float keep = sink;
    (void)keep;
    return 0;
}
