#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace fnd {

class RunLoop;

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
  double tolerance() const;
  void setTolerance(double seconds);

  // Media time (see Clock::mediaTime) of the next tick.
  double fireDate() const;
  void setFireDate(double mediaTime);

  bool isValid() const;
  // Stops the timer for good and releases its action; further calls do nothing. Safe from any
  // thread, also from inside the action.
  void invalidate();

  // Runs the action now, outside the schedule; a one-shot timer is then invalidated.
  void fire();

  // Called by the run loop when the fire date has come: runs the action and moves the fire date
  // on (or invalidates a one-shot timer). Returns false when the timer is no longer valid.
  bool fireScheduled(double now);

 private:
  Timer(double intervalSeconds, bool repeats, Action action);

  mutable std::mutex mutex_;
  const double interval_;
  const bool repeats_;
  double tolerance_ = 0.0;
  // The fire date is origin_ + ticks_ * interval_, so a long run of ticks does not drift.
  double origin_ = 0.0;
  double ticks_ = 0.0;
  double fireDate_ = 0.0;
  bool valid_ = true;
  Action action_;
};

}  // namespace fnd
