/*
 * Lays out a UTF-8 string as textured quads and draws them with an index pattern shared by all
 * texts. Setters that affect the layout only mark it stale; the bounds, the vertices and draw() go
 * through ensureGeometryUpdate(), which rebuilds on demand. One vertex array holds the outline run
 * first and the fill run after it, split at m_fillVerticesStartIndex, so the fill is drawn over
 * the outline. Colour setters use that split to recolour a current layout in place.
 */
#include "gfx/Text.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/Font.hpp"
#include "gfx/TransformRect.hpp"

#include <SFML/Graphics/RenderTarget.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace wf
{
namespace
{
constexpr float       italicShear  = 0.2094395f; // 12 degrees
// The most quads one draw call takes. The highest index is 4 * 16383 + 3 = 65535.
constexpr std::size_t patternQuads = 16384;

// 0 1 2 1 2 3, 4 5 6 5 6 7, ...: the same quad pattern the batch writes, so
// a text looks the same drawn alone or from a batch.
const std::array<std::uint32_t, patternQuads * 6>& quadIndexPattern()
{
    // Built on the first call and kept for the program's life, so later draws only read it.
    static const auto pattern = []
    {
        std::array<std::uint32_t, patternQuads * 6> indices{};
        for (std::uint32_t k = 0; k < patternQuads; ++k)
        {
            const std::uint32_t b = 4 * k;
            indices[6 * k + 0]    = b;
            indices[6 * k + 1]    = b + 1;
            indices[6 * k + 2]    = b + 2;
            indices[6 * k + 3]    = b + 1;
            indices[6 * k + 4]    = b + 2;
            indices[6 * k + 5]    = b + 3;
        }
        return indices;
    }();
    return pattern;
}

// Decodes one UTF-8 sequence starting at `it`. A malformed sequence (a
// stray byte, or a lead byte whose continuation is cut short) yields one
// U+FFFD and decoding resumes after it.
std::uint32_t decodeUtf8(std::string::const_iterator& it, std::string::const_iterator end)
{
    // The caller must make sure that `it` is not at the end, since the lead byte is read
    // unchecked. Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends
    // as 0x20AC.
    constexpr std::uint32_t replacement = 0xFFFD;
    const auto              lead        = static_cast<unsigned char>(*it++);
    if (lead < 0x80)
        return lead;

    int           trailing = 0;
    std::uint32_t value    = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        trailing = 1;
        value    = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        trailing = 2;
        value    = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        trailing = 3;
        value    = lead & 0x07;
    }
    else
    {
        return replacement;
    }

    auto cursor = it;
    for (int i = 0; i < trailing; ++i)
    {
        if (cursor == end || (static_cast<unsigned char>(*cursor) & 0xC0) != 0x80)
        {
            // The byte that broke the sequence is not consumed: E2 82 41 gives U+FFFD and then
            // 'A'.
            it = cursor; // the broken sequence as a whole is one replacement
            return replacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(*cursor++) & 0x3F);
    }
    it = cursor;
    return value;
}

// Characters that get no glyph quad. The count in ensureGeometryUpdate() relies on this set
// matching what its layout loop skips; a character counted here as space but drawn there would
// write past the reserved run.
bool isLayoutSpace(std::uint32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// Field by field: sf::Vertex's constructors are out-of-line calls into
// SFML's shared library, which showed as half of the layout time.
void setVertex(sf::Vertex& vertex, sf::Vector2f position, sf::Color color, sf::Vector2f texCoords)
{
    vertex.position  = position;
    vertex.color     = color;
    vertex.texCoords = texCoords;
}

// Quad corners in the order the batch and the index pattern expect:
// top-left, top-right, bottom-left, bottom-right. The 1-unit growth keeps
// filtered edges inside the glyph's transparent margin.
void writeGlyphQuad(sf::Vertex* out, sf::Vector2f pen, sf::Color color, const Glyph& glyph, float shear)
{
    constexpr float padding = 1.f;

    // Bounds are relative to the pen on the baseline, with y pointing down, so a top above the
    // baseline is negative. The texture rectangle grows by the same amount as the quad, which
    // keeps the glyph's scale unchanged.
    const float left   = glyph.bounds.left - padding;
    const float top    = glyph.bounds.top - padding;
    const float right  = glyph.bounds.left + glyph.bounds.width + padding;
    const float bottom = glyph.bounds.top + glyph.bounds.height + padding;

    const float u1 = glyph.textureRect.left - padding;
    const float v1 = glyph.textureRect.top - padding;
    const float u2 = glyph.textureRect.left + glyph.textureRect.width + padding;
    const float v2 = glyph.textureRect.top + glyph.textureRect.height + padding;

    // The slant moves each corner by -shear * y: with italicShear, a top at -10 goes about 2.1 to
    // the right, while anything below the baseline goes left.
    setVertex(out[0], {pen.x + left - shear * top, pen.y + top}, color, {u1, v1});
    setVertex(out[1], {pen.x + right - shear * top, pen.y + top}, color, {u2, v1});
    setVertex(out[2], {pen.x + left - shear * bottom, pen.y + bottom}, color, {u1, v2});
    setVertex(out[3], {pen.x + right - shear * bottom, pen.y + bottom}, color, {u2, v2});
}

// An underline or strike-through: whole pixels, widened by the outline.
void writeLineQuad(sf::Vertex* out, float lineLength, float lineTop, sf::Color color, float offset, float thickness,
                   float outlineThickness)
{
    // Position and thickness are rounded separately so the line keeps its height wherever it
    // falls. With lineTop 30, offset 3.2 and thickness 1.5, top is floor(32.95) = 32 and bottom is
    // 32 + 2 = 34.
    const float top    = std::floor(lineTop + offset - (thickness / 2.f) + 0.5f);
    const float bottom = top + std::floor(thickness + 0.5f);

    // All four corners share one texture point, so the line comes out in a single flat colour.
    setVertex(out[0], {-outlineThickness, top - outlineThickness}, color, {1.f, 1.f});
    setVertex(out[1], {lineLength + outlineThickness, top - outlineThickness}, color, {1.f, 1.f});
    setVertex(out[2], {-outlineThickness, bottom + outlineThickness}, color, {1.f, 1.f});
    setVertex(out[3], {lineLength + outlineThickness, bottom + outlineThickness}, color, {1.f, 1.f});
}
} // namespace

Text::Text(const Font& font, std::string_view string, unsigned int characterSize) :
m_font(&font),
m_string(string),
m_characterSize(characterSize)
{
}

void Text::setString(std::string_view string)
{
    if (m_string != string)
    {
        m_string.assign(string.data(), string.size());
        m_geometryNeedUpdate = true;
    }
}

// Fonts are compared by address and only the pointer is kept, so the font must outlive its use by
// this text.
void Text::setFont(const Font& font)
{
    if (m_font != &font)
    {
        m_font               = &font;
        m_geometryNeedUpdate = true;
    }
}

void Text::setCharacterSize(unsigned int size)
{
    if (m_characterSize != size)
    {
        m_characterSize      = size;
        m_geometryNeedUpdate = true;
    }
}

void Text::setLetterSpacing(float spacingFactor)
{
    if (m_letterSpacingFactor != spacingFactor)
    {
        m_letterSpacingFactor = spacingFactor;
        m_geometryNeedUpdate  = true;
    }
}

void Text::setLineSpacing(float spacingFactor)
{
    if (m_lineSpacingFactor != spacingFactor)
    {
        m_lineSpacingFactor  = spacingFactor;
        m_geometryNeedUpdate = true;
    }
}

void Text::setStyle(std::uint32_t style)
{
    if (m_style != style)
    {
        m_style              = style;
        m_geometryNeedUpdate = true;
    }
}

// With a current layout, only the fill run, from the split to the end, is recoloured. With a stale
// one the split may be out of date, and the next layout reads m_fillColor anyway.
void Text::setFillColor(sf::Color color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    if (!m_geometryNeedUpdate)
        for (std::size_t i = m_fillVerticesStartIndex; i < m_vertices.size(); ++i)
            m_vertices[i].color = color;
}

// Recolours the vertices before the split. Without an outline the split is 0 and the loop does
// nothing.
void Text::setOutlineColor(sf::Color color)
{
    if (color == m_outlineColor)
        return;
    m_outlineColor = color;
    if (!m_geometryNeedUpdate)
        for (std::size_t i = 0; i < m_fillVerticesStartIndex; ++i)
            m_vertices[i].color = color;
}

// Needs a new layout: each thickness asks the font for its own outline glyphs, and going to or
// from zero adds or removes the whole outline run.
void Text::setOutlineThickness(float thickness)
{
    if (m_outlineThickness != thickness)
    {
        m_outlineThickness   = thickness;
        m_geometryNeedUpdate = true;
    }
}

sf::FloatRect Text::getLocalBounds() const
{
    ensureGeometryUpdate();
    return m_bounds;
}

sf::FloatRect Text::getGlobalBounds() const
{
    return transformRect(makeTransform(m_position, m_scale, m_origin, m_rotation), getLocalBounds());
}

const std::vector<sf::Vertex>& Text::getVertices() const
{
    ensureGeometryUpdate();
    return m_vertices;
}

std::size_t Text::getFillVerticesStartIndex() const
{
    ensureGeometryUpdate();
    return m_fillVerticesStartIndex;
}

void Text::draw(sf::RenderTarget& target, sf::RenderStates states) const
{
    ensureGeometryUpdate();
    if (m_vertices.size() < 4)
        return;

    const Transform t = makeTransform(m_position, m_scale, m_origin, m_rotation);
    // Multiplying on the right applies the text's own transform first, then the one the caller
    // passed in.
    states.transform *= sf::Transform(t.a00, t.a01, t.a02, t.a10, t.a11, t.a12, 0.f, 0.f, 1.f);
    states.texture = &m_font->getTexture();

    // The pattern covers 16,384 quads; a longer text goes in slices of that.
    const auto&       pattern   = quadIndexPattern();
    const std::size_t quadCount = m_vertices.size() / 4;
    for (std::size_t first = 0; first < quadCount; first += patternQuads)
    {
        // Each slice moves the vertex pointer, so its indices start at 0 again: 20,000 quads go as
        // 16,384 and then 3,616.
        const std::size_t quads = std::min(patternQuads, quadCount - first);
        drawIndexedTriangles(target, m_vertices.data() + 4 * first, 4 * quads, pattern.data(), 6 * quads, states);
    }
}

void Text::ensureGeometryUpdate() const
{
    if (!m_geometryNeedUpdate)
        return;
    m_geometryNeedUpdate = false;

    // Reset before the early return, so an empty string reports zero bounds and a split of 0.
    m_bounds                 = {};
    m_fillVerticesStartIndex = 0;
    if (m_string.empty())
    {
        m_vertices.clear();
        return;
    }

    const bool  isBold          = (m_style & Bold) != 0;
    const bool  isUnderlined    = (m_style & Underlined) != 0;
    const bool  isStrikeThrough = (m_style & StrikeThrough) != 0;
    const bool  outlined        = m_outlineThickness != 0.f;
    const float shear           = (m_style & Italic) ? italicShear : 0.f;

    // Count first, so both runs are written straight into one array: glyph
    // quads, and the most line quads the styles could need (one per line).
    std::size_t glyphQuads = 0;
    std::size_t lineCount  = 1;
    for (auto it = m_string.cbegin(); it != m_string.cend();)
    {
        const std::uint32_t c = decodeUtf8(it, m_string.cend());
        if (c == U'\n')
            ++lineCount;
        else if (!isLayoutSpace(c))
            ++glyphQuads;
    }
    const std::size_t lineQuadsMax = lineCount * ((isUnderlined ? 1u : 0u) + (isStrikeThrough ? 1u : 0u));
    const std::size_t runQuadsMax  = glyphQuads + lineQuadsMax;

    // Room for a dozen outlined glyphs from the first layout on: a cat's
    // status text gains a digit now and then ("9 pops", "10 pops"), and
    // growing the array by exactly what one digit needs would make that a
    // heap allocation inside a frame, once per cat per digit.
    constexpr std::size_t roomyVertexCount = 12 * 2 * 4;
    // Both runs get the same worst case. "ab\ncd", underlined and outlined, has 4 glyph and 2 line
    // quads per run, so 6 * 4 * 2 = 48 vertices.
    const std::size_t     vertexCount      = (outlined ? 2 : 1) * runQuadsMax * 4;
    if (m_vertices.capacity() < vertexCount)
        m_vertices.reserve(std::max(vertexCount, std::max(roomyVertexCount, 2 * m_vertices.capacity())));
    m_vertices.resize(vertexCount);
    sf::Vertex*       outlineOut = m_vertices.data();
    // The fill starts after the largest possible outline run. These pointers go into m_vertices,
    // which must not be resized until the layout loop is done.
    sf::Vertex* const fillBegin  = m_vertices.data() + (outlined ? runQuadsMax * 4 : 0);
    sf::Vertex*       fillOut    = fillBegin;

    const Font&        font               = *m_font;
    const unsigned int size               = m_characterSize;
    const bool         anyLines           = isUnderlined || isStrikeThrough;
    const float        underlineOffset    = anyLines ? font.getUnderlinePosition(size) : 0.f;
    const float        underlineThickness = anyLines ? font.getUnderlineThickness(size) : 0.f;

    float strikeThroughOffset = 0.f;
    if (isStrikeThrough)
    {
        const sf::FloatRect xBounds = font.getGlyph(U'x', size, isBold).bounds;
        strikeThroughOffset         = xBounds.top + xBounds.height / 2.f;
    }

    float       whitespaceWidth = font.getGlyph(U' ', size, isBold).advance;
    // A factor of 1 adds nothing. With a space 6 wide, a factor of 2 adds 6 / 3 * 1 = 2 after
    // every glyph and space.
    const float letterSpacing   = (whitespaceWidth / 3.f) * (m_letterSpacingFactor - 1.f);
    whitespaceWidth += letterSpacing;
    const float lineSpacing = font.getLineSpacing(size) * m_lineSpacingFactor;

    // Writes one quad per active line style into the fill run and, when outlined, a wider one into
    // the outline run. It may run at most once per text line, because lineQuadsMax reserves no
    // more than that.
    auto addLines = [&](float lineLength, float lineTop)
    {
        auto addLine = [&](float offset)
        {
            writeLineQuad(fillOut, lineLength, lineTop, m_fillColor, offset, underlineThickness, 0.f);
            fillOut += 4;
            if (outlined)
            {
                writeLineQuad(outlineOut, lineLength, lineTop, m_outlineColor, offset, underlineThickness, m_outlineThickness);
                outlineOut += 4;
            }
        };
        if (isUnderlined)
            addLine(underlineOffset);
        if (isStrikeThrough)
            addLine(strikeThroughOffset);
    };

    float         x        = 0.f;
    // The pen's y is the baseline, so the first line sits one character size below the text's
    // origin.
    auto          y        = static_cast<float>(size);
    auto          minX     = static_cast<float>(size);
    auto          minY     = static_cast<float>(size);
    float         maxX     = 0.f;
    float         maxY     = 0.f;
    std::uint32_t previous = 0;

    for (auto it = m_string.cbegin(); it != m_string.cend();)
    {
        const std::uint32_t current = decodeUtf8(it, m_string.cend());
        // Skipped before `previous` is updated, so kerning and the empty-line test below see
        // "\r\n" as a plain newline.
        if (current == U'\r')
            continue;

        x += font.getKerning(previous, current, size, isBold);

        // A line ends: underline and strike through what it holds.
        if (current == U'\n' && previous != U'\n')
            addLines(x, y);

        // Set only after the newline test above, which needs the character before: a newline
        // straight after another closes an empty line and adds no line quads.
        previous = current;

        if (current == U' ' || current == U'\t' || current == U'\n')
        {
            // Whitespace counts towards the bounds, with the pen taken both before and after the
            // move. A trailing newline therefore extends them to the next baseline.
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            if (current == U' ')
                x += whitespaceWidth;
            else if (current == U'\t')
                x += whitespaceWidth * 4.f;
            else
            {
                y += lineSpacing;
                x = 0.f;
            }
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            continue;
        }

        if (outlined)
        {
            writeGlyphQuad(outlineOut, {x, y}, m_outlineColor, font.getGlyph(current, size, isBold, m_outlineThickness), shear);
            outlineOut += 4;
        }

        // The advance and the bounds come from the glyph without outline, so outlining a text does
        // not change its spacing; the thickness is added to the bounds once, after the loop.
        const Glyph& glyph = font.getGlyph(current, size, isBold);
        writeGlyphQuad(fillOut, {x, y}, m_fillColor, glyph, shear);
        fillOut += 4;

        const float left   = glyph.bounds.left;
        const float top    = glyph.bounds.top;
        const float right  = glyph.bounds.left + glyph.bounds.width;
        const float bottom = glyph.bounds.top + glyph.bounds.height;

        // A slanted glyph reaches furthest left at its bottom and furthest right at its top, hence
        // the crossed terms. The quad's 1-unit padding is left out.
        minX = std::min(minX, x + left - shear * bottom);
        maxX = std::max(maxX, x + right - shear * top);
        minY = std::min(minY, y + top);
        maxY = std::max(maxY, y + bottom);

        x += glyph.advance + letterSpacing;
    }

    if (outlined)
    {
        // Rounded up to whole units: a thickness of 1.5 widens each side by 2.
        const float outline = std::abs(std::ceil(m_outlineThickness));
        minX -= outline;
        maxX += outline;
        minY -= outline;
        maxY += outline;
    }

    // The last line ends with the string.
    if (x > 0.f)
        addLines(x, y);

    // Taken from glyphs, whitespace and the outline margin; underlines and strike-throughs do not
    // extend it.
    m_bounds = {minX, minY, maxX - minX, maxY - minY};

    // Close the gap the unused line quads left between the two runs.
    const std::size_t outlineVertices = static_cast<std::size_t>(outlineOut - m_vertices.data());
    // Empty lines leave reserved line quads unused. "a\n\nb", underlined and outlined, reserves 5
    // quads per run but fills 4, so the fill moves from vertex 20 down to 16. The ranges may
    // overlap, which a forward copy to a lower position allows.
    const std::size_t fillVertices    = static_cast<std::size_t>(fillOut - fillBegin);
    if (outlined && outlineVertices != static_cast<std::size_t>(fillBegin - m_vertices.data()))
        std::copy(fillBegin, fillOut, m_vertices.begin() + static_cast<std::ptrdiff_t>(outlineVertices));
    m_fillVerticesStartIndex = outlined ? outlineVertices : 0;
    // Drops the unused tail, so the size counts only written vertices; the capacity stays for the
    // next layout.
    m_vertices.resize(m_fillVerticesStartIndex + fillVertices);
}
} // namespace wf
