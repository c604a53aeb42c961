#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <SFML/System/Vector2.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sf
{
class RenderTarget;
}

namespace wf
{
class Font;

// A text whose glyph quads live in one vertex array, outline quads first,
// so it can be drawn alone or appended to a batch in one piece. Strings are
// UTF-8. Rotation is in radians. Setters that change the layout mark the
// geometry stale only when the value really changes; colour setters rewrite
// the colours in place.
class Text
{
public:
    enum Style : std::uint32_t
    {
        Regular       = 0,
        Bold          = 1 << 0,
        Italic        = 1 << 1,
        Underlined    = 1 << 2,
        StrikeThrough = 1 << 3
    };

    Text(const Font& font, std::string_view string, unsigned int characterSize = 30);

    void setString(std::string_view string);
    void setFont(const Font& font);
    void setCharacterSize(unsigned int size);
    void setLetterSpacing(float spacingFactor);
    void setLineSpacing(float spacingFactor);
    void setStyle(std::uint32_t style);
    void setFillColor(sf::Color color);
    void setOutlineColor(sf::Color color);
    void setOutlineThickness(float thickness);

    void setPosition(sf::Vector2f position) { m_position = position; }
    void setScale(sf::Vector2f scale) { m_scale = scale; }
    void setOrigin(sf::Vector2f origin) { m_origin = origin; }
    void setRotation(float radians) { m_rotation = radians; }
    void move(sf::Vector2f offset) { m_position += offset; }

    [[nodiscard]] const std::string& getString() const { return m_string; }
    [[nodiscard]] const Font&        getFont() const { return *m_font; }
    [[nodiscard]] unsigned int       getCharacterSize() const { return m_characterSize; }
    [[nodiscard]] float              getLetterSpacing() const { return m_letterSpacingFactor; }
    [[nodiscard]] float              getLineSpacing() const { return m_lineSpacingFactor; }
    [[nodiscard]] std::uint32_t      getStyle() const { return m_style; }
    [[nodiscard]] sf::Color          getFillColor() const { return m_fillColor; }
    [[nodiscard]] sf::Color          getOutlineColor() const { return m_outlineColor; }
    [[nodiscard]] float              getOutlineThickness() const { return m_outlineThickness; }
    [[nodiscard]] sf::Vector2f       getPosition() const { return m_position; }
    [[nodiscard]] sf::Vector2f       getScale() const { return m_scale; }
    [[nodiscard]] sf::Vector2f       getOrigin() const { return m_origin; }
    [[nodiscard]] float              getRotation() const { return m_rotation; }

    [[nodiscard]] sf::FloatRect getLocalBounds() const;
    [[nodiscard]] sf::FloatRect getGlobalBounds() const;

    // Refreshes the geometry if stale; whole quads, 4 vertices each,
    // top-left, top-right, bottom-left, bottom-right.
    [[nodiscard]] const std::vector<sf::Vertex>& getVertices() const;
    [[nodiscard]] std::size_t                    getFillVerticesStartIndex() const;

    // Draws the text alone with the font's texture, in one indexed draw.
    void draw(sf::RenderTarget& target, sf::RenderStates states = sf::RenderStates::Default) const;

private:
    void ensureGeometryUpdate() const;

    const Font*   m_font;
    std::string   m_string;
    unsigned int  m_characterSize;
    float         m_letterSpacingFactor{1.f};
    float         m_lineSpacingFactor{1.f};
    std::uint32_t m_style{Regular};
    sf::Color     m_fillColor{255, 255, 255, 255};
    sf::Color     m_outlineColor{0, 0, 0, 255};
    float         m_outlineThickness{0.f};

    sf::Vector2f m_position{0.f, 0.f};
    sf::Vector2f m_scale{1.f, 1.f};
    sf::Vector2f m_origin{0.f, 0.f};
    float        m_rotation{0.f};

    mutable std::vector<sf::Vertex> m_vertices;
    mutable std::size_t             m_fillVerticesStartIndex{0};
    mutable sf::FloatRect           m_bounds{};
    mutable bool                    m_geometryNeedUpdate{true};
};
} // namespace wf
