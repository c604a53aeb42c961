#pragma once

#include <cstddef>
#include <cstdint>

namespace sf
{
class RenderTarget;
class RenderStates;
class Vertex;
} // namespace sf

namespace wf
{
// How drawIndexedTriangles reaches GL. SFML 2.5 has no indexed draw, so
// either we issue glDrawElements ourselves once SFML has applied the render
// states, or we expand the indices into a plain triangle list for SFML.
enum class IndexedDrawStrategy
{
    StreamingBuffers, // orphaned stream-draw VBO + element buffer, glDrawElements
    ClientArrays,     // glDrawElements straight from main memory
    ExpandedTriangles // one sf::Vertex per index, RenderTarget::draw(sf::Triangles)
};

// Process-wide; the default is the one measured fastest here. Exposed so the
// benchmarks and tests can compare the three on the same data.
void                              setIndexedDrawStrategy(IndexedDrawStrategy strategy);
[[nodiscard]] IndexedDrawStrategy getIndexedDrawStrategy();

// Indexed triangles handed to GL once and then drawn any number of times,
// with different states: the world batch through the world view and again
// through the minimap's. The arrays must stay as they are until the last
// draw. Uploads keep buffers (and an expanded list) of their own, apart
// from drawIndexedTriangles's, so the HUD texts drawn in between leave
// them alone; a later upload takes them over, and a draw of an earlier one
// then uploads its arrays again rather than draw the wrong ones.
struct UploadedTriangles
{
    const sf::Vertex*    vertices{nullptr};
    std::size_t          vertexCount{0};
    const std::uint32_t* indices{nullptr};
    std::size_t          indexCount{0};
    IndexedDrawStrategy  strategy{};
    std::uint64_t        upload{0}; // which upload into the kept buffers holds them
};

[[nodiscard]] UploadedTriangles uploadIndexedTriangles(sf::RenderTarget& target, const sf::Vertex* vertices,
                                                       std::size_t vertexCount, const std::uint32_t* indices,
                                                       std::size_t indexCount);
void drawUploadedTriangles(sf::RenderTarget& target, const UploadedTriangles& uploaded, const sf::RenderStates& states);

// How many times this code has copied vertex data for GL so far, into a
// buffer or into an expanded list, by every path. Drawing from client
// arrays copies nothing here (the driver copies them at each draw).
[[nodiscard]] std::size_t indexedUploadCount();

namespace detail
{
// For indexed draws from GL buffers of our own: leaves `states` applied to
// the target's context as SFML's own draws apply them.
void applyStatesThroughSfml(sf::RenderTarget& target, const sf::RenderStates& states);

// Whether SFML enabled the texture coordinate array for `states`: exactly
// when they hold a texture or a shader.
[[nodiscard]] bool usesTexCoords(const sf::RenderStates& states);

// Points GL's vertex arrays at sf::Vertex records starting at `base`: a
// pointer into main memory, or an offset into the bound array buffer.
void setVertexPointers(const char* base, bool texCoords);
} // namespace detail
} // namespace wf
