#pragma once
// Counts every heap allocation of the program: it replaces the global operator new, so include
// it in one source file of a program, and only of a program that is there to count (a benchmark,
// a test binary of its own).
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline std::size_t count = 0;
// Null when there is no memory: the nothrow forms return that, the others throw.
inline void* tryAllocate(std::size_t n) noexcept {
    ++count;
    return std::malloc(n ? n : 1);
}
inline void* tryAllocateAligned(std::size_t n, std::align_val_t align) noexcept {
    ++count;
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (n + a - 1) / a * a);
}
inline void* allocate(std::size_t n) {
    if (void* p = tryAllocate(n)) return p;
    throw std::bad_alloc();
}
inline void* allocateAligned(std::size_t n, std::align_val_t align) {
    if (void* p = tryAllocateAligned(n, align)) return p;
    throw std::bad_alloc();
}
} // namespace allocation_counter

// The allocations made so far.
inline std::size_t allocationsSoFar() { return allocation_counter::count; }

// Every form, the nothrow ones too (the standard library's temporary buffers use them): memory
// one of ours hands out must not reach the runtime's delete, nor the runtime's reach ours. They stay
// calls: inlined, the compiler would see malloc's memory reach delete, or new's reach free, and warn.
[[gnu::noinline]] void* operator new(std::size_t n) { return allocation_counter::allocate(n); }
[[gnu::noinline]] void* operator new[](std::size_t n) { return allocation_counter::allocate(n); }
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    return allocation_counter::allocateAligned(n, a);
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a) {
    return allocation_counter::allocateAligned(n, a);
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocation_counter::tryAllocate(n);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocation_counter::tryAllocate(n);
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter::tryAllocateAligned(n, a);
}
[[gnu::noinline]] void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter::tryAllocateAligned(n, a);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
