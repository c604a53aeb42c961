#include "gfx/Shape.hpp"

#include "gfx/TransformRect.hpp"

#include <cmath>

namespace wf
{
namespace
{
sf::Vector2f computeNormal(sf::Vector2f p1, sf::Vector2f p2)
{
    sf::Vector2f normal{p1.y - p2.y, p2.x - p1.x};
    const float  length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    if (length != 0.f)
        normal /= length;
    return normal;
}

float dot(sf::Vector2f a, sf::Vector2f b)
{
    return a.x * b.x + a.y * b.y;
}

sf::FloatRect boundsOf(const std::vector<sf::Vertex>& vertices)
{
    if (vertices.empty())
        return {};
    float left = vertices[0].position.x, top = vertices[0].position.y;
    float right = left, bottom = top;
    for (const sf::Vertex& vertex : vertices)
    {
        left   = std::min(left, vertex.position.x);
        right  = std::max(right, vertex.position.x);
        top    = std::min(top, vertex.position.y);
        bottom = std::max(bottom, vertex.position.y);
    }
    return {left, top, right - left, bottom - top};
}
} // namespace

void Shape::setFillColor(sf::Color color)
{
    m_fillColor = color;
    updateFillColors();
}

void Shape::setOutlineColor(sf::Color color)
{
    m_outlineColor = color;
    for (sf::Vertex& vertex : m_outlineVertices)
        vertex.color = color;
}

void Shape::setOutlineThickness(float thickness)
{
    m_outlineThickness = thickness;
    updateOutline();
}

void Shape::setTextureRect(const sf::FloatRect& rect)
{
    m_textureRect = rect;
    updateFillTexCoords();
}

void Shape::setOutlineTextureRect(const sf::FloatRect& rect)
{
    m_outlineTextureRect = rect;
    for (sf::Vertex& vertex : m_outlineVertices)
        vertex.texCoords = {rect.left, rect.top};
}

const std::vector<sf::Vertex>& Shape::getFillVertices() const
{
    return m_fillVertices;
}

const std::vector<sf::Vertex>& Shape::getOutlineVertices() const
{
    return m_outlineVertices;
}

sf::FloatRect Shape::getLocalBounds() const
{
    return m_bounds;
}

sf::FloatRect Shape::getGlobalBounds() const
{
    return transformRect(makeTransform(m_position, m_scale, m_origin, m_rotation), m_bounds);
}

void Shape::updateGeometry(const sf::Vector2f* points, std::size_t count)
{
    if (count < 3)
    {
        m_fillVertices.clear();
        m_outlineVertices.clear();
        m_insideBounds = {};
        m_bounds       = {};
        return;
    }

    // Fan: centre, every point, the first point again.
    m_fillVertices.resize(count + 2);
    for (std::size_t i = 0; i < count; ++i)
        m_fillVertices[i + 1].position = points[i];
    m_fillVertices[count + 1].position = points[0];

    // The centre is the middle of the points' bounding box; seeding slot 0
    // with a real point keeps it out of that box's computation.
    m_fillVertices[0].position = points[0];
    m_insideBounds             = boundsOf(m_fillVertices);
    m_fillVertices[0].position = {m_insideBounds.left + m_insideBounds.width / 2.f,
                                  m_insideBounds.top + m_insideBounds.height / 2.f};

    updateFillColors();
    updateFillTexCoords();
    updateOutline();
}

void Shape::updateFillColors()
{
    for (sf::Vertex& vertex : m_fillVertices)
        vertex.color = m_fillColor;
}

void Shape::updateFillTexCoords()
{
    for (sf::Vertex& vertex : m_fillVertices)
    {
        const float xRatio = m_insideBounds.width > 0.f ? (vertex.position.x - m_insideBounds.left) / m_insideBounds.width : 0.f;
        const float yRatio = m_insideBounds.height > 0.f ? (vertex.position.y - m_insideBounds.top) / m_insideBounds.height : 0.f;
        vertex.texCoords = {m_textureRect.left + m_textureRect.width * xRatio, m_textureRect.top + m_textureRect.height * yRatio};
    }
}

void Shape::updateOutline()
{
    if (m_outlineThickness == 0.f || m_fillVertices.size() < 5)
    {
        m_outlineVertices.clear();
        m_bounds = m_insideBounds;
        return;
    }

    const std::size_t count = m_fillVertices.size() - 2;
    m_outlineVertices.resize((count + 1) * 2);
    const sf::Vector2f centre = m_fillVertices[0].position;

    // Each edge's normal serves both of its points: the one worked out as
    // the next edge of point i is the previous edge of point i + 1.
    sf::Vector2f previousEdge = computeNormal(m_fillVertices[count].position, m_fillVertices[1].position);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t index = i + 1;

        // The point and its successor; the fan's closing copy of the first
        // point stands in for the successor of the last one.
        const sf::Vector2f p1 = m_fillVertices[index].position;
        const sf::Vector2f p2 = m_fillVertices[index + 1].position;

        const sf::Vector2f nextEdge = computeNormal(p1, p2);
        sf::Vector2f       n1       = previousEdge;
        sf::Vector2f       n2       = nextEdge;
        previousEdge                = nextEdge;

        // Points may wind either way: turn both normals away from the centre.
        if (dot(n1, centre - p1) > 0.f)
            n1 = -n1;
        if (dot(n2, centre - p1) > 0.f)
            n2 = -n2;

        // Miter: the summed normal stretched so each edge moves by exactly
        // the thickness.
        const float        factor = 1.f + (n1.x * n2.x + n1.y * n2.y);
        const sf::Vector2f normal = (n1 + n2) / factor;

        m_outlineVertices[i * 2 + 0].position = p1;
        m_outlineVertices[i * 2 + 1].position = p1 + normal * m_outlineThickness;
    }

    m_outlineVertices[count * 2 + 0].position = m_outlineVertices[0].position;
    m_outlineVertices[count * 2 + 1].position = m_outlineVertices[1].position;

    for (sf::Vertex& vertex : m_outlineVertices)
    {
        vertex.color     = m_outlineColor;
        vertex.texCoords = {m_outlineTextureRect.left, m_outlineTextureRect.top};
    }

    m_bounds = boundsOf(m_outlineVertices);
}

CircleShape::CircleShape(float radius, std::size_t pointCount) :
m_radius(radius),
m_pointCount(pointCount)
{
    rebuild();
}

// Setting what the shape already has keeps its points: the range rings
// are set to their radius for every cat of every frame.
void CircleShape::setRadius(float radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    rebuild();
}

void CircleShape::setPointCount(std::size_t count)
{
    if (count == m_pointCount)
        return;
    m_pointCount = count;
    rebuild();
}

namespace
{
constexpr float pi = 3.141592654f;

float pointAngle(std::size_t i, std::size_t count)
{
    return static_cast<float>(i) * 2.f * pi / static_cast<float>(count) - pi / 2.f;
}

// Cosine and sine of every point's angle for the last point count asked
// for: the range ring is rebuilt at a new radius for every cat of every
// frame, always with 32 points. Plain arrays, so that it never allocates.
struct UnitCircle
{
    static constexpr std::size_t capacity = 128;

    std::size_t count = 0;
    float       cosine[capacity];
    float       sine[capacity];
};

const UnitCircle* unitCircle(std::size_t count)
{
    static UnitCircle circle;
    if (count > UnitCircle::capacity)
        return nullptr;
    if (circle.count != count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const float angle = pointAngle(i, count);
            circle.cosine[i]  = std::cos(angle);
            circle.sine[i]    = std::sin(angle);
        }
        circle.count = count;
    }
    return &circle;
}
} // namespace

void CircleShape::rebuild()
{
    m_points.resize(m_pointCount);
    if (const UnitCircle* unit = unitCircle(m_pointCount))
    {
        for (std::size_t i = 0; i < m_pointCount; ++i)
            m_points[i] = {m_radius + unit->cosine[i] * m_radius, m_radius + unit->sine[i] * m_radius};
    }
    else
    {
        for (std::size_t i = 0; i < m_pointCount; ++i)
        {
            const float angle = pointAngle(i, m_pointCount);
            m_points[i]       = {m_radius + std::cos(angle) * m_radius, m_radius + std::sin(angle) * m_radius};
        }
    }
    updateGeometry(m_points.data(), m_points.size());
}

RectangleShape::RectangleShape(sf::Vector2f size) :
m_size(size)
{
    setSize(size);
}

void RectangleShape::setSize(sf::Vector2f size)
{
    m_size                       = size;
    const sf::Vector2f points[4] = {{0.f, 0.f}, {size.x, 0.f}, {size.x, size.y}, {0.f, size.y}};
    updateGeometry(points, 4);
}
} // namespace wf
