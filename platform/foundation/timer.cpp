#include "platform/foundation/timer.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace fnd {

namespace {
// The shortest interval a timer takes; zero or negative intervals would tick without end.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

Timer::Timer(double intervalSeconds, bool repeats, Action action)
    : interval_(std::isfinite(intervalSeconds) && intervalSeconds > kMinimumInterval ? intervalSeconds
                                                                                     : kMinimumInterval),
      repeats_(repeats),
      origin_(mediaTime() + interval_),
      fireDate_(origin_),
      action_(action ? std::make_shared<const Action>(std::move(action)) : nullptr) {}

std::shared_ptr<Timer> Timer::create(double intervalSeconds, bool repeats, Action action) {
  return std::shared_ptr<Timer>(new Timer(intervalSeconds, repeats, std::move(action)));
}

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Action action) {
  auto timer = create(intervalSeconds, repeats, std::move(action));
  RunLoop::current().addTimer(timer);
  return timer;
}

double Timer::tolerance() const {
  MutexLock lock(mutex_);
  return tolerance_;
}

void Timer::setTolerance(double seconds) {
  MutexLock lock(mutex_);
  tolerance_ = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

double Timer::fireDate() const {
  MutexLock lock(mutex_);
  return fireDate_;
}

void Timer::setFireDate(double media) {
  MutexLock lock(mutex_);
  origin_ = media;
  ticks_ = 0.0;
  fireDate_ = media;
}

bool Timer::isValid() const {
  MutexLock lock(mutex_);
  return valid_;
}

void Timer::invalidate() {
  std::shared_ptr<const Action> released;
  {
    MutexLock lock(mutex_);
    valid_ = false;
    released = std::move(action_);
    action_ = nullptr;
  }
  // `released` goes out of scope here, outside the lock: what the action held may be the owner
  // of this timer.
}

void Timer::fire() {
  std::shared_ptr<const Action> action;
  {
    MutexLock lock(mutex_);
    if (!valid_) return;
    action = action_;
  }
  auto self = shared_from_this();
  if (action) (*action)(self);
  if (!repeats_) invalidate();
}

bool Timer::fireScheduled(double now) {
  std::shared_ptr<const Action> action;
  {
    MutexLock lock(mutex_);
    if (!valid_) return false;
    action = action_;
    if (repeats_) {
      // The next tick after now; ticks missed while the loop was not pumped are skipped.
      double ticks = ticks_ + 1.0;
      if (origin_ + ticks * interval_ <= now) ticks = std::floor((now - origin_) / interval_) + 1.0;
      while (origin_ + ticks * interval_ <= now) ticks += 1.0;
      ticks_ = ticks;
      fireDate_ = origin_ + ticks * interval_;
    } else {
      valid_ = false;
      action_ = nullptr;
    }
  }
  auto self = shared_from_this();
  if (action) (*action)(self);
  return isValid();
}

}  // namespace fnd
