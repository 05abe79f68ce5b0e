/*
 * Checks that fnd::makeUUIDString produces upper-case version 4 text and that 1000 calls give 1000
 * distinct strings, using a local checker that walks the 36 characters once.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/foundation/uuid.h"

namespace {

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isVersion4Text(const std::string& uuid) {
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  // Index 14 holds the version digit, and index 19 holds the variant digit, which must be 8, 9, A
  // or B.
  return uuid[14] == '4' && std::string("89AB").find(uuid[19]) != std::string::npos;
}

}  // namespace

TEST(UuidTest, RandomVersion4InUpperCase) {
  EXPECT_FALSE(isVersion4Text("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"));  // lower case is not the platform's form
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto uuid = fnd::makeUUIDString();
    ASSERT_TRUE(isVersion4Text(uuid)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 1000u);
}
