#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/timer.h"

// A run-loop timer that takes a closure instead of a target and can be stopped with one call.
// The countdowns of the capture screens and the custom-UI component each run one, repeating
// every second on the main thread.
//
// Ownership: the scheduled platform timer holds this wrapper (and so the closure and whatever it
// captures) strongly, and the run loop holds the platform timer; the wrapper holds the platform
// timer only weakly. A running timer therefore stays alive whatever its owner does with its own
// reference, until invalidate() (or the single tick of a one-shot timer). Dropping the wrapper
// does not stop it: owners call invalidate() before they let go of a running timer.
class VEKOXUTimer : public std::enable_shared_from_this<VEKOXUTimer> {
 public:
  using ActionBlk = std::function<void(const std::shared_ptr<VEKOXUTimer>&)>;

  // Schedules a platform timer on the calling thread's run loop, firing in every mode, with a
  // tolerance of 0.2 s; the first tick comes one interval after creation.
  static std::shared_ptr<VEKOXUTimer> create(double timeInterval, bool repeats, ActionBlk action);

  // The tick: runs the closure with this wrapper; nothing without a closure.
  void fire(const std::shared_ptr<fnd::Timer>& timer);
  // Stops the platform timer if it still exists; no tick follows. Further calls do nothing.
  void invalidate();

  // The scheduled platform timer while it exists (held weakly).
  std::shared_ptr<fnd::Timer> timer() const;
  void setTimer(const std::shared_ptr<fnd::Timer>& timer);
  ActionBlk actionBlk() const;
  void setActionBlk(ActionBlk actionBlk);

 private:
  VEKOXUTimer() = default;

  mutable std::mutex mutex_;
  std::weak_ptr<fnd::Timer> timer_;
  ActionBlk actionBlk_;
};
