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
// A run of many sprites at once counts as its last sprite's append
// (`growthStep`): the array ends no larger than adding them one by one
// could leave it, where the whole run's append would make it 2.5 times
// the need.
template <typename TArray>
[[gnu::always_inline]] inline void reserveFor(TArray& array, std::size_t appendedCount, std::size_t growthStep)
{
    const std::size_t needed = array.size() + appendedCount;
    if (array.capacity() < needed)
        array.reserveImpl(needed + needed / 2 + growthStep);
}

template <typename TArray>
[[gnu::always_inline]] inline void reserveFor(TArray& array, std::size_t appendedCount)
{
    reserveFor(array, appendedCount, appendedCount);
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
    __m128i       r[6]  = {_mm_add_epi32(first, _mm_setr_epi32(0, 1, 2, 1)),    _mm_add_epi32(first, _mm_setr_epi32(2, 3, 4, 5)),
                           _mm_add_epi32(first, _mm_setr_epi32(6, 5, 6, 7)),    _mm_add_epi32(first, _mm_setr_epi32(8, 9, 10, 9)),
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
        out[0] = b;
        out[1] = b + 1;
        out[2] = b + 2;
        out[3] = b + 1;
        out[4] = b + 2;
        out[5] = b + 3;
        out += 6;
    }
}
} // namespace

template <typename TStorage>
void DrawableBatchImpl<TStorage>::reserveIndices(std::size_t count, std::size_t growthStep)
{
    auto& indices = m_storage.indices;
    if (indices.capacity() >= indices.size() + count)
        return;
    // A new block receives only the used part of the old one.
    detail::QuadIndexRun& run = m_storage.quadRun();
    run.end                   = std::min(run.end, indices.size());
    run.start                 = std::min(run.start, run.end);
    reserveFor(indices, count, growthStep);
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
    reserveIndices(count, count);
    const std::size_t at = m_storage.indices.size();
    overwriteQuadRun(at, at + count);
    return m_storage.indices.unsafeGrowBy(count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::appendQuadIndices(std::uint32_t base, std::size_t quadCount, std::size_t growthQuads)
{
    reserveIndices(6 * quadCount, 6 * growthQuads);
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
    writeQuadIndices(m_storage.indices.unsafeGrowBy(6 * quadCount) + 6 * written,
                     base + static_cast<std::uint32_t>(4 * written), quadCount - written);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::add(const Sprite& sprite)
{
    reserveFor(m_storage.vertices, 4);
    const auto base = static_cast<std::uint32_t>(m_storage.vertices.size());
    detail::writeSpriteQuad(m_storage.vertices.unsafeGrowBy(4), sprite);
    appendQuadIndices(base, 1, 1);
}

template <typename TStorage>
sf::Vertex* DrawableBatchImpl<TStorage>::appendSpriteQuads(std::size_t count)
{
    reserveFor(m_storage.vertices, 4 * count, 4);
    const auto base = static_cast<std::uint32_t>(m_storage.vertices.size());
    appendQuadIndices(base, count, 1);
    return m_storage.vertices.unsafeGrowBy(4 * count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::add(const Shape& shape)
{
    const std::vector<sf::Vertex>& fill = shape.getFillVertices();
    if (fill.size() >= 3)
    {
        const Transform   transform = detail::makeTransform(shape.getPosition(), shape.getScale(), shape.getOrigin(), shape.getRotation());
        const std::size_t n         = fill.size();
        reserveFor(m_storage.vertices, n);

        const auto     base = static_cast<std::uint32_t>(m_storage.vertices.size());
        std::uint32_t* out  = appendOtherIndices(3 * (n - 2));
        for (std::uint32_t i = 1; i <= n - 2; ++i)
        {
            *out++ = base;
            *out++ = base + i;
            *out++ = base + i + 1;
        }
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
        const Transform   transform = detail::makeTransform(shape.getPosition(), shape.getScale(), shape.getOrigin(), shape.getRotation());
        const std::size_t m         = outline.size();
        reserveFor(m_storage.vertices, m);

        const auto     base = static_cast<std::uint32_t>(m_storage.vertices.size());
        std::uint32_t* out  = appendOtherIndices(3 * (m - 2));
        for (std::uint32_t i = 0; i + 2 < m; ++i)
        {
            *out++ = base + i;
            *out++ = base + i + 1;
            *out++ = base + i + 2;
        }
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

    reserveFor(m_storage.vertices, 4 * quadCount);

    const auto      base      = static_cast<std::uint32_t>(m_storage.vertices.size());
    const Transform transform = detail::makeTransform(text.getPosition(), text.getScale(), text.getOrigin(), text.getRotation());

    appendQuadIndices(base, quadCount, quadCount);
    appendTransformed(m_storage.vertices.unsafeGrowBy(4 * quadCount), transform, vertices.data(), 4 * quadCount);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::addTriangles(const Transform& transform, const sf::Vertex* vertices, std::size_t count)
{
    if (count == 0)
        return;

    reserveFor(m_storage.vertices, count);

    const auto     base = static_cast<std::uint32_t>(m_storage.vertices.size());
    std::uint32_t* out  = appendOtherIndices(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = base + static_cast<std::uint32_t>(i);
    appendTransformed(m_storage.vertices.unsafeGrowBy(count), transform, vertices, count);
}

template <typename TStorage>
void DrawableBatchImpl<TStorage>::clear()
{
    m_storage.clear();
}
} // namespace wf
