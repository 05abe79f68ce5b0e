/*
 * Installs a manual clock as the process clock and drives the main run loop: each step moves media
 * time forward and then lets the loop run until quiet, and both settle calls pass straight through
 * to the run loop.
 */
#include "apps/common/phone_clock.h"

#include <utility>

#include "platform/foundation/run_loop.h"

namespace apps {

PhoneClock::PhoneClock() : clock_(std::make_shared<fnd::ManualClock>()) { fnd::setCurrentClock(clock_); }

bool PhoneClock::step() {
  const double now = clock_->mediaTime();
  const auto next = fnd::RunLoop::main().nextTimerFireDate();
  // Jumps to the next timer only when it lies strictly inside the coming frame period, otherwise
  // exactly one period on: from 1.0, a timer at 1.01 moves time to 1.01; one at 1.5, or none,
  // moves it to about 1.0333.
  clock_->advanceMediaTimeTo(next && *next > now && *next < now + kFramePeriodSeconds ? *next
                                                                                      : now + kFramePeriodSeconds);
  return settle();
}

void PhoneClock::run(double seconds) {
  // The end is checked only before each step, so the clock may pass it by up to one period, and a
  // failed settle does not stop the loop.
  const double end = clock_->mediaTime() + seconds;
  while (clock_->mediaTime() < end) step();
}

bool PhoneClock::settle(double wallLimitSeconds) {
  // The condition is read on each call, so one set later applies from the next step or settle.
  return fnd::RunLoop::main().runUntilQuiet(wallLimitSeconds, leaveServiceCalls_);
}

bool PhoneClock::settleGivingEachServiceCall(double secondsEachExchange, double wallLimitSeconds) {
  return fnd::RunLoop::main().runUntilQuietGivingEachOutsideWait(secondsEachExchange, wallLimitSeconds);
}

void PhoneClock::leaveServiceCallsRunningWhile(std::function<bool()> condition) {
  leaveServiceCalls_ = std::move(condition);
}

}  // namespace apps
