#include "gfx/PersistentGPUDrawableBatch.hpp"

#include "gfx/DrawableBatchImpl.inl"
#include "gfx/IndexedDraw.hpp"
#include "gfx/TrivialVector.hpp"

#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>
#include <SFML/Window/GlResource.hpp>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace wf
{
namespace
{
// Region capacities of a new storage: a few thousand sprites before the
// first growth.
constexpr std::size_t initialVertices = 4096;
constexpr std::size_t initialIndices  = 6144;

// Coherent rather than explicitly flushed: the batch writes each region
// front to back between a clear() and its draws, and with the kept quad
// indices it skips parts of it, so flushing would need the written ranges
// tracked for nothing. Coherent writes are visible to every GL command
// issued after them.
constexpr GLbitfield mapFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

// A context lock usable outside a GlResource: active context, or SFML's
// shared one while alive.
struct ContextLock : sf::GlResource
{
    TransientContextLock lock;
};

bool versionAtLeast(int major, int minor)
{
    const auto* version  = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int         gotMajor = 0, gotMinor = 0;
    if (version == nullptr || std::sscanf(version, "%d.%d", &gotMajor, &gotMinor) != 2)
        return false;
    return gotMajor > major || (gotMajor == major && gotMinor >= minor);
}

template <typename F>
bool load(F& function, const char* name, std::string& missing)
{
    function = reinterpret_cast<F>(sf::Context::getFunction(name));
    if (function == nullptr)
        missing += missing.empty() ? name : std::string(", ") + name;
    return function != nullptr;
}
} // namespace

GpuBufferCapabilities queryGpuBufferCapabilities()
{
    const ContextLock lock;
    return {.bufferStorage = versionAtLeast(4, 4) || sf::Context::isExtensionAvailable("GL_ARB_buffer_storage"),
            .fences        = versionAtLeast(3, 2) || sf::Context::isExtensionAvailable("GL_ARB_sync")};
}

namespace detail
{
// The GL side shared by the two arrays: the entry points, the regions'
// fences and kept quad index runs, and which region is being written.
struct PersistentRing : sf::GlResource
{
    // Fences a region can hold at once: one per context its draws went to
    // (draws in one context share the last one).
    static constexpr std::size_t maxFences = 4;

    struct Region
    {
        GLsync               fences[maxFences]{};
        sf::Uint64           fenceContexts[maxFences]{};
        std::size_t          fenceCount = 0;
        detail::QuadIndexRun quadRun;
    };

    PFNGLGENBUFFERSPROC        genBuffers{};
    PFNGLDELETEBUFFERSPROC     deleteBuffers{};
    PFNGLBINDBUFFERPROC        bindBuffer{};
    PFNGLBUFFERSTORAGEPROC     bufferStorage{};
    PFNGLMAPBUFFERRANGEPROC    mapBufferRange{};
    PFNGLUNMAPBUFFERPROC       unmapBuffer{};
    PFNGLCOPYBUFFERSUBDATAPROC copyBufferSubData{};
    PFNGLDRAWRANGEELEMENTSPROC drawRangeElements{};
    PFNGLFENCESYNCPROC         fenceSync{};
    PFNGLCLIENTWAITSYNCPROC    clientWaitSync{};
    PFNGLDELETESYNCPROC        deleteSync{};

    std::vector<Region> regions; // sized once, at creation
    std::size_t         current = 0;
    FenceWaitCounts     waits;
    std::size_t         growths = 0;

    // Empty string when every entry point is there, else their names.
    std::string loadFunctions()
    {
        std::string missing;
        load(genBuffers, "glGenBuffers", missing);
        load(deleteBuffers, "glDeleteBuffers", missing);
        load(bindBuffer, "glBindBuffer", missing);
        load(bufferStorage, "glBufferStorage", missing);
        load(mapBufferRange, "glMapBufferRange", missing);
        load(unmapBuffer, "glUnmapBuffer", missing);
        load(copyBufferSubData, "glCopyBufferSubData", missing);
        load(drawRangeElements, "glDrawRangeElements", missing);
        load(fenceSync, "glFenceSync", missing);
        load(clientWaitSync, "glClientWaitSync", missing);
        load(deleteSync, "glDeleteSync", missing);
        return missing;
    }

    // A buffer of `bytes` with immutable storage, mapped persistently, or
    // nothing if GL refuses either. Bound to the copy-write target, which
    // SFML never uses, so no binding of SFML's is disturbed.
    std::pair<GLuint, void*> createMapped(std::size_t bytes)
    {
        GLuint buffer = 0;
        genBuffers(1, &buffer);
        bindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        bufferStorage(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, mapFlags);
        void* mapped = mapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), mapFlags);
        bindBuffer(GL_COPY_WRITE_BUFFER, 0);
        if (mapped == nullptr)
        {
            deleteBuffers(1, &buffer);
            return {0, nullptr};
        }
        return {buffer, mapped};
    }

    void destroyMapped(GLuint buffer)
    {
        if (buffer == 0)
            return;
        bindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        unmapBuffer(GL_COPY_WRITE_BUFFER);
        bindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // GL keeps the store until the draws that read it are done.
        deleteBuffers(1, &buffer);
    }

    void waitFor(GLsync fence)
    {
        ++waits.waited;
        GLenum status = clientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
        if (status == GL_TIMEOUT_EXPIRED)
        {
            ++waits.blocked;
            do
                status = clientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
            while (status == GL_TIMEOUT_EXPIRED);
        }
        deleteSync(fence);
    }

    void waitForRegion(Region& region)
    {
        for (std::size_t k = 0; k < region.fenceCount; ++k)
            waitFor(region.fences[k]);
        region.fenceCount = 0;
    }

    // After everything issued so far in the active context. A fence from
    // the same context before it is covered by it and goes.
    void fence(Region& region)
    {
        const sf::Uint64 context = sf::Context::getActiveContextId();
        std::size_t      slot    = 0;
        while (slot < region.fenceCount && region.fenceContexts[slot] != context)
            ++slot;
        if (slot < region.fenceCount)
            deleteSync(region.fences[slot]);
        else if (region.fenceCount == maxFences)
        {
            waitFor(region.fences[0]);
            std::move(region.fences + 1, region.fences + maxFences, region.fences);
            std::move(region.fenceContexts + 1, region.fenceContexts + maxFences, region.fenceContexts);
            slot = maxFences - 1;
        }
        else
            ++region.fenceCount;
        region.fences[slot]        = fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        region.fenceContexts[slot] = context;
        glFlush();
    }

    template <typename T>
    void pointAtCurrentRegion(MappedRegionArray<T>& array)
    {
        array.m_region = array.m_mapped + current * array.m_capacity;
        array.m_size   = 0;
    }

    // Every region of `array` grows to `capacity` elements in a new buffer.
    // The GPU copies the current region's used part, which the fill goes on
    // after, and the other regions whole, since their kept quad indices are
    // still to be found there; those regions are fenced after the copy, so a
    // fill comes round to them only once it is done.
    template <typename T>
    void grow(MappedRegionArray<T>& array, std::size_t capacity)
    {
        const ContextLock lock;
        const auto [buffer, mapped] = createMapped(regions.size() * capacity * sizeof(T));
        if (mapped == nullptr)
        {
            sf::err() << "Cannot grow the persistent batch's buffer to " << regions.size() * capacity * sizeof(T) << " bytes"
                      << std::endl;
            std::abort();
        }
        bindBuffer(GL_COPY_READ_BUFFER, array.m_buffer);
        bindBuffer(GL_COPY_WRITE_BUFFER, buffer);
        for (std::size_t r = 0; r < regions.size(); ++r)
        {
            const std::size_t count = r == current ? array.m_size : array.m_capacity;
            if (count != 0)
                copyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER,
                                  static_cast<GLintptr>(r * array.m_capacity * sizeof(T)),
                                  static_cast<GLintptr>(r * capacity * sizeof(T)), static_cast<GLsizeiptr>(count * sizeof(T)));
        }
        bindBuffer(GL_COPY_READ_BUFFER, 0);
        bindBuffer(GL_COPY_WRITE_BUFFER, 0);
        for (std::size_t r = 0; r < regions.size(); ++r)
            if (r != current)
                fence(regions[r]);
        destroyMapped(array.m_buffer);

        const std::size_t used = array.m_size;
        array.m_buffer         = buffer;
        array.m_mapped         = static_cast<T*>(mapped);
        array.m_capacity       = capacity;
        pointAtCurrentRegion(array);
        array.m_size = used;
        ++growths;
    }
};

template <typename T>
void MappedRegionArray<T>::reserveImpl(std::size_t n)
{
    if (m_ring != nullptr)
    {
        m_ring->grow(*this, n);
        return;
    }
    m_mapped = m_region = moveIntoNewBlock(m_mapped, m_size, n);
    m_capacity          = n;
}

template class MappedRegionArray<sf::Vertex>;
template class MappedRegionArray<std::uint32_t>;
} // namespace detail

template class DrawableBatchImpl<PersistentGPUStorage>;

std::optional<PersistentGPUStorage> PersistentGPUStorage::create(std::size_t                  regionCount,
                                                                 const GpuBufferCapabilities& capabilities)
{
    if (!capabilities.bufferStorage || !capabilities.fences)
    {
        std::string missing;
        if (!capabilities.bufferStorage)
            missing = "buffer storage (GL 4.4 or GL_ARB_buffer_storage)";
        if (!capabilities.fences)
            missing += std::string(missing.empty() ? "" : " and ") + "fences (GL 3.2 or GL_ARB_sync)";
        sf::err() << "Cannot create the persistent batch: the GL context lacks " << missing << std::endl;
        return std::nullopt;
    }

    const ContextLock    lock;
    PersistentGPUStorage storage;
    storage.m_ring               = std::make_unique<detail::PersistentRing>();
    detail::PersistentRing& ring = *storage.m_ring;
    if (const std::string missing = ring.loadFunctions(); !missing.empty())
    {
        sf::err() << "Cannot create the persistent batch: the GL context lacks " << missing << std::endl;
        return std::nullopt;
    }
    ring.regions.resize(std::max<std::size_t>(regionCount, 1));

    const auto [vertexBuffer, vertexMemory] = ring.createMapped(ring.regions.size() * initialVertices * sizeof(sf::Vertex));
    const auto [indexBuffer, indexMemory]   = ring.createMapped(ring.regions.size() * initialIndices * sizeof(std::uint32_t));
    storage.vertices.m_buffer               = vertexBuffer;
    storage.indices.m_buffer                = indexBuffer;
    if (vertexMemory == nullptr || indexMemory == nullptr)
    {
        sf::err() << "Cannot create the persistent batch: GL refused a persistently mapped buffer" << std::endl;
        return std::nullopt;
    }
    for (auto* array : {&storage.vertices.m_ring, &storage.indices.m_ring})
        *array = &ring;
    storage.vertices.m_mapped   = static_cast<sf::Vertex*>(vertexMemory);
    storage.vertices.m_capacity = initialVertices;
    storage.indices.m_mapped    = static_cast<std::uint32_t*>(indexMemory);
    storage.indices.m_capacity  = initialIndices;
    ring.pointAtCurrentRegion(storage.vertices);
    ring.pointAtCurrentRegion(storage.indices);
    return storage;
}

PersistentGPUStorage::PersistentGPUStorage() = default;

PersistentGPUStorage::PersistentGPUStorage(PersistentGPUStorage&& other) noexcept :
vertices(std::exchange(other.vertices, {})),
indices(std::exchange(other.indices, {})),
m_ring(std::move(other.m_ring)),
m_quadRunWithoutBuffers(std::exchange(other.m_quadRunWithoutBuffers, {}))
{
}

PersistentGPUStorage& PersistentGPUStorage::operator=(PersistentGPUStorage&& other) noexcept
{
    std::swap(vertices, other.vertices);
    std::swap(indices, other.indices);
    std::swap(m_ring, other.m_ring);
    std::swap(m_quadRunWithoutBuffers, other.m_quadRunWithoutBuffers);
    return *this;
}

PersistentGPUStorage::~PersistentGPUStorage()
{
    if (!m_ring)
    {
        std::free(vertices.m_mapped);
        std::free(indices.m_mapped);
        return;
    }
    const ContextLock lock;
    for (detail::PersistentRing::Region& region : m_ring->regions)
        for (std::size_t k = 0; k < region.fenceCount; ++k)
            m_ring->deleteSync(region.fences[k]);
    m_ring->destroyMapped(vertices.m_buffer);
    m_ring->destroyMapped(indices.m_buffer);
}

detail::QuadIndexRun& PersistentGPUStorage::quadRun()
{
    return m_ring ? m_ring->regions[m_ring->current].quadRun : m_quadRunWithoutBuffers;
}

void PersistentGPUStorage::clear()
{
    if (!m_ring)
    {
        vertices.m_size = 0;
        indices.m_size  = 0;
        return;
    }
    detail::PersistentRing& ring = *m_ring;
    ring.current                 = (ring.current + 1) % ring.regions.size();
    ring.pointAtCurrentRegion(vertices);
    ring.pointAtCurrentRegion(indices);
    detail::PersistentRing::Region& region = ring.regions[ring.current];
    if (region.fenceCount == 0)
        return;
    // The frame loop's context is active; only a fill without one needs
    // SFML's lock, which allocates.
    std::optional<ContextLock> lock;
    if (sf::Context::getActiveContextId() == 0)
        lock.emplace();
    ring.waitForRegion(region);
}

void PersistentGPUStorage::drawApplied(bool texCoords) const
{
    if (!m_ring)
        return;
    detail::PersistentRing& ring = *m_ring;
    ring.bindBuffer(GL_ARRAY_BUFFER, vertices.m_buffer);
    detail::setVertexPointers(reinterpret_cast<const char*>(ring.current * vertices.m_capacity * sizeof(sf::Vertex)), texCoords);
    ring.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.m_buffer);
    ring.drawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(vertices.m_size - 1), static_cast<GLsizei>(indices.m_size),
                           GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(ring.current * indices.m_capacity * sizeof(std::uint32_t)));
    // SFML draws from client memory and assumes nothing is bound.
    ring.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ring.bindBuffer(GL_ARRAY_BUFFER, 0);
    ring.fence(ring.regions[ring.current]);
}

FenceWaitCounts PersistentGPUStorage::fenceWaitCounts() const
{
    return m_ring ? m_ring->waits : FenceWaitCounts{};
}

std::size_t PersistentGPUStorage::regionCount() const
{
    return m_ring ? m_ring->regions.size() : 0;
}

std::size_t PersistentGPUStorage::growthCount() const
{
    return m_ring ? m_ring->growths : 0;
}

std::optional<PersistentGPUDrawableBatch> PersistentGPUDrawableBatch::create(std::size_t                  regionCount,
                                                                             const GpuBufferCapabilities& capabilities)
{
    std::optional<PersistentGPUStorage> storage = PersistentGPUStorage::create(regionCount, capabilities);
    if (!storage)
        return std::nullopt;
    std::optional<PersistentGPUDrawableBatch> batch(std::in_place);
    batch->m_storage = std::move(*storage);
    return batch;
}

void draw(sf::RenderTarget& target, const PersistentGPUDrawableBatch& batch, sf::RenderStates states)
{
    const PersistentGPUStorage& storage = batch.getStorage();
    if (!storage.hasBuffers() || storage.vertices.empty() || storage.indices.empty())
        return;
    if (!target.setActive(true))
        return;
    states = withBatchTransform(states, batch);
    detail::applyStatesThroughSfml(target, states);
    storage.drawApplied(detail::usesTexCoords(states));
}
} // namespace wf
