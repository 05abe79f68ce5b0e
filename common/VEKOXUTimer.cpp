/*
 * Wraps a platform run-loop timer. create() builds the wrapper, stores the closure and schedules a
 * platform timer whose action captures the wrapper; the wrapper keeps only a weak reference back
 * to that timer. Each tick calls fire(), which takes a copy of the closure under the lock and runs
 * it.
 */
#include "common/VEKOXUTimer.h"

#include "platform/foundation/run_loop.h"

namespace {
constexpr double kTimerTolerance = 0.2;
}  // namespace

std::shared_ptr<VEKOXUTimer> VEKOXUTimer::create(double timeInterval, bool repeats, ActionBlk action) {
  std::shared_ptr<VEKOXUTimer> wrapper(new VEKOXUTimer);
  wrapper->setActionBlk(std::move(action));
  // The platform timer's action is its strong hold on the wrapper; invalidating the timer
  // releases it.
  auto timer =
      fnd::Timer::create(timeInterval, repeats, [wrapper](const std::shared_ptr<fnd::Timer>& t) { wrapper->fire(t); });
  timer->setTolerance(kTimerTolerance);
  fnd::RunLoop::current().addTimer(timer);
  wrapper->setTimer(timer);
  return wrapper;
}

void VEKOXUTimer::fire(const std::shared_ptr<fnd::Timer>& /*timer*/) {
  // The closure is copied out under the lock and run without holding it. The closure can then call
  // invalidate() or setActionBlk(), which lock mutex_ again, without deadlocking.
  const ActionBlk action = actionBlk();
  if (action) action(shared_from_this());
}

void VEKOXUTimer::invalidate() {
  if (auto t = timer()) t->invalidate();
}

std::shared_ptr<fnd::Timer> VEKOXUTimer::timer() const {
  std::lock_guard lock(mutex_);
  return timer_.lock();
}

void VEKOXUTimer::setTimer(const std::shared_ptr<fnd::Timer>& timer) {
  std::lock_guard lock(mutex_);
  timer_ = timer;
}

VEKOXUTimer::ActionBlk VEKOXUTimer::actionBlk() const {
  std::lock_guard lock(mutex_);
  return actionBlk_;
}

void VEKOXUTimer::setActionBlk(ActionBlk actionBlk) {
  std::lock_guard lock(mutex_);
  actionBlk_ = std::move(actionBlk);
}
