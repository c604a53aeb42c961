/*
 * Loads a FreeType face from a file, memory or a stream and turns characters into textured glyphs
 * the first time they are asked for. A request picks the table of its character size, looks up a
 * packed key and, on a miss, loads, emboldens, strokes and renders the glyph, then copies it into
 * the atlas. Metrics and glyph loading share the face's one current size, so each of them sets
 * that size before reading from the face. Kerning goes through the same glyph cache, because it
 * needs the hinting deltas stored with each glyph.
 */
#include "gfx/Font.hpp"

#include "gfx/TextureAtlas.hpp"
#include "gfx/TrivialVector.hpp"

#include <SFML/System/Err.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_STROKER_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unordered_map>

namespace wf
{
namespace
{
// The FreeType objects of one face, released together in reverse order of
// creation. The stream record sits here too because FreeType keeps reading
// through it for as long as the face lives.
struct FontHandles
{
    FT_Library   library{nullptr};
    FT_Face      face{nullptr};
    FT_Stroker   stroker{nullptr};
    FT_StreamRec streamRec{};

    // Copying is deleted because two owners of the same raw handles would release them twice.
    FontHandles()                              = default;
    FontHandles(const FontHandles&)            = delete;
    FontHandles& operator=(const FontHandles&) = delete;
    ~FontHandles()
    {
        // The null checks let a partly opened set be destroyed: when opening fails halfway, just
        // the objects that were created are released.
        if (stroker != nullptr)
            FT_Stroker_Done(stroker);
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// FreeType's read callback, with the sf::InputStream carried in the descriptor. A short or failed
// read shows up as fewer bytes than asked for, so a negative SFML result becomes 0 rather than
// wrapping to a huge unsigned count.
unsigned long readFromStream(FT_Stream rec, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    auto*           stream = static_cast<sf::InputStream*>(rec->descriptor.pointer);
    const sf::Int64 target = static_cast<sf::Int64>(offset);
    if (stream->seek(target) != target)
        return count > 0 ? 0 : 1; // a zero-count call is a seek: non-zero reports failure
    if (count == 0)
        return 0;
    const sf::Int64 read = stream->read(buffer, static_cast<sf::Int64>(count));
    return read < 0 ? 0 : static_cast<unsigned long>(read);
}

// Does nothing because the caller owns the stream: releasing the face must not close it.
void closeStream(FT_Stream)
{
}

// Packs what tells glyphs of one size apart: the bits of the thickness in the upper half, bold in
// bit 31, the glyph index below. Glyph 36, bold, with thickness 1.0 gives 0x3F80000080000024. The
// size is absent because each size has its own table.
std::uint64_t glyphKey(FT_UInt glyphIndex, bool bold, float outlineThickness)
{
    return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(outlineThickness)) << 32) |
           (bold ? (std::uint64_t{1} << 31) : 0) | (static_cast<std::uint64_t>(glyphIndex) & 0x7FFFFFFFu);
}

// Empty pixels kept on each side of a glyph in the atlas. loadGlyph reserves them and
// writeGlyphPixels clears them, so both must use this value.
constexpr unsigned int glyphMargin = 2;

// Coverage from 0 to 255 of pixel x of a bitmap row. Outlines render to 8
// bits, but a font's embedded bitmap strikes arrive as stored: 1, 2 or 4
// bits packed into bytes, 8 bits with fewer levels than 256 (as emboldening
// a packed strike leaves them), or colour, whose alpha is the coverage.
std::uint8_t coverageAt(const FT_Bitmap& bitmap, const unsigned char* row, unsigned int x)
{
    switch (bitmap.pixel_mode)
    {
        // The leftmost pixel is in the highest bit: pixel 10 is read from byte 1 with mask 0x20.
        case FT_PIXEL_MODE_MONO: return (row[x / 8] & (0x80u >> (x % 8))) != 0 ? 255 : 0;
        // Levels 0 to 3 are spread over the full range by 85, so level 2 gives 170. The GRAY4 case
        // does the same with 17, as 15 * 17 is 255.
        case FT_PIXEL_MODE_GRAY2: return static_cast<std::uint8_t>(((row[x / 4] >> (6 - 2 * (x % 4))) & 3u) * 85u);
        case FT_PIXEL_MODE_GRAY4: return static_cast<std::uint8_t>(((row[x / 2] >> (4 - 4 * (x % 2))) & 15u) * 17u);
        case FT_PIXEL_MODE_GRAY:
            if (bitmap.num_grays < 2 || bitmap.num_grays >= 256)
                return row[x];
            // Scales by the highest level: with 4 grays, level 2 becomes 2 * 255 / 3 = 170. The
            // minimum holds a value above the top level at 255, where the cast would otherwise
            // wrap.
            return static_cast<std::uint8_t>(std::min(255u, row[x] * 255u / (bitmap.num_grays - 1u)));
        case FT_PIXEL_MODE_BGRA: return row[x * 4 + 3];
        default: return 0; // sub-pixel modes, which the normal render mode never makes
    }
}
} // namespace

struct Font::Impl
{
    std::shared_ptr<FontHandles>                                               handles;
    TextureAtlas*                                                              atlas{nullptr};
    // Filled just when no atlas was passed in; `atlas` then points into it. That pointer survives
    // moving the Font, since the Impl stays where it is on the heap.
    std::optional<TextureAtlas>                                                fallbackAtlas;
    // Character size, then glyphKey, then glyph. getGlyph hands out references into these nodes,
    // which stay valid as more glyphs are added but not if an entry is erased.
    std::unordered_map<unsigned int, std::unordered_map<std::uint64_t, Glyph>> glyphTables;
    TrivialVector<std::uint8_t>                                                pixelBuffer;
    // Texts ask for many glyphs of one size in a row: remember that size's
    // table (map nodes never move, so the pointer stays valid).
    unsigned int                              lastSize{0};
    std::unordered_map<std::uint64_t, Glyph>* lastTable{nullptr};
    // Starts true to agree with the texture that create makes for a font without an atlas.
    bool                                      smooth{true};
    Info                                      info;

    [[nodiscard]] bool  setCurrentSize(unsigned int characterSize) const;
    [[nodiscard]] Glyph loadGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold, float outlineThickness);
    void                writeGlyphPixels(const FT_Bitmap& bitmap, sf::Vector2u reserved);
};

namespace
{
// Opens the face from whatever `openFace` does, then the stroker and the
// Unicode map, reporting the first failure against `source`.
template <typename OpenFace>
std::shared_ptr<FontHandles> openHandles(const std::string& source, OpenFace&& openFace)
{
    auto handles = std::make_shared<FontHandles>();
    // Returning an empty pointer also drops `handles` as openHandles exits, which releases
    // whatever was opened before the failure.
    auto fail    = [&](const char* reason)
    {
        sf::err() << "Failed to load font (" << source << "): " << reason << std::endl;
        return std::shared_ptr<FontHandles>{};
    };

    if (FT_Init_FreeType(&handles->library) != 0)
    {
        handles->library = nullptr;
        return fail("failed to initialize FreeType");
    }
    if (!openFace(*handles))
    {
        // Cleared so that the destructor does not pass FreeType a face that was never opened.
        handles->face = nullptr;
        return fail("failed to create the font face");
    }
    if (FT_Stroker_New(handles->library, &handles->stroker) != 0)
    {
        handles->stroker = nullptr;
        return fail("failed to create the stroker");
    }
    // getGlyph and getKerning pass Unicode code points to FT_Get_Char_Index, which reads them
    // through the selected map, so a face without a Unicode map is refused.
    if (FT_Select_Charmap(handles->face, FT_ENCODING_UNICODE) != 0)
        return fail("failed to set the Unicode character set");
    return handles;
}
} // namespace

Font::Font(std::unique_ptr<Impl> impl) :
m_impl(std::move(impl))
{
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// Impl. A moved-from Font holds a null m_impl, so it may be destroyed or assigned to, but its
// other methods would dereference null.
Font::~Font()                          = default;
Font::Font(Font&&) noexcept            = default;
Font& Font::operator=(Font&&) noexcept = default;

std::optional<Font> Font::create(std::shared_ptr<void> handles, TextureAtlas* atlas, const std::string& source)
{
    // Everything after the face: the atlas (or the font's own), the family name.
    auto impl     = std::make_unique<Impl>();
    // The handles arrive as void because FontHandles is local to this source and the header cannot
    // name it. The cast keeps the shared ownership and the original deleter, so the destructor
    // still runs.
    impl->handles = std::static_pointer_cast<FontHandles>(std::move(handles));
    if (atlas == nullptr)
    {
        std::optional<sf::Texture> texture = createTexture({1024, 1024}, TextureCreateSettings{.sRgb = false, .smooth = true});
        if (!texture)
        {
            sf::err() << "Failed to load font (" << source << "): failed to create the glyph texture" << std::endl;
            return std::nullopt;
        }
        impl->fallbackAtlas.emplace(std::move(*texture));
        atlas = &*impl->fallbackAtlas;
    }
    impl->atlas = atlas;
    // FreeType leaves the family name null when the font has none, and a std::string must not be
    // assigned from null.
    if (impl->handles->face->family_name != nullptr)
        impl->info.family = impl->handles->face->family_name;
    return std::optional<Font>(Font(std::move(impl)));
}

std::optional<Font> Font::openFromFile(const std::string& path, TextureAtlas* atlas)
{
    auto handles = openHandles(path, [&](FontHandles& h) { return FT_New_Face(h.library, path.c_str(), 0, &h.face) == 0; });
    if (!handles)
        return std::nullopt;
    return create(std::move(handles), atlas, path);
}

// FreeType does not copy the data but reads from it as glyphs are loaded, so the buffer must stay
// alive and unchanged for as long as the font does.
std::optional<Font> Font::openFromMemory(const void* data, std::size_t sizeInBytes, TextureAtlas* atlas)
{
    const std::string source  = "memory";
    auto              handles = openHandles(source,
                                            [&](FontHandles& h) {
                                   return FT_New_Memory_Face(h.library, static_cast<const FT_Byte*>(data),
                                                                          static_cast<FT_Long>(sizeInBytes), 0, &h.face) == 0;
                               });
    if (!handles)
        return std::nullopt;
    return create(std::move(handles), atlas, source);
}

std::optional<Font> Font::openFromStream(sf::InputStream& stream, TextureAtlas* atlas)
{
    const std::string source  = "stream";
    auto              handles = openHandles(source,
                                            [&](FontHandles& h)
                                            {
                                   if (stream.seek(0) != 0)
                                       return false;
                                   // A null base makes FreeType go through the read callback
                                   // instead of treating the stream as a block of memory. The
                                   // record's address stays valid because FontHandles is on the
                                   // heap and is not copied.
                                   h.streamRec.base               = nullptr;
                                   h.streamRec.size               = static_cast<unsigned long>(stream.getSize());
                                   h.streamRec.pos                = 0;
                                   h.streamRec.descriptor.pointer = &stream;
                                   h.streamRec.read               = &readFromStream;
                                   h.streamRec.close              = &closeStream;

                                   FT_Open_Args args{};
                                   args.flags  = FT_OPEN_STREAM;
                                   args.stream = &h.streamRec;
                                   return FT_Open_Face(h.library, &args, 0, &h.face) == 0;
                               });
    if (!handles)
        return std::nullopt;
    return create(std::move(handles), atlas, source);
}

const Font::Info& Font::getInfo() const
{
    return m_impl->info;
}

// Changes the face's size although it is const, since the face is reached through a pointer.
// Callers must stop on false: the face may then still be at another size, and its metrics would
// belong to that one.
bool Font::Impl::setCurrentSize(unsigned int characterSize) const
{
    FT_Face face = handles->face;
    // Skips the rescaling when the size is already current, the usual case for a run of glyphs or
    // kerning pairs.
    if (face->size->metrics.x_ppem == characterSize)
        return true;

    // A width of 0 tells FreeType to use the height for both.
    const FT_Error result = FT_Set_Pixel_Sizes(face, 0, characterSize);
    if (result == FT_Err_Invalid_Pixel_Size)
    {
        if (FT_IS_SCALABLE(face))
        {
            sf::err() << "Failed to set font size to " << characterSize << std::endl;
        }
        else
        {
            sf::err() << "Failed to set bitmap font size to " << characterSize << '\n' << "Available sizes are: ";
            // Sizes are in 26.6 fixed point, and adding 32 rounds to the nearest pixel: 800, or
            // 12.5 pixels, prints as 13.
            for (int i = 0; i < face->num_fixed_sizes; ++i)
                sf::err() << ((face->available_sizes[i].y_ppem + 32) >> 6) << " ";
            sf::err() << std::endl;
        }
    }
    return result == FT_Err_Ok;
}

void Font::Impl::writeGlyphPixels(const FT_Bitmap& bitmap, sf::Vector2u reserved)
{
    // Transparent white everywhere, so the 2-pixel margin blends to nothing
    // under linear filtering, then the coverage as alpha.
    const std::size_t byteCount = static_cast<std::size_t>(reserved.x) * reserved.y * 4;
    // The buffer is a member so that successive glyphs can use the same one; each call overwrites
    // the whole reserved area, which clears the previous glyph.
    pixelBuffer.resize(byteCount);
    std::uint8_t* pixels = pixelBuffer.data();
    for (std::size_t i = 0; i < byteCount; i += 4)
    {
        pixels[i + 0] = 255;
        pixels[i + 1] = 255;
        pixels[i + 2] = 255;
        pixels[i + 3] = 0;
    }

    // The top row comes first in memory, or last when the pitch is negative.
    const unsigned char* row = bitmap.buffer;
    // Moves to the top row, from which adding the negative pitch walks down the image. With pitch
    // -4 and 3 rows, the start is 8 bytes into the buffer.
    if (bitmap.pitch < 0 && bitmap.rows > 0)
        row -= static_cast<std::ptrdiff_t>(bitmap.pitch) * static_cast<std::ptrdiff_t>(bitmap.rows - 1);
    for (unsigned int y = 0; y < bitmap.rows; ++y)
    {
        // Points at the alpha byte of the row's first glyph pixel, past the margin. For a reserved
        // width of 14, row 0 starts at (2 * 14 + 2) * 4 + 3 = 123.
        std::uint8_t* out = pixels + ((static_cast<std::size_t>(y) + glyphMargin) * reserved.x + glyphMargin) * 4 + 3;
        for (unsigned int x = 0; x < bitmap.width; ++x)
            out[x * 4] = coverageAt(bitmap, row, x);
        row += bitmap.pitch;
    }
}

// Renders one glyph and places it in the atlas. A FreeType failure returns the glyph with zero
// advance and empty rectangles, which getGlyph caches like any other, so it is not tried again.
Glyph Font::Impl::loadGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold, float outlineThickness)
{
    Glyph glyph{};
    if (!setCurrentSize(characterSize))
        return glyph;

    FT_Face  face  = handles->face;
    // The auto-hinter is forced for all glyphs; it produces the side bearing deltas that
    // getKerning uses.
    FT_Int32 flags = FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT;
    // An embedded bitmap has no contour to stroke, so an outlined glyph asks for the vector shape.
    if (outlineThickness != 0.f)
        flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Char(face, codePoint, flags) != 0)
        return glyph;

    // This copy belongs to us, apart from the face's slot, so each exit below must release it with
    // FT_Done_Glyph.
    FT_Glyph glyphDesc = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyphDesc) != 0)
        return glyph;

    constexpr FT_Pos weight        = 1 << 6; // one pixel in 26.6
    const bool       outlineFormat = glyphDesc->format == FT_GLYPH_FORMAT_OUTLINE;
    if (outlineFormat)
    {
        // Emboldening comes before stroking so that the stroke follows the contour of the bold
        // shape.
        if (bold)
            FT_Outline_Embolden(&reinterpret_cast<FT_OutlineGlyph>(glyphDesc)->outline, weight);

        if (outlineThickness != 0.f)
        {
            // The radius is in 26.6 fixed point, so a thickness of 1.5 is passed as 96.
            FT_Stroker_Set(handles->stroker, static_cast<FT_Fixed>(outlineThickness * static_cast<float>(1 << 6)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            if (FT_Glyph_Stroke(&glyphDesc, handles->stroker, true) != 0)
            {
                FT_Done_Glyph(glyphDesc);
                return glyph;
            }
        }
    }

    // On success the last argument destroys the source glyph and glyphDesc becomes the bitmap one.
    // On failure the source is left untouched and is still ours to release.
    if (FT_Glyph_To_Bitmap(&glyphDesc, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
    {
        FT_Done_Glyph(glyphDesc);
        return glyph;
    }
    auto*      bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyphDesc);
    FT_Bitmap& bitmap      = bitmapGlyph->bitmap;

    // Glyphs that came as bitmaps could not be emboldened as outlines above, so their pixels are
    // thickened here, before the width and height are read.
    if (!outlineFormat)
    {
        if (bold)
            FT_Bitmap_Embolden(handles->library, &bitmap, weight, weight);
        if (outlineThickness != 0.f)
            sf::err() << "Failed to outline glyph (no fallback available)" << std::endl;
    }

    // The glyph's advance is 16.16 fixed point, unlike the 26.6 used elsewhere; the shift keeps
    // whole pixels. Bold adds the pixel by which the shape was widened.
    glyph.advance = static_cast<float>(bitmapGlyph->root.advance.x >> 16);
    if (bold)
        glyph.advance += static_cast<float>(weight >> 6);
    // Read from the face's slot, as the copied glyph does not carry them; another load on this
    // face would replace them.
    glyph.lsbDelta = static_cast<std::int32_t>(face->glyph->lsb_delta);
    glyph.rsbDelta = static_cast<std::int32_t>(face->glyph->rsb_delta);

    const unsigned int width  = bitmap.width;
    const unsigned int height = bitmap.rows;
    // A glyph without pixels, such as a space, takes no atlas room and keeps empty rectangles, but
    // its advance still counts.
    if (width > 0 && height > 0)
    {
        const sf::Vector2u                reserved{width + 2 * glyphMargin, height + 2 * glyphMargin};
        const std::optional<sf::Vector2u> position = atlas->getRectPacker().pack(reserved);
        if (!position)
        {
            // Texts would silently lose characters from here on; a full atlas
            // is a sizing mistake that must not ship.
            sf::err() << "Failed to reserve texture atlas space for a glyph of " << width << " x " << height
                      << " pixels; the atlas is full" << std::endl;
            std::abort();
        }

        glyph.textureRect = {static_cast<float>(position->x + glyphMargin), static_cast<float>(position->y + glyphMargin),
                             static_cast<float>(width), static_cast<float>(height)};
        // FreeType measures top upwards from the baseline while y grows downwards here, hence the
        // sign: a top of 12 puts the upper edge at -12.
        glyph.bounds = {static_cast<float>(bitmapGlyph->left), static_cast<float>(-bitmapGlyph->top), static_cast<float>(width),
                        static_cast<float>(height)};

        // Must come before the update, which uploads what this leaves in pixelBuffer, margin
        // included.
        writeGlyphPixels(bitmap, reserved);
        atlas->getTexture().update(pixelBuffer.data(), reserved.x, reserved.y, position->x, position->y);
    }

    FT_Done_Glyph(glyphDesc);
    return glyph;
}

const Glyph& Font::getGlyph(std::uint32_t codePoint, unsigned int characterSize, bool bold, float outlineThickness) const
{
    Impl& impl = *m_impl;
    // The null test covers the first call, including one for size 0, which would otherwise match
    // the initial lastSize.
    if (impl.lastTable == nullptr || impl.lastSize != characterSize)
    {
        impl.lastTable = &impl.glyphTables[characterSize];
        impl.lastSize  = characterSize;
    }
    auto&               table = *impl.lastTable;
    // Keyed by glyph index rather than code point, so characters that the font maps to the same
    // glyph share one entry and one place in the atlas.
    const std::uint64_t key   = glyphKey(FT_Get_Char_Index(impl.handles->face, codePoint), bold, outlineThickness);

    if (const auto found = table.find(key); found != table.end())
        return found->second;

    return table.emplace(key, impl.loadGlyph(codePoint, characterSize, bold, outlineThickness)).first->second;
}

float Font::getKerning(std::uint32_t first, std::uint32_t second, unsigned int characterSize, bool bold) const
{
    if (first == 0 || second == 0)
        return 0.f;

    FT_Face face = m_impl->handles->face;
    if (!m_impl->setCurrentSize(characterSize))
        return 0.f;

    // Auto-hinting moves side bearings; its deltas are part of the spacing.
    const auto firstRsbDelta  = static_cast<float>(getGlyph(first, characterSize, bold).rsbDelta);
    const auto secondLsbDelta = static_cast<float>(getGlyph(second, characterSize, bold).lsbDelta);

    FT_Vector kerning{0, 0};
    if (FT_HAS_KERNING(face))
        FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_UNFITTED, &kerning);

    // Kerning of a bitmap font is already in whole pixels. For scalable fonts, adding 32 before
    // the floor rounds to the nearest pixel: deltas 0 and 10 with kerning -60 give floor(-38 / 64)
    // = -1.
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(kerning.x);

    // Unfitted kerning is not on the 64 grid: round down to whole pixels.
    return std::floor((secondLsbDelta - firstRsbDelta + static_cast<float>(kerning.x) + 32.f) / 64.f);
}

float Font::getLineSpacing(unsigned int characterSize) const
{
    if (!m_impl->setCurrentSize(characterSize))
        return 0.f;
    // The height is in 26.6 fixed point: 1184 becomes 18.5 pixels.
    return static_cast<float>(m_impl->handles->face->size->metrics.height) / 64.f;
}

float Font::getUnderlinePosition(unsigned int characterSize) const
{
    FT_Face face = m_impl->handles->face;
    if (!m_impl->setCurrentSize(characterSize))
        return 0.f;
    // Bitmap fonts have no scalable underline metrics, so a tenth of the size stands in: 2 pixels
    // at size 20.
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(characterSize) / 10.f;
    // Scaling font units by y_scale gives 26.6 pixels, and the sign turns FreeType's upward axis
    // downward. At 16 pixels and 1000 units per em, -100 units becomes -102, so about 1.59 below
    // the baseline.
    return -static_cast<float>(FT_MulFix(face->underline_position, face->size->metrics.y_scale)) / 64.f;
}

float Font::getUnderlineThickness(unsigned int characterSize) const
{
    FT_Face face = m_impl->handles->face;
    if (!m_impl->setCurrentSize(characterSize))
        return 0.f;
    if (!FT_IS_SCALABLE(face))
        return static_cast<float>(characterSize) / 14.f;
    return static_cast<float>(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale)) / 64.f;
}

const sf::Texture& Font::getTexture() const
{
    return m_impl->atlas->getTexture();
}

void Font::setSmooth(bool smooth)
{
    if (smooth == m_impl->smooth)
        return;
    m_impl->smooth = smooth;
    // The filter is a property of the atlas texture, so it applies to everything drawn from that
    // atlas, including other fonts that share it.
    m_impl->atlas->getTexture().setSmooth(smooth);
}

bool Font::isSmooth() const
{
    return m_impl->smooth;
}
} // namespace wf
