#pragma once

// The largest single heap request made through operator new since the last reset, so that a test
// can show a decoder never took memory for a size it was only told about.

#include <cstddef>

namespace gfx::testing {

std::size_t largestAllocation();
void resetLargestAllocation(std::size_t to = 0);

}  // namespace gfx::testing
