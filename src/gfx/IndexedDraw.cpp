#define GL_GLEXT_PROTOTYPES 1

#include "gfx/IndexedDraw.hpp"

#include "gfx/DrawableBatch.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Window/GlResource.hpp>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

namespace wf
{
namespace
{
// Measured with bench/batch_bench under Mesa's llvmpipe: with the sprites
// clipped (pure submission cost) the expanded triangle list used the least
// CPU for 1,000 and 10,000 sprites, the indexed paths within 10-30 % of it;
// on screen the rasterising dominates and all three are equal.
IndexedDrawStrategy currentStrategy = IndexedDrawStrategy::ExpandedTriangles;

// The two stream buffers every target shares (SFML's contexts all share
// objects). Holding a GlResource keeps SFML's shared context, and with it
// these buffer names, alive for the whole process.
struct StreamBuffers : sf::GlResource
{
    GLuint vertexBuffer{0};
    GLuint indexBuffer{0};
};

StreamBuffers& streamBuffers()
{
    // Never destroyed: it must outlive every render target, and GL objects
    // need a current context to be deleted, which static destruction lacks.
    static StreamBuffers* buffers = []
    {
        auto* created = new StreamBuffers;
        glGenBuffers(1, &created->vertexBuffer);
        glGenBuffers(1, &created->indexBuffer);
        return created;
    }();
    return *buffers;
}

// Orphan the store at exactly the needed size, then fill it: small uploads
// in one store call, larger ones through an invalidating map.
void streamUpload(GLenum bufferTarget, const void* data, std::size_t bytes)
{
    const auto size = static_cast<GLsizeiptr>(bytes);
    glBufferData(bufferTarget, size, nullptr, GL_STREAM_DRAW);
    if (bytes <= 1279)
    {
        glBufferData(bufferTarget, size, data, GL_STREAM_DRAW);
        return;
    }
    void* mapped = glMapBufferRange(bufferTarget, 0, size,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped == nullptr)
    {
        glBufferData(bufferTarget, size, data, GL_STREAM_DRAW);
        return;
    }
    std::memcpy(mapped, data, bytes);
    glUnmapBuffer(bufferTarget);
}

void drawWithStreamingBuffers(const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                              std::size_t indexCount, bool texCoords)
{
    StreamBuffers& buffers = streamBuffers();

    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertexBuffer);
    streamUpload(GL_ARRAY_BUFFER, vertices, vertexCount * sizeof(sf::Vertex));
    detail::setVertexPointers(nullptr, texCoords);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
    streamUpload(GL_ELEMENT_ARRAY_BUFFER, indices, indexCount * sizeof(std::uint32_t));

    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);

    // SFML draws from client memory and assumes nothing is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void drawWithClientArrays(const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                          std::size_t indexCount, bool texCoords)
{
    detail::setVertexPointers(reinterpret_cast<const char*>(vertices), texCoords);
    // The range spares the driver a scan of the indices for how many
    // vertices to copy.
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertexCount - 1), static_cast<GLsizei>(indexCount),
                        GL_UNSIGNED_INT, indices);
}

void drawExpanded(sf::RenderTarget& target, const sf::Vertex* vertices, const std::uint32_t* indices,
                  std::size_t indexCount, const sf::RenderStates& states)
{
    // Grows to the largest draw seen and is then reused without allocating.
    static std::vector<sf::Vertex> expanded;
    if (expanded.size() < indexCount)
        expanded.resize(indexCount);
    for (std::size_t i = 0; i < indexCount; ++i)
        expanded[i] = vertices[indices[i]];
    target.draw(expanded.data(), indexCount, sf::Triangles, states);
}
} // namespace

// SFML 2.5 applies view, blend mode, transform, texture and shader only
// inside its own draw calls. Drawing two degenerate (zero-area, so never
// rasterised) triangles through it leaves exactly our states applied, with
// the transform in the modelview matrix (more than four vertices skip
// SFML's CPU pre-transform). It also leaves SFML believing its last draw
// set the client array pointers, so its next draw sets them again and
// never reads ours.
void detail::applyStatesThroughSfml(sf::RenderTarget& target, const sf::RenderStates& states)
{
    static const sf::Vertex nothing[6]{};
    target.draw(nothing, 6, sf::Triangles, states);
}

bool detail::usesTexCoords(const sf::RenderStates& states)
{
    return states.texture != nullptr || states.shader != nullptr;
}

void detail::setVertexPointers(const char* base, bool texCoords)
{
    glVertexPointer(2, GL_FLOAT, sizeof(sf::Vertex), base + offsetof(sf::Vertex, position));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(sf::Vertex), base + offsetof(sf::Vertex, color));
    if (texCoords)
        glTexCoordPointer(2, GL_FLOAT, sizeof(sf::Vertex), base + offsetof(sf::Vertex, texCoords));
}

void setIndexedDrawStrategy(IndexedDrawStrategy strategy)
{
    currentStrategy = strategy;
}

IndexedDrawStrategy getIndexedDrawStrategy()
{
    return currentStrategy;
}

void drawIndexedTriangles(sf::RenderTarget& target, const sf::Vertex* vertices, std::size_t vertexCount,
                          const std::uint32_t* indices, std::size_t indexCount, const sf::RenderStates& states)
{
    if (vertexCount == 0 || indexCount == 0 || vertices == nullptr || indices == nullptr)
        return;
    if (!target.setActive(true))
        return;

    if (currentStrategy == IndexedDrawStrategy::ExpandedTriangles)
    {
        drawExpanded(target, vertices, indices, indexCount, states);
        return;
    }

    detail::applyStatesThroughSfml(target, states);

    const bool texCoords = detail::usesTexCoords(states);
    if (currentStrategy == IndexedDrawStrategy::StreamingBuffers)
        drawWithStreamingBuffers(vertices, vertexCount, indices, indexCount, texCoords);
    else
        drawWithClientArrays(vertices, vertexCount, indices, indexCount, texCoords);
}
} // namespace wf
