#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

using ClockTest = ManualClockTest;

TEST_F(ClockTest, ManualClockMovesAllTimesTogether) {
  const double absolute = fnd::absoluteTime();
  const double media = fnd::mediaTime();
  const double ms = fnd::millisecondsSince1970();
  EXPECT_DOUBLE_EQ(ms, (absolute + 978307200.0) * 1000.0);

  clock->advance(1.5);
  EXPECT_DOUBLE_EQ(fnd::absoluteTime(), absolute + 1.5);
  EXPECT_DOUBLE_EQ(fnd::mediaTime(), media + 1.5);
  EXPECT_EQ(fnd::millisecondsSince1970Integer(), static_cast<std::int64_t>(ms + 1500.0));

  clock->advance(-3.0);  // a clock never goes back
  EXPECT_DOUBLE_EQ(fnd::mediaTime(), media + 1.5);

  clock->setAbsoluteTime(0.0);  // the wall clock may jump; media time does not follow
  EXPECT_DOUBLE_EQ(fnd::absoluteTime(), 0.0);
  EXPECT_DOUBLE_EQ(fnd::millisecondsSince1970(), 978307200000.0);
  EXPECT_DOUBLE_EQ(fnd::mediaTime(), media + 1.5);
}

TEST(SystemClockTest, AbsoluteTimeCountsFrom2001) {
  fnd::SystemClock clock;
  // Any date after 2020 and before 2100 is a sane reading of the wall clock.
  EXPECT_GT(clock.absoluteTime(), 20.0 * 365 * 86400);
  EXPECT_LT(clock.absoluteTime(), 99.0 * 365 * 86400);
  const double first = clock.mediaTime();
  EXPECT_LE(first, clock.mediaTime());
}
