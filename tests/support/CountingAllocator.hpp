#pragma once

// Replaces every form of the global operator new and delete with one that
// counts allocations, so a window of code can be shown to allocate nothing:
// read allocationCount() before and after and compare.
//
// Replacement allocation functions may be defined only once per program:
// include this header from exactly one source file of a test or benchmark
// executable, and never from a library.
//
// Every form goes through malloc and free, so memory from any of them is
// released consistently: the GL driver allocates with several forms (Mesa's
// shader compiler uses the nothrow one) and frees with the plain delete, and
// AddressSanitizer reports a block made by its own new but released by free.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace wf::test
{
namespace counting_allocator_detail
{
inline std::atomic<std::size_t> allocations{0};

inline void* allocate(std::size_t size, std::size_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
} // namespace counting_allocator_detail

// Allocations made by any thread of this program since it started.
[[nodiscard]] inline std::size_t allocationCount() noexcept
{
    return counting_allocator_detail::allocations.load(std::memory_order_relaxed);
}
} // namespace wf::test

// Kept out of line: inlined into a caller, malloc behind one new and free
// behind another delete look mismatched to GCC and it warns, although every
// form here pairs with every other.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = wf::test::counting_allocator_detail::allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    return operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return wf::test::counting_allocator_detail::allocate(size, 0);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return wf::test::counting_allocator_detail::allocate(size, 0);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = wf::test::counting_allocator_detail::allocate(size, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return wf::test::counting_allocator_detail::allocate(size, static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return wf::test::counting_allocator_detail::allocate(size, static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
