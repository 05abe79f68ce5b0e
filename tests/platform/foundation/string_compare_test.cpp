/*
 * Checks that compareNumerically orders runs of digits by numeric value, with leading zeros not
 * counting, and other characters one by one, returning -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include "platform/foundation/string_compare.h"

TEST(StringCompareTest, DigitRunsCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // The last pair has digit runs longer than a 64-bit integer holds, and its order must still
  // follow their value.
  const Case cases[] = {
      {"1700000009.oxulog", "1700000010.oxulog", -1},
      {"9.oxulog", "10.oxulog", -1},
      {"007", "7", 0},
      {"a2b", "a10b", -1},
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"99999999999999999999999", "100000000000000000000000", -1},
  };
  // Swapping the arguments must negate the result, so each case checks both directions.
  for (const auto& c : cases) {
    EXPECT_EQ(fnd::compareNumerically(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(fnd::compareNumerically(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}
