#pragma once

namespace sf
{
class RenderTarget;
class RenderStates;
} // namespace sf

namespace wf
{
// How drawIndexedTriangles reaches GL. SFML 2.5 has no indexed draw, so
// either we issue glDrawElements ourselves once SFML has applied the render
// states, or we expand the indices into a plain triangle list for SFML.
enum class IndexedDrawStrategy
{
    StreamingBuffers,  // orphaned stream-draw VBO + element buffer, glDrawElements
    ClientArrays,      // glDrawElements straight from main memory
    ExpandedTriangles  // one sf::Vertex per index, RenderTarget::draw(sf::Triangles)
};

// Process-wide; the default is the one measured fastest here. Exposed so the
// benchmarks and tests can compare the three on the same data.
void                              setIndexedDrawStrategy(IndexedDrawStrategy strategy);
[[nodiscard]] IndexedDrawStrategy getIndexedDrawStrategy();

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
