#pragma once

#include <string_view>

namespace fnd {

// Compares two texts the way a numeric search does: runs of ASCII digits compare by their value
// ("9" < "10", "007" == "7"), everything else byte by byte. Returns <0, 0 or >0.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace fnd
