#pragma once

#include "gfx/IndexedDraw.hpp"
#include "gfx/Transform.hpp"
#include "gfx/TrivialVector.hpp"

#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <cstddef>
#include <cstdint>

namespace sf
{
class RenderTarget;
}

namespace wf
{
struct Sprite;
class Shape;
class Text;

namespace detail
{
// Indices [start, end) of the index array, kept through clear(), that
// already number quads from vertex `base` on. A frame that lays out the
// same quads at the same place as the one before (every frame's bubbles
// and particles, after the cats' entries) finds them written.
struct QuadIndexRun
{
    std::size_t   start = 0, end = 0;
    std::uint32_t base = 0;
};
} // namespace detail

// What DrawableBatchImpl needs of a storage: two arrays `vertices` and
// `indices` with size(), capacity(), data(), unsafeGrowBy(n) and
// reserveImpl(n) (grow to exactly n, keeping the used part), clear(), and
// quadRun(), the kept index run that belongs to the index memory now
// being written.
struct CPUStorage
{
    TrivialVector<sf::Vertex>    vertices;
    TrivialVector<std::uint32_t> indices;
    detail::QuadIndexRun         keptQuadRun;

    [[nodiscard]] detail::QuadIndexRun& quadRun() { return keptQuadRun; }
    void                                clear()
    {
        vertices.clear();
        indices.clear();
    }
};

// Batch logic written once over a storage type. Every add applies the
// entry's transform on the CPU, so drawables need not outlive the call.
template <typename TStorage>
class DrawableBatchImpl
{
public:
    void add(const Sprite& sprite);
    // Room for `count` sprites at once, for long runs of them: their indices
    // are appended, and the caller fills the 4 * count corners returned,
    // each sprite's with detail::writeSpriteQuad (gfx/SpriteQuad.hpp).
    [[nodiscard]] sf::Vertex* appendSpriteQuads(std::size_t count);
    void                      add(const Shape& shape);
    // The shape's outline and not its fill: for a fill that would change no
    // pixel where the batch is drawn (fully transparent under alpha blending).
    void addOutline(const Shape& shape);
    void add(const Text& text);
    void addTriangles(const Transform& transform, const sf::Vertex* vertices, std::size_t count);
    void clear();

    [[nodiscard]] const TStorage& getStorage() const { return m_storage; }

protected:
    TStorage m_storage;

private:
    // Room for `count` entries of `itemSize` indices each, grown as adding
    // them one at a time would grow it.
    void reserveIndices(std::size_t itemSize, std::size_t count);
    // Index slots [from, to) are about to take something else: the run ends
    // before them.
    void           overwriteQuadRun(std::size_t from, std::size_t to);
    std::uint32_t* appendOtherIndices(std::size_t count);
    void           appendQuadIndices(std::uint32_t base, std::size_t quadCount, std::size_t quadsPerEntry);
};

// A batch's own transform, applied at draw time after the entries'.
struct BatchTransformable
{
    sf::Vector2f position{0.f, 0.f};
    sf::Vector2f scale{1.f, 1.f};
    sf::Vector2f origin{0.f, 0.f};
    float        rotation{0.f};

    [[nodiscard]] Transform getTransform() const { return makeTransform(position, scale, origin, rotation); }
};

class CPUDrawableBatch : public BatchTransformable, public DrawableBatchImpl<CPUStorage>
{
};

extern template class DrawableBatchImpl<CPUStorage>;

// Draws the whole batch in one indexed triangle draw. states.texture must be
// the texture the entries' coordinates refer to (the atlas).
void draw(sf::RenderTarget& target, const CPUDrawableBatch& batch, sf::RenderStates states);

// The batch handed to GL once, for drawUploadedTriangles to draw it as
// often as needed, with states made by withBatchTransform, until it changes.
[[nodiscard]] UploadedTriangles upload(sf::RenderTarget& target, const CPUDrawableBatch& batch);

// The states a batch is drawn with: the states' transform, then the batch's.
[[nodiscard]] sf::RenderStates withBatchTransform(sf::RenderStates states, const BatchTransformable& batch);

// Indexed triangles with 32-bit indices inside SFML's GL state handling.
void drawIndexedTriangles(sf::RenderTarget& target, const sf::Vertex* vertices, std::size_t vertexCount,
                          const std::uint32_t* indices, std::size_t indexCount, const sf::RenderStates& states);
} // namespace wf
