#define GL_GLEXT_PROTOTYPES 1

#include "gfx/IndexedDraw.hpp"

#include "gfx/DrawableBatch.hpp"
#include "gfx/StreamingCopy.hpp"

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
// Measured in the live game (scripts/live_frame.sh, the world batch
// uploaded once for its two draws, three alternated pairs, main thread's CPU
// ms per frame, streaming over expanded): under the noop driver 1.11 at
// 2,316 bubbles, 1.01 at 10,000 and 0.92 at 50,000; under llvmpipe 0.94 at
// 2,316 and 0.89 at 10,000 (llvmpipe shades four vertices a quad instead of
// six, on the calling thread). Client arrays under the noop driver: 1.13 to
// 1.31 of expanded. With a real GPU the expanded list is copied again by
// the driver at each of the two draws, 240 bytes a quad against the 104 of
// one streamed upload; whether the noop driver copies client arrays at all
// was not checked. The noop figures were taken with its threaded context on.
IndexedDrawStrategy currentStrategy = IndexedDrawStrategy::StreamingBuffers;

// The two stream buffers every target shares (SFML's contexts all share
// objects). Holding a GlResource keeps SFML's shared context, and with it
// these buffer names, alive for the whole process.
struct BufferPair
{
    GLuint      vertexBuffer{0};
    GLuint      indexBuffer{0};
    std::size_t vertexStoreBytes{0}; // of the kept pair, whose stores only grow
    std::size_t indexStoreBytes{0};
};

struct StreamBuffers : sf::GlResource
{
    BufferPair perDraw; // drawIndexedTriangles's: filled at every draw
    BufferPair kept;    // uploadIndexedTriangles's: filled once, drawn again
};

StreamBuffers& streamBuffers()
{
    // Never destroyed: it must outlive every render target, and GL objects
    // need a current context to be deleted, which static destruction lacks.
    static StreamBuffers* buffers = []
    {
        auto* created = new StreamBuffers;
        for (BufferPair* pair : {&created->perDraw, &created->kept})
        {
            glGenBuffers(1, &pair->vertexBuffer);
            glGenBuffers(1, &pair->indexBuffer);
        }
        return created;
    }();
    return *buffers;
}

// Uploads from this size on are copied past the caches, so that they do
// not push out of them the bubbles and the grid the next world step reads
// again. (The game uploads its world batch this way only where GL has no
// persistent buffers.) In the live game at 50,000 bubbles (5.2 MB a frame)
// under the noop driver, when it still uploaded the batch, switched every
// 50 frames within one game for 90 s, the main thread's CPU time a frame
// was 0.968 of a plain memcpy's (the median of twelve stretches of 1,000
// frames, 0.93 to 1.04). Smaller uploads stay in the caches for a driver
// that reads them at once, as llvmpipe does.
constexpr std::size_t pastCachesBytes = std::size_t{1} << 20;

void copyIntoStore(void* mapped, const void* data, std::size_t bytes)
{
    if (bytes >= pastCachesBytes)
        copyPastCaches(mapped, data, bytes);
    else
        std::memcpy(mapped, data, bytes);
}

std::size_t uploadCount = 0;
// Counts the uploads into the kept buffers and the kept expanded list,
// so that a draw can tell whether they still hold its arrays.
std::uint64_t keptUploads = 0;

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
    void* mapped =
        glMapBufferRange(bufferTarget, 0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped == nullptr)
    {
        glBufferData(bufferTarget, size, data, GL_STREAM_DRAW);
        return;
    }
    copyIntoStore(mapped, data, bytes);
    glUnmapBuffer(bufferTarget);
}

void uploadToBuffers(const BufferPair& buffers, const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                     std::size_t indexCount)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertexBuffer);
    streamUpload(GL_ARRAY_BUFFER, vertices, vertexCount * sizeof(sf::Vertex));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
    streamUpload(GL_ELEMENT_ARRAY_BUFFER, indices, indexCount * sizeof(std::uint32_t));
    ++uploadCount;
}

// The kept stores grow as the batch's arrays do and are not re-specified
// at every upload: the used part is mapped with the whole store
// invalidated, so a driver gives a store the GPU still reads a fresh one
// from its own pool, and one that has nothing in flight writes in place.
// Re-specifying them at the exact size every frame, as streamUpload does,
// had the noop driver allocate new memory for them each time: at 10,000
// bubbles the kernel, clearing and faulting in its pages, took 28 % of the
// game's main thread, against 10 % this way (perf, 5 s each).
void uploadIntoGrowingStore(GLenum bufferTarget, std::size_t& storeBytes, const void* data, std::size_t bytes)
{
    if (bytes > storeBytes)
    {
        storeBytes = bytes + bytes / 2;
        glBufferData(bufferTarget, static_cast<GLsizeiptr>(storeBytes), nullptr, GL_STREAM_DRAW);
    }
    void* mapped =
        glMapBufferRange(bufferTarget, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr)
    {
        glBufferSubData(bufferTarget, 0, static_cast<GLsizeiptr>(bytes), data);
        return;
    }
    copyIntoStore(mapped, data, bytes);
    glUnmapBuffer(bufferTarget);
}

void uploadToKeptBuffers(BufferPair& buffers, const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                         std::size_t indexCount)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertexBuffer);
    uploadIntoGrowingStore(GL_ARRAY_BUFFER, buffers.vertexStoreBytes, vertices, vertexCount * sizeof(sf::Vertex));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
    uploadIntoGrowingStore(GL_ELEMENT_ARRAY_BUFFER, buffers.indexStoreBytes, indices, indexCount * sizeof(std::uint32_t));
    ++uploadCount;
}

// With the buffers bound (as uploadToBuffers leaves them) or binding them.
void drawFromBuffers(const BufferPair& buffers, std::size_t indexCount, bool texCoords)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffers.vertexBuffer);
    detail::setVertexPointers(nullptr, texCoords);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);

    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);

    // SFML draws from client memory and assumes nothing is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void drawWithStreamingBuffers(const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                              std::size_t indexCount, bool texCoords)
{
    const BufferPair& buffers = streamBuffers().perDraw;
    uploadToBuffers(buffers, vertices, vertexCount, indices, indexCount);
    drawFromBuffers(buffers, indexCount, texCoords);
}

void drawWithClientArrays(const sf::Vertex* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                          std::size_t indexCount, bool texCoords)
{
    detail::setVertexPointers(reinterpret_cast<const char*>(vertices), texCoords);
    // The range spares the driver a scan of the indices for how many
    // vertices to copy.
    glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertexCount - 1), static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                        indices);
}

// Each grows to the largest draw seen and is then reused without allocating.
std::vector<sf::Vertex>& perDrawExpansion()
{
    static std::vector<sf::Vertex> expanded;
    return expanded;
}

std::vector<sf::Vertex>& keptExpansion()
{
    static std::vector<sf::Vertex> expanded;
    return expanded;
}

void expand(std::vector<sf::Vertex>& expanded, const sf::Vertex* vertices, const std::uint32_t* indices, std::size_t indexCount)
{
    if (expanded.size() < indexCount)
        expanded.resize(indexCount);
    for (std::size_t i = 0; i < indexCount; ++i)
        expanded[i] = vertices[indices[i]];
    ++uploadCount;
}

void drawExpanded(sf::RenderTarget& target, const sf::Vertex* vertices, const std::uint32_t* indices, std::size_t indexCount,
                  const sf::RenderStates& states)
{
    std::vector<sf::Vertex>& expanded = perDrawExpansion();
    expand(expanded, vertices, indices, indexCount);
    target.draw(expanded.data(), indexCount, sf::Triangles, states);
}

// Into the kept buffers or the kept expanded list, as the strategy needs.
void uploadKept(const UploadedTriangles& triangles)
{
    if (triangles.strategy == IndexedDrawStrategy::ExpandedTriangles)
    {
        expand(keptExpansion(), triangles.vertices, triangles.indices, triangles.indexCount);
        return;
    }
    uploadToKeptBuffers(streamBuffers().kept, triangles.vertices, triangles.vertexCount, triangles.indices, triangles.indexCount);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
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
    // Mesa's noop driver behind its threaded context (GALLIUM_NOOP=1
    // without GALLIUM_THREAD=0) writes into the client array it is given,
    // past the six vertices: a pointer at byte 120 and a 1 at byte 160
    // (tests/tools/noop_client_array_probe.cpp shows it without the game).
    // Writable room after them takes those writes; with six vertices alone
    // they landed on the statics that follow and crashed the next expanded
    // draw. The scripts turn that context off, but a stray run keeps going.
    static sf::Vertex nothing[64]{};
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

std::size_t indexedUploadCount()
{
    return uploadCount;
}

UploadedTriangles uploadIndexedTriangles(sf::RenderTarget& target, const sf::Vertex* vertices, std::size_t vertexCount,
                                         const std::uint32_t* indices, std::size_t indexCount)
{
    UploadedTriangles triangles{vertices, vertexCount, indices, indexCount, currentStrategy, 0};
    if (vertexCount == 0 || indexCount == 0 || vertices == nullptr || indices == nullptr || !target.setActive(true))
        return triangles;
    if (currentStrategy != IndexedDrawStrategy::ClientArrays)
    {
        uploadKept(triangles);
        triangles.upload = ++keptUploads;
    }
    return triangles;
}

void drawUploadedTriangles(sf::RenderTarget& target, const UploadedTriangles& uploaded, const sf::RenderStates& states)
{
    if (uploaded.vertexCount == 0 || uploaded.indexCount == 0 || uploaded.vertices == nullptr || uploaded.indices == nullptr ||
        !target.setActive(true))
        return;
    if (uploaded.strategy != IndexedDrawStrategy::ClientArrays && uploaded.upload != keptUploads)
    {
        // Another upload has taken the kept buffers over since (or this one
        // never reached GL): these arrays go in again, and from now on only
        // this upload's stamp matches.
        uploadKept(uploaded);
        if (uploaded.upload != 0)
            keptUploads = uploaded.upload;
        else
            ++keptUploads;
    }

    if (uploaded.strategy == IndexedDrawStrategy::ExpandedTriangles)
    {
        target.draw(keptExpansion().data(), uploaded.indexCount, sf::Triangles, states);
        return;
    }

    detail::applyStatesThroughSfml(target, states);
    const bool texCoords = detail::usesTexCoords(states);
    if (uploaded.strategy == IndexedDrawStrategy::StreamingBuffers)
        drawFromBuffers(streamBuffers().kept, uploaded.indexCount, texCoords);
    else
        drawWithClientArrays(uploaded.vertices, uploaded.vertexCount, uploaded.indices, uploaded.indexCount, texCoords);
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
