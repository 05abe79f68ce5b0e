#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>

#include <malloc.h>

namespace {

std::atomic<long long> gAllocations{0};
std::atomic<long long> gLiveBytes{0};
// Plain data with no constructor, so that reading it needs no set-up of the thread's storage,
// which may itself allocate.
thread_local long long tAllocations = 0;

void count() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
}

}  // namespace

namespace test_support {

long long allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

long long threadAllocationCount() { return tAllocations; }

}  // namespace test_support

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer's allocator stays underneath: operator new is counted and goes to its malloc.
namespace {

void* allocate(std::size_t size) {
  count();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

// Every form that pairs with the plain delete is replaced, so that each block goes back the way it
// came (the aligned forms pair among themselves and stay the sanitizer's).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  count();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  count();
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace test_support {
std::optional<long long> liveHeapBytes() { return std::nullopt; }
}  // namespace test_support

#else

// glibc lets a program replace its allocator; operator new of the C++ library calls malloc, so it
// is counted here once. Live bytes are the blocks' usable sizes: what the program holds, whatever
// the allocator keeps cached for its threads or has not yet given back to the system.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

void* counted(void* block) {
  if (block) gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
  return block;
}

void uncount(void* block) {
  if (block) gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

namespace test_support {
std::optional<long long> liveHeapBytes() { return gLiveBytes.load(std::memory_order_relaxed); }
}  // namespace test_support

extern "C" {

void* malloc(std::size_t size) {
  count();
  return counted(__libc_malloc(size));
}
void* calloc(std::size_t n, std::size_t size) {
  count();
  return counted(__libc_calloc(n, size));
}
void* realloc(void* block, std::size_t size) {
  count();
  // A failed realloc leaves the block as it was; its size is taken back only once it has moved.
  const std::size_t before = block ? malloc_usable_size(block) : 0;
  void* moved = __libc_realloc(block, size);
  if (moved || size == 0) gLiveBytes.fetch_sub(static_cast<long long>(before), std::memory_order_relaxed);
  return counted(moved);
}
void free(void* block) {
  uncount(block);
  __libc_free(block);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count();
  void* block = counted(__libc_memalign(alignment, size));
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count();
  return counted(__libc_memalign(alignment, size));
}
void* memalign(std::size_t alignment, std::size_t size) {
  count();
  return counted(__libc_memalign(alignment, size));
}
}

#endif
