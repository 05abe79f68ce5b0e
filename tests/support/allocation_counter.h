#pragma once

// The heap allocations the whole program has made so far, on every thread, so that a test or a
// benchmark can show that some work allocates nothing, or how much: every operator new, and in
// builds without a sanitizer (whose own allocator must see every call) malloc and its kin too, so
// that C libraries count. Link allocation_counter.cpp into the program.

#include <optional>

namespace test_support {

long long allocationCount();
// Those the calling thread has made so far.
long long threadAllocationCount();

// The bytes of the heap blocks the program holds now, on every thread; nothing in the builds with
// a sanitizer, whose allocator keeps the books itself (and holds freed blocks back on purpose).
std::optional<long long> liveHeapBytes();

}  // namespace test_support
