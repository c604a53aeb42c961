#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace wf
{
// A block of exactly `capacity` elements holding the first `used` of `old`,
// which is freed. Out of memory ends the program: every caller grows a
// frame's arrays and has no way on without them.
template <typename T>
[[nodiscard]] T* moveIntoNewBlock(T* old, std::size_t used, std::size_t capacity)
{
    static_assert(std::is_trivially_copyable_v<T>);
    auto* block = static_cast<T*>(std::malloc(capacity * sizeof(T)));
    if (block == nullptr && capacity != 0)
        std::abort();
    if (used != 0)
        std::memcpy(block, old, used * sizeof(T));
    std::free(old);
    return block;
}

// Growable array for trivially copyable elements: begin, end of the used
// part, end of capacity. reserveImpl(n) allocates exactly n, copies the used
// bytes, frees the old block. It never shrinks; clear() keeps the memory.
template <typename T>
class TrivialVector
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TrivialVector() = default;
    ~TrivialVector() { std::free(m_begin); }

    TrivialVector(const TrivialVector&)            = delete;
    TrivialVector& operator=(const TrivialVector&) = delete;
    TrivialVector(TrivialVector&& rhs) noexcept :
    m_begin(rhs.m_begin),
    m_end(rhs.m_end),
    m_capacityEnd(rhs.m_capacityEnd)
    {
        rhs.m_begin = rhs.m_end = rhs.m_capacityEnd = nullptr;
    }
    TrivialVector& operator=(TrivialVector&& rhs) noexcept
    {
        if (this != &rhs)
        {
            std::free(m_begin);
            m_begin       = rhs.m_begin;
            m_end         = rhs.m_end;
            m_capacityEnd = rhs.m_capacityEnd;
            rhs.m_begin = rhs.m_end = rhs.m_capacityEnd = nullptr;
        }
        return *this;
    }

    void reserveImpl(std::size_t n)
    {
        const std::size_t used = size();
        m_begin                = moveIntoNewBlock(m_begin, used, n);
        m_end                  = m_begin + used;
        m_capacityEnd          = m_begin + n;
    }

    void reserve(std::size_t n)
    {
        if (n > capacity())
            reserveImpl(n);
    }

    void resize(std::size_t n)
    {
        reserve(n);
        m_end = m_begin + n;
    }

    // Caller guarantees capacity.
    void unsafePushBack(const T& value) { *m_end++ = value; }
    T*   unsafeGrowBy(std::size_t n)
    {
        T* old = m_end;
        m_end += n;
        return old;
    }

    void clear() { m_end = m_begin; }

    [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    [[nodiscard]] std::size_t capacity() const { return static_cast<std::size_t>(m_capacityEnd - m_begin); }
    [[nodiscard]] bool        empty() const { return m_begin == m_end; }
    [[nodiscard]] T*          data() { return m_begin; }
    [[nodiscard]] const T*    data() const { return m_begin; }
    [[nodiscard]] T*          begin() { return m_begin; }
    [[nodiscard]] T*          end() { return m_end; }
    [[nodiscard]] const T*    begin() const { return m_begin; }
    [[nodiscard]] const T*    end() const { return m_end; }
    T&                        operator[](std::size_t i) { return m_begin[i]; }
    const T&                  operator[](std::size_t i) const { return m_begin[i]; }

private:
    T* m_begin{nullptr};
    T* m_end{nullptr};
    T* m_capacityEnd{nullptr};
};
} // namespace wf
