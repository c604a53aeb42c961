#pragma once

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
} // namespace wf
