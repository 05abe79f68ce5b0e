#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/thread_annotations.h"

namespace fnd {

class RunLoop;
namespace detail {
struct TimerScheduling;
}

// A one-shot or repeating timer on the injectable clock. While scheduled, the run loop holds the
// timer and the timer holds its action (and whatever the action captures); invalidate() releases
// both. A repeating timer keeps its cadence: each fire date is the previous one plus the interval,
// and ticks missed while the loop was not pumped are skipped rather than run in a burst.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(const std::shared_ptr<Timer>&)>;

  // A timer whose first tick comes one interval after creation; not yet scheduled.
  static std::shared_ptr<Timer> create(double intervalSeconds, bool repeats, Action action);
  // Creates the timer and schedules it on the calling thread's run loop.
  static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Action action);

  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }

  // How late a tick may come; a hint the loop may use to group wake-ups.
  double tolerance() const EXCLUDES(mutex_);
  void setTolerance(double seconds) EXCLUDES(mutex_);

  // Media time (see Clock::mediaTime) of the next tick.
  double fireDate() const EXCLUDES(mutex_);
  void setFireDate(double mediaTime) EXCLUDES(mutex_);

  bool isValid() const EXCLUDES(mutex_);
  // Stops the timer for good and releases its action; further calls do nothing. Safe from any
  // thread, also from inside the action.
  void invalidate() EXCLUDES(mutex_);

  // Runs the action now, outside the schedule; a one-shot timer is then invalidated.
  void fire() EXCLUDES(mutex_);

 private:
  // Only the run loop fires a timer on its schedule.
  friend struct detail::TimerScheduling;

  Timer(double intervalSeconds, bool repeats, Action action);

  // Called by the run loop when the fire date has come: runs the action and moves the fire date
  // on (or invalidates a one-shot timer). Returns false when the timer is no longer valid.
  bool fireScheduled(double now) EXCLUDES(mutex_);

  // Constant after construction.
  const double interval_;
  const bool repeats_;

  // Guarded by mutex_: the run loop's thread fires the timer while any thread may invalidate it.
  mutable Mutex mutex_;
  double tolerance_ GUARDED_BY(mutex_) = 0.0;
  // The fire date is origin_ + ticks_ * interval_, so a long run of ticks does not drift.
  double origin_ GUARDED_BY(mutex_) = 0.0;
  double ticks_ GUARDED_BY(mutex_) = 0.0;
  double fireDate_ GUARDED_BY(mutex_) = 0.0;
  bool valid_ GUARDED_BY(mutex_) = true;
  // Shared, so that a tick takes it out of the lock by a reference count, not a copy (which may
  // allocate).
  std::shared_ptr<const Action> action_ GUARDED_BY(mutex_);
};

}  // namespace fnd
