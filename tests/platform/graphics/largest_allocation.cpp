/*
 * Replaces the global operator new and delete so that every heap request made through them first
 * raises a process-wide atomic maximum of requested sizes, then takes its memory from malloc.
 * largestAllocation reads that maximum and resetLargestAllocation sets it, so a test resets it
 * before the code under test runs and reads it afterwards.
 */
#include "tests/platform/graphics/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gLargest{0};

void* allocate(std::size_t size) {
  std::size_t seen = gLargest.load(std::memory_order_relaxed);
  // When compare_exchange_weak fails, it reloads seen with the current maximum. The loop therefore
  // ends once this size is stored or some other thread has stored one at least as large. Relaxed
  // order is enough because only the stored value matters.
  while (size > seen && !gLargest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  // malloc and free on both sides, so that sanitizers see matching pairs.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  // operator new must not return null, so a failed malloc becomes std::bad_alloc.
  throw std::bad_alloc();
}

}  // namespace

namespace gfx::testing {

std::size_t largestAllocation() { return gLargest.load(std::memory_order_relaxed); }
void resetLargestAllocation(std::size_t to) { gLargest.store(to, std::memory_order_relaxed); }

}  // namespace gfx::testing

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
