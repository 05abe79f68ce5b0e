// Shared by the engine and camera benchmarks: counts every heap allocation of the program
// (malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign and operator new, from every
// thread), so that a benchmark can say how many a frame makes and where.
//
// glibc lets a program replace its allocator; operator new of the C++ library calls malloc.
// Include this header from exactly one source file of a program.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace bench_allocations {

inline std::atomic<long long> count{0};

inline long long current() { return count.load(std::memory_order_relaxed); }

}  // namespace bench_allocations

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  bench_allocations::count.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
}
