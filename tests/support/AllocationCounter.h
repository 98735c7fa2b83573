#pragma once
// Counts every heap allocation of the program: it replaces the global operator new, so include
// it in one source file of a program, and only of a program that is there to count (a benchmark,
// a test binary of its own).
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline std::size_t count = 0;
inline void* allocate(std::size_t n) {
    ++count;
#ifdef DBGHOOK
    if (dbg::on && !dbg::inside) { dbg::inside = true; void* b[30]; int k = backtrace(b, 30); backtrace_symbols_fd(b, k, 2); write(2, "----\n", 5); dbg::inside = false; }
#endif
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
inline void* allocateAligned(std::size_t n, std::align_val_t align) {
    ++count;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace allocation_counter

// The allocations made so far.
inline std::size_t allocationsSoFar() { return allocation_counter::count; }

void* operator new(std::size_t n) { return allocation_counter::allocate(n); }
void* operator new[](std::size_t n) { return allocation_counter::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocation_counter::allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocation_counter::allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
