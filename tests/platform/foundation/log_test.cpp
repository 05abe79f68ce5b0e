/*
 * Checks that fnd::log formats printf-style and that LogCapture receives the line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"

TEST(LogTest, FormatsLikePrintfAndReachesTheSink) {
  fnd::LogCapture log;
  fnd::log("%s=%d (%.1f)", "count", 3, 0.5);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"count=3 (0.5)"}));
}
