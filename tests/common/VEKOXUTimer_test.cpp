/*
 * Drives VEKOXUTimer, a wrapper around a run-loop timer, on a manual clock so that run-loop time
 * is simulated and tick times can be checked exactly. Each test creates a timer from an interval,
 * a repeat flag and a closure that receives the wrapper itself. It then runs the main run loop for
 * a set span and counts ticks. Invalidation detaches the platform timer; the tests show it can be
 * repeated, can be called from inside a tick, and that until it happens the scheduled timer keeps
 * the wrapper alive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/VEKOXUTimer.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace {

class VEKOXUTimerTest : public ::testing::Test {
 protected:
  // The manual clock must be installed before start is read, so elapsed() measures from the
  // simulated origin.
  void SetUp() override {
    clock = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock);
    start = fnd::mediaTime();
  }
  void TearDown() override {
    // Draining pending work before removing the clock keeps leftover timer callbacks from running
    // against the next test's clock.
    fnd::RunLoop::main().runUntilIdle();
    fnd::setCurrentClock(nullptr);
  }
  double elapsed() const { return fnd::mediaTime() - start; }

  std::shared_ptr<fnd::ManualClock> clock;
  double start = 0.0;
};

}  // namespace

TEST_F(VEKOXUTimerTest, RepeatingTimerTicksEverySecondUntilInvalidated) {
  std::vector<double> ticks;
  std::shared_ptr<VEKOXUTimer> seenWrapper;
  auto timer = VEKOXUTimer::create(1.0, true, [&](const std::shared_ptr<VEKOXUTimer>& t) {
    ticks.push_back(elapsed());
    seenWrapper = t;
  });
  ASSERT_TRUE(timer->timer());
  EXPECT_DOUBLE_EQ(timer->timer()->tolerance(), 0.2);
  EXPECT_TRUE(timer->timer()->repeats());

  fnd::RunLoop::main().runFor(3.0);
  ASSERT_EQ(ticks.size(), 3u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    // Each tick may come late by the tolerance, never early.
    EXPECT_GE(ticks[i], static_cast<double>(i + 1));
    EXPECT_LE(ticks[i], static_cast<double>(i + 1) + 0.2);
  }
  // The closure is handed the same shared wrapper that create returned.
  EXPECT_EQ(seenWrapper, timer);

  timer->invalidate();
  fnd::RunLoop::main().runFor(5.0);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_FALSE(timer->timer());  // the run loop let go of the platform timer
}

TEST_F(VEKOXUTimerTest, OneShotTimerTicksOnceAndInvalidateAfterwardsDoesNothing) {
  int ticks = 0;
  auto timer = VEKOXUTimer::create(1.0, false, [&](const auto&) { ++ticks; });
  fnd::RunLoop::main().runFor(5.0);
  EXPECT_EQ(ticks, 1);
  // Calling invalidate after a one-shot timer has fired, even twice, changes nothing.
  timer->invalidate();
  timer->invalidate();
  fnd::RunLoop::main().runFor(5.0);
  EXPECT_EQ(ticks, 1);
}

TEST_F(VEKOXUTimerTest, InvalidateTwiceStopsOnceAndNothingMore) {
  int ticks = 0;
  auto timer = VEKOXUTimer::create(1.0, true, [&](const auto&) { ++ticks; });
  // One second of run time lets exactly the first tick fire. Invalidating then leaves no further
  // ticks over the next three seconds.
  fnd::RunLoop::main().runFor(1.0);
  timer->invalidate();
  timer->invalidate();
  fnd::RunLoop::main().runFor(3.0);
  EXPECT_EQ(ticks, 1);
}

TEST_F(VEKOXUTimerTest, ScheduledTimerKeepsItsWrapperAliveUntilInvalidated) {
  // A countdown whose owner dropped its reference keeps ticking: the platform timer holds it.
  int ticks = 0;
  std::weak_ptr<VEKOXUTimer> watch;
  {
    auto timer = VEKOXUTimer::create(1.0, true, [&](const std::shared_ptr<VEKOXUTimer>& t) {
      if (++ticks == 2) t->invalidate();  // the countdown stops itself from its tick
    });
    watch = timer;
  }
  // The local shared pointer is gone, but the scheduled timer still holds the wrapper.
  EXPECT_FALSE(watch.expired());
  fnd::RunLoop::main().runFor(5.0);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(watch.expired());  // invalidation released the wrapper and its closure
}

TEST_F(VEKOXUTimerTest, TickWithoutClosureDoesNothingAndClosureCanBeReplaced) {
  std::vector<int> calls;
  // A null closure is accepted, and the first tick fires with nothing to call.
  auto timer = VEKOXUTimer::create(1.0, true, nullptr);
  fnd::RunLoop::main().runFor(1.0);
  timer->setActionBlk([&](const auto&) { calls.push_back(2); });
  fnd::RunLoop::main().runFor(1.0);
  // Only the replacement closure ran, once, on the tick at the second second.
  EXPECT_EQ(calls, (std::vector<int>{2}));
  timer->invalidate();
}
