#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/thread_annotations.h"

namespace fnd {

// The clock's readings are seconds as double; these name the unit where a span is converted, so
// no code multiplies by 1000 by hand: fnd::Milliseconds(fnd::Seconds(end - start)).count().
using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Seconds between 1 January 1970 and 1 January 2001 (the reference date of absolute time).
inline constexpr double kAbsoluteTimeIntervalSince1970 = 978307200.0;

// The one source of time for everything that waits, counts down or stamps a record.
// Production uses SystemClock; tests install a ManualClock and move it by hand.
class Clock {
 public:
  virtual ~Clock() = default;

  // Wall-clock seconds since 1 January 2001.
  virtual double absoluteTime() const = 0;
  // Monotonic seconds from an arbitrary origin; never goes back.
  virtual double mediaTime() const = 0;
  // The steady-clock instant at which mediaTime() reaches the given value, or nullopt when this
  // clock does not advance by itself (a manual clock moves only when told to).
  virtual std::optional<std::chrono::steady_clock::time_point> wallInstantForMediaTime(double mediaTime) const = 0;

  // Milliseconds since 1 January 1970 (wall clock, with fraction).
  double millisecondsSince1970() const { return (absoluteTime() + kAbsoluteTimeIntervalSince1970) * 1000.0; }
};

class SystemClock final : public Clock {
 public:
  double absoluteTime() const override;
  double mediaTime() const override;
  std::optional<std::chrono::steady_clock::time_point> wallInstantForMediaTime(double mediaTime) const override;
};

// A clock that stands still until advanced. Advancing wakes every run loop and fires due
// delayed dispatches, so code waiting on this clock sees the new time at once.
class ManualClock final : public Clock {
 public:
  // Starts at the given absolute time (default: 2026-01-01 00:00:00 UTC) and media time 1000 s.
  explicit ManualClock(double absoluteTime = 788918400.0, double mediaTime = 1000.0);

  double absoluteTime() const override EXCLUDES(mutex_);
  double mediaTime() const override EXCLUDES(mutex_);
  std::optional<std::chrono::steady_clock::time_point> wallInstantForMediaTime(double mediaTime) const override;

  // Moves both times forward by the given seconds (negative values are ignored).
  void advance(double seconds) EXCLUDES(mutex_);
  // Moves media time forward to the given value (and absolute time by the same amount).
  void advanceMediaTimeTo(double mediaTime) EXCLUDES(mutex_);
  // Sets the wall clock alone, as when the user changes the device's date.
  void setAbsoluteTime(double absoluteTime) EXCLUDES(mutex_);

 private:
  // Guarded by mutex_: tests move the clock on one thread while queues read it on others.
  mutable Mutex mutex_;
  double absolute_ GUARDED_BY(mutex_);
  double media_ GUARDED_BY(mutex_);
};

// The process-wide clock. Set it before scheduling timers or delayed work.
std::shared_ptr<Clock> currentClock();
// Installs a clock; nullptr restores the system clock.
void setCurrentClock(std::shared_ptr<Clock> clock);

// Shorthands reading the current clock.
double absoluteTime();
double mediaTime();
double millisecondsSince1970();
// Milliseconds since 1970 truncated toward zero, as records and ids use them.
std::int64_t millisecondsSince1970Integer();

}  // namespace fnd
