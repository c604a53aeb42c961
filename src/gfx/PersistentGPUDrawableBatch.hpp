#pragma once

// The batch logic of CPUDrawableBatch writing straight into GPU memory:
// vertex and index buffers created once with immutable storage and mapped
// once, persistently, for writing. Each buffer is a ring of regions; a fill
// writes one region, its draws read it, and a fence after each draw tells
// the next fill that comes round to that region when the GPU is done with
// it. The game draws with CPUDrawableBatch; this one is the yardstick for
// what submission can cost.
#include "gfx/DrawableBatch.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace wf
{
// What the persistent batch needs of the GL context beyond what SFML uses.
struct GpuBufferCapabilities
{
    bool bufferStorage = false; // GL 4.4 or GL_ARB_buffer_storage
    bool fences        = false; // GL 3.2 or GL_ARB_sync
};

// Asks the active context (or SFML's shared one).
[[nodiscard]] GpuBufferCapabilities queryGpuBufferCapabilities();

// How often a fill found the GPU still reading the region it came round
// to: `waited` fences were checked, `blocked` of them were not yet signalled
// and had to be waited for.
struct FenceWaitCounts
{
    std::size_t waited  = 0;
    std::size_t blocked = 0;
};

class PersistentGPUStorage;

namespace detail
{
struct PersistentRing;

// One of the storage's two arrays: a GL buffer of equal regions, mapped
// whole; size, capacity and data() are those of the region being written.
template <typename T>
class MappedRegionArray
{
public:
    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] std::size_t capacity() const { return m_capacity; }
    [[nodiscard]] bool        empty() const { return m_size == 0; }
    [[nodiscard]] T*          data() { return m_region; }
    [[nodiscard]] const T*    data() const { return m_region; }
    // Caller guarantees capacity.
    T* unsafeGrowBy(std::size_t n)
    {
        T* old = m_region + m_size;
        m_size += n;
        return old;
    }
    // Every region grows to n elements, in a new buffer; what the regions
    // hold comes along (see PersistentRing::grow). Without a ring, the one
    // block of main memory grows instead.
    void reserveImpl(std::size_t n);

private:
    friend struct PersistentRing;
    friend class wf::PersistentGPUStorage;

    PersistentRing* m_ring{nullptr};
    T*              m_mapped{nullptr}; // region 0; without a ring, a block of main memory it owns
    T*              m_region{nullptr}; // the region being written
    std::size_t     m_size{0};
    std::size_t     m_capacity{0}; // of each region
    unsigned int    m_buffer{0};
};
} // namespace detail

// Growth: when a fill outgrows its region, both buffers' regions grow by the
// batch's rule into new buffers; the GPU copies over what the current fill
// has written and everything the other regions hold (their kept quad
// indices), and the old buffers go when the GPU is done with them. So the
// buffers are reallocated only while frames keep getting larger, and never
// once the largest frame has been seen.
//
// A storage made by the default constructor, or one moved from, has no
// buffers: it takes entries into main memory as the CPU batch does, keeps
// them until clear(), and draws nothing.
class PersistentGPUStorage
{
public:
    detail::MappedRegionArray<sf::Vertex>    vertices;
    detail::MappedRegionArray<std::uint32_t> indices;

    // Empty, with one line on sf::err(), where the capabilities lack buffer
    // storage or fences or GL refuses the buffers.
    [[nodiscard]] static std::optional<PersistentGPUStorage> create(std::size_t                  regionCount,
                                                                    const GpuBufferCapabilities& capabilities);

    PersistentGPUStorage();
    PersistentGPUStorage(PersistentGPUStorage&& other) noexcept;
    PersistentGPUStorage& operator=(PersistentGPUStorage&& other) noexcept;
    PersistentGPUStorage(const PersistentGPUStorage&)            = delete;
    PersistentGPUStorage& operator=(const PersistentGPUStorage&) = delete;
    ~PersistentGPUStorage();

    [[nodiscard]] detail::QuadIndexRun& quadRun();
    // Moves on to the next region, first waiting until the GPU has finished
    // every draw that read it.
    void clear();

    // One indexed draw of the current region with the states already
    // applied to the target's context, then a fence for the region.
    void drawApplied(bool texCoords) const;

    [[nodiscard]] FenceWaitCounts fenceWaitCounts() const;
    [[nodiscard]] std::size_t     regionCount() const; // 0 without buffers
    [[nodiscard]] bool            hasBuffers() const { return m_ring != nullptr; }
    // How many times the buffers have been reallocated to grow.
    [[nodiscard]] std::size_t growthCount() const;

private:
    std::unique_ptr<detail::PersistentRing> m_ring;
    detail::QuadIndexRun                    m_quadRunWithoutBuffers;
};

class PersistentGPUDrawableBatch : public BatchTransformable, public DrawableBatchImpl<PersistentGPUStorage>
{
public:
    // Three regions let the CPU fill one frame while the GPU may still draw
    // the two before it.
    [[nodiscard]] static std::optional<PersistentGPUDrawableBatch>
    create(std::size_t regionCount = 3, const GpuBufferCapabilities& capabilities = queryGpuBufferCapabilities());

    [[nodiscard]] FenceWaitCounts fenceWaitCounts() const { return m_storage.fenceWaitCounts(); }
};

extern template class DrawableBatchImpl<PersistentGPUStorage>;

// Draws the batch in one indexed draw straight from its GPU buffers, then
// fences the region; the region's next fill waits for the fences of all
// its draws. Each fence is flushed at once, so that a wait from another
// context (a render texture's, say) never waits on commands not yet sent.
void draw(sf::RenderTarget& target, const PersistentGPUDrawableBatch& batch, sf::RenderStates states);
} // namespace wf
