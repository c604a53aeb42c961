#pragma once

// DrawableBatchImpl's members, for the source file of each storage type to
// instantiate them in: each gets its own copy of the helpers below, so the
// CPU batch's code is compiled as if it were the only one.
#include "gfx/DrawableBatch.hpp"
#include "gfx/Shape.hpp"
#include "gfx/Sprite.hpp"
#include "gfx/SpriteQuad.hpp"
#include "gfx/Text.hpp"
#include "gfx/TransformInline.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace wf
{
namespace
{
// Grows only when the array cannot take the append, and then by half again
// plus the append so that a batch refilled every frame soon stops growing.
// A run of `count` items of `itemSize` elements at once (many sprites)
// grows, in one step, to the capacity that adding them one by one would
// leave: the rule applied at every item that would not fit.
[[nodiscard]] inline std::size_t capacityAfterAppends(std::size_t size, std::size_t capacity, std::size_t itemSize,
                                                      std::size_t count)
{
    const std::size_t end = size + itemSize * count;
    while (capacity < end)
    {
        const std::size_t needed = size + itemSize * ((capacity - size) / itemSize + 1); // the first that does not fit
        capacity                 = needed + needed / 2 + itemSize;
    }
    return capacity;
}

template <typename TArray>
[[gnu::always_inline]] inline void reserveFor(TArray& array, std::size_t itemSize, std::size_t count)
{
    if (array.capacity() < array.size() + itemSize * count)
        array.reserveImpl(capacityAfterAppends(array.size(), array.capacity(), itemSize, count));
}

template <typename TArray>
[[gnu::always_inline]] inline void reserveFor(TArray& array, std::size_t appendedCount)
{
    reserveFor(array, appendedCount, 1);
}

void appendTransformed(sf::Vertex* out, const Transform& transform, const sf::Vertex* in, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Colours and texture coordinates go over as they are; then two
    // vertices' positions to a register, each lane the same
    // (a * x + b * y) + c that transformPoint computes.
    std::memcpy(static_cast<void*>(out), in, count * sizeof(sf::Vertex));
    const __m128 onX  = _mm_setr_ps(transform.a00, transform.a10, transform.a00, transform.a10);
    const __m128 onY  = _mm_setr_ps(transform.a01, transform.a11, transform.a01, transform.a11);
    const __m128 move = _mm_setr_ps(transform.a02, transform.a12, transform.a02, transform.a12);
    for (; i + 2 <= count; i += 2)
    {
        const __m128 low = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&in[i].position)));
        const __m128 xy  = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(&in[i + 1].position));
        const __m128 x   = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 y   = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 p   = _mm_add_ps(_mm_add_ps(_mm_mul_ps(onX, x), _mm_mul_ps(onY, y)), move);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[i].position), p);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[i + 1].position), p);
    }
#endif
    for (; i < count; ++i)
    {
        out[i].position  = transform.transformPoint(in[i].position);
        out[i].color     = in[i].color;
        out[i].texCoords = in[i].texCoords;
    }
}

void writeQuadIndices(std::uint32_t* out, std::uint32_t base, std::size_t quadCount)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    // Four quads' 24 indices are six registers of one pattern, and the next
    // four's the same plus 16.
    const __m128i first = _mm_set1_epi32(static_cast<int>(base));
    __m128i       r[6]  = {_mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 1)),     _mm_add_epi32(first, _mm_setr_epi32(2, 3, 4, 5)),
                           _mm_add_epi32(first, _mm_setr_epi32(6, 5, 6, 7)),     _mm_add_epi32(first, _mm_setr_epi32(8, 9, 10, 9)),
                           _mm_add_epi32(first, _mm_setr_epi32(10, 11, 12, 13)), _mm_add_epi32(first, _mm_setr_epi32(14, 13, 14, 15))};
    const __m128i next  = _mm_set1_epi32(16);
    for (; k + 4 <= quadCount; k += 4)
    {
        for (int m = 0; m < 6; ++m)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * m), r[m]);
            r[m] = _mm_add_epi32(r[m], next);
        }
        out += 24;
    }
#endif
    for (; k < quadCount; ++k)
    {
        const std::uint32_t b = base + static_cast<std::uint32_t>(4 * k);
        out[0]                = b;
        out[1]                = b + 1;
        out[2]                = b + 2;
        out[3]                = b + 1;
        out[4]                = b + 2;
        out[5]                = b + 3;
        out += 6;
    }
}
} // namespace

template <typename TStorage>
void DrawableBatchImpl<TStorage>::reserveIndices(std::size_t itemSize, std::size_t count)
{
    auto& indices = m_storage.indices;
    if (indices.capacity() >= indices.size() + itemSize * count)
        return;
    // A new block receives only the used part of the old one.
    detail::QuadIndexRun& run = m_storage.quadRun();
    run.end                   = std::min(run.end, indices.size());
    run.start                 = std::min(run.start, run.end);
    reserveFor(indices, itemSize, count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::overwriteQuadRun(std::size_t from, std::size_t to)
{
    detail::QuadIndexRun& run = m_storage.quadRun();
    if (from < run.end && to > run.start)
        run.end = std::max(from, run.start);
}

template <typename TStorage>
std::uint32_t* DrawableBatchImpl<TStorage>::appendOtherIndices(std::size_t count)
{
    reserveIndices(count, 1);
    const std::size_t at = m_storage.indices.size();
    overwriteQuadRun(at, at + count);
    return m_storage.indices.unsafeGrowBy(count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::appendQuadIndices(std::uint32_t base, std::size_t quadCount, std::size_t quadsPerEntry)
{
    reserveIndices(6 * quadsPerEntry, quadCount / quadsPerEntry);
    const std::size_t     at  = m_storage.indices.size();
    const std::size_t     to  = at + 6 * quadCount;
    detail::QuadIndexRun& run = m_storage.quadRun();

    std::size_t written = 0; // leading quads whose indices are already there
    if (at >= run.start && at <= run.end && (at - run.start) % 6 == 0 &&
        std::uint64_t{base} == std::uint64_t{run.base} + (at - run.start) / 6 * 4)
    {
        written = std::min(quadCount, (run.end - at) / 6);
        run.end = std::max(run.end, to);
    }
    else
    {
        overwriteQuadRun(at, to);
        // Keep the longer run, so that short ones between frames' long ones
        // do not push the long one out.
        if (to - at > run.end - run.start)
            run = {at, to, base};
    }
    writeQuadIndices(m_storage.indices.unsafeGrowBy(6 * quadCount) + 6 * written, base + static_cast<std::uint32_t>(4 * written),
                     quadCount - written);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::add(const Sprite& sprite)
{
    // Indices first, then vertices: the order in which the arrays are
    // checked for room and grown.
    const auto base = static_cast<std::uint32_t>(m_storage.vertices.size());
    appendQuadIndices(base, 1, 1);
    reserveFor(m_storage.vertices, 4);
    detail::writeSpriteQuad(m_storage.vertices.unsafeGrowBy(4), sprite);
}

template <typename TStorage>
sf::Vertex* DrawableBatchImpl<TStorage>::appendSpriteQuads(std::size_t count)
{
    const auto base = static_cast<std::uint32_t>(m_storage.vertices.size());
    appendQuadIndices(base, count, 1);
    reserveFor(m_storage.vertices, 4, count);
    return m_storage.vertices.unsafeGrowBy(4 * count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::add(const Shape& shape)
{
    const std::vector<sf::Vertex>& fill = shape.getFillVertices();
    if (fill.size() >= 3)
    {
        const Transform transform =
            detail::makeTransform(shape.getPosition(), shape.getScale(), shape.getOrigin(), shape.getRotation());
        const std::size_t n    = fill.size();
        const auto        base = static_cast<std::uint32_t>(m_storage.vertices.size());
        std::uint32_t*    out  = appendOtherIndices(3 * (n - 2));
        for (std::uint32_t i = 1; i <= n - 2; ++i)
        {
            *out++ = base;
            *out++ = base + i;
            *out++ = base + i + 1;
        }
        reserveFor(m_storage.vertices, n);
        appendTransformed(m_storage.vertices.unsafeGrowBy(n), transform, fill.data(), n);
    }
    addOutline(shape);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::addOutline(const Shape& shape)
{
    const std::vector<sf::Vertex>& outline = shape.getOutlineVertices();
    if (outline.size() >= 3)
    {
        const Transform transform =
            detail::makeTransform(shape.getPosition(), shape.getScale(), shape.getOrigin(), shape.getRotation());
        const std::size_t m    = outline.size();
        const auto        base = static_cast<std::uint32_t>(m_storage.vertices.size());
        std::uint32_t*    out  = appendOtherIndices(3 * (m - 2));
        for (std::uint32_t i = 0; i + 2 < m; ++i)
        {
            *out++ = base + i;
            *out++ = base + i + 1;
            *out++ = base + i + 2;
        }
        reserveFor(m_storage.vertices, m);
        appendTransformed(m_storage.vertices.unsafeGrowBy(m), transform, outline.data(), m);
    }
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::add(const Text& text)
{
    const std::vector<sf::Vertex>& vertices  = text.getVertices();
    const std::size_t              quadCount = vertices.size() / 4;
    if (quadCount == 0)
        return;

    const auto      base      = static_cast<std::uint32_t>(m_storage.vertices.size());
    const Transform transform = detail::makeTransform(text.getPosition(), text.getScale(), text.getOrigin(), text.getRotation());

    appendQuadIndices(base, quadCount, quadCount);
    reserveFor(m_storage.vertices, 4 * quadCount);
    appendTransformed(m_storage.vertices.unsafeGrowBy(4 * quadCount), transform, vertices.data(), 4 * quadCount);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::addTriangles(const Transform& transform, const sf::Vertex* vertices, std::size_t count)
{
    if (count == 0)
        return;

    const auto     base = static_cast<std::uint32_t>(m_storage.vertices.size());
    std::uint32_t* out  = appendOtherIndices(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = base + static_cast<std::uint32_t>(i);
    reserveFor(m_storage.vertices, count);
    appendTransformed(m_storage.vertices.unsafeGrowBy(count), transform, vertices, count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::clear()
{
    m_storage.clear();
}
} // namespace wf
