#pragma once

// How fast a long test's memory grows, from one reading per round (a session, a cycle): the floor
// of each run of `block` rounds (its least reading, since a round may end with a picture or an
// answer still on its way out) and the floor's rises from run to run. A cache that fills once (the
// images of a screen the first time it shows) raises the floor once, so the largest rises are left
// out; what is left grows only with what piles up round after round.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace test_support {

// The floor's growth per round, in the readings' unit; nothing when the readings make too few runs
// to leave the largest rises out and still keep one.
inline std::optional<double> floorGrowthPerRound(const std::vector<long long>& readings, std::size_t block,
                                                 std::size_t largestRisesLeftOut = 2) {
  if (block == 0) return std::nullopt;
  std::vector<long long> floors;
  for (std::size_t start = 0; start + block <= readings.size(); start += block) {
    const auto first = readings.begin() + static_cast<std::ptrdiff_t>(start);
    floors.push_back(*std::min_element(first, first + static_cast<std::ptrdiff_t>(block)));
  }
  if (floors.size() < largestRisesLeftOut + 2) return std::nullopt;
  std::vector<long long> rises;
  for (std::size_t i = 1; i < floors.size(); ++i) rises.push_back(floors[i] - floors[i - 1]);
  std::sort(rises.begin(), rises.end(), std::greater<>());
  long long kept = 0;
  for (std::size_t i = largestRisesLeftOut; i < rises.size(); ++i) kept += rises[i];
  return static_cast<double>(kept) / static_cast<double>((rises.size() - largestRisesLeftOut) * block);
}

}  // namespace test_support
