#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Vertex.hpp>
#include <SFML/System/Vector2.hpp>

#include <vector>

namespace wf
{
// A filled, outlined polygon whose fill and outline each take their texture
// coordinates from a rectangle of the atlas. The batch reads the two vertex
// runs: the fill as a fan around its first vertex (the centre of the points'
// bounding box, then every point, then the first point again) and the
// outline as a strip (two vertices per point plus the closing pair), every
// outline vertex at the outline rectangle's top-left corner.
//
// CircleShape and RectangleShape only differ in how they produce points;
// they share this record and its geometry update. Unlike SFML's shapes of
// the same names, they turn by radians.
class Shape
{
public:
    void                       setPosition(sf::Vector2f position) { m_position = position; }
    void                       setScale(sf::Vector2f scale) { m_scale = scale; }
    void                       setOrigin(sf::Vector2f origin) { m_origin = origin; }
    void                       setRotation(float radians) { m_rotation = radians; }
    [[nodiscard]] sf::Vector2f getPosition() const { return m_position; }
    [[nodiscard]] sf::Vector2f getScale() const { return m_scale; }
    [[nodiscard]] sf::Vector2f getOrigin() const { return m_origin; }
    [[nodiscard]] float        getRotation() const { return m_rotation; }

    void setFillColor(sf::Color color);
    void setOutlineColor(sf::Color color);
    void setOutlineThickness(float thickness);
    void setTextureRect(const sf::FloatRect& rect);        // fill
    void setOutlineTextureRect(const sf::FloatRect& rect); // outline

    [[nodiscard]] sf::Color            getFillColor() const { return m_fillColor; }
    [[nodiscard]] sf::Color            getOutlineColor() const { return m_outlineColor; }
    [[nodiscard]] float                getOutlineThickness() const { return m_outlineThickness; }
    [[nodiscard]] const sf::FloatRect& getTextureRect() const { return m_textureRect; }
    [[nodiscard]] const sf::FloatRect& getOutlineTextureRect() const { return m_outlineTextureRect; }

    [[nodiscard]] const std::vector<sf::Vertex>& getFillVertices() const;
    [[nodiscard]] const std::vector<sf::Vertex>& getOutlineVertices() const;

    [[nodiscard]] sf::FloatRect getLocalBounds() const;
    [[nodiscard]] sf::FloatRect getGlobalBounds() const;

protected:
    Shape() = default;
    // Rebuilds both runs from the given points (local coordinates).
    void updateGeometry(const sf::Vector2f* points, std::size_t count);

private:
    void updateFillColors();
    void updateFillTexCoords();
    void updateOutline();

    sf::Vector2f m_position{0.f, 0.f};
    sf::Vector2f m_scale{1.f, 1.f};
    sf::Vector2f m_origin{0.f, 0.f};
    float        m_rotation{0.f};

    sf::Color     m_fillColor{255, 255, 255, 255};
    sf::Color     m_outlineColor{255, 255, 255, 255};
    float         m_outlineThickness{0.f};
    sf::FloatRect m_textureRect{};
    sf::FloatRect m_outlineTextureRect{};

    std::vector<sf::Vertex> m_fillVertices;
    std::vector<sf::Vertex> m_outlineVertices;
    sf::FloatRect           m_insideBounds{};
    sf::FloatRect           m_bounds{};
};

class CircleShape : public Shape
{
public:
    explicit CircleShape(float radius = 0.f, std::size_t pointCount = 30);
    void                      setRadius(float radius);
    void                      setPointCount(std::size_t count);
    [[nodiscard]] float       getRadius() const { return m_radius; }
    [[nodiscard]] std::size_t getPointCount() const { return m_pointCount; }

private:
    void                      rebuild();
    float                     m_radius;
    std::size_t               m_pointCount;
    std::vector<sf::Vector2f> m_points;
};

class RectangleShape : public Shape
{
public:
    explicit RectangleShape(sf::Vector2f size = {0.f, 0.f});
    void                       setSize(sf::Vector2f size);
    [[nodiscard]] sf::Vector2f getSize() const { return m_size; }

private:
    sf::Vector2f m_size;
};
} // namespace wf
