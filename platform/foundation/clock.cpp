/*
 * Implements the process-wide clock. SystemClock reads system_clock for absolute time, shifted to
 * the 2001 reference, and steady_clock for media time; ManualClock holds both times under its
 * mutex and moves them only when told. The installed clock sits behind a mutex in a holder that is
 * never destroyed, and currentClock hands out a shared_ptr, so a caller keeps its clock alive
 * across a replacement. Each change to a manual clock or to the installed clock calls
 * detail::clockAdvanced only after its lock is released.
 */
#include "platform/foundation/clock.h"

#include <cmath>

#include "platform/foundation/detail/clock_events.h"

namespace fnd {

namespace {

struct InstalledClock {
  Mutex mutex;
  std::shared_ptr<Clock> clock GUARDED_BY(mutex) = std::make_shared<SystemClock>();
};
InstalledClock& installedClock() {
  // Never destroyed: detached workers may read the clock while the process exits.
  static auto* installed = new InstalledClock;
  return *installed;
}

// Media time is steady_clock's time since its epoch in seconds, so wallInstantForMediaTime inverts
// it: media 5.5 maps back to 5.5 s past that epoch.
double steadySeconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

double SystemClock::absoluteTime() const {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count() - kAbsoluteTimeIntervalSince1970;
}

double SystemClock::mediaTime() const { return steadySeconds(std::chrono::steady_clock::now()); }

std::optional<std::chrono::steady_clock::time_point> SystemClock::wallInstantForMediaTime(double media) const {
  // NaN or infinity has no instant, so it yields nullopt.
  if (!std::isfinite(media)) return std::nullopt;
  const auto since = std::chrono::duration<double>(media);
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

ManualClock::ManualClock(double absolute, double media) : absolute_(absolute), media_(media) {}

double ManualClock::absoluteTime() const {
  MutexLock lock(mutex_);
  return absolute_;
}

double ManualClock::mediaTime() const {
  MutexLock lock(mutex_);
  return media_;
}

std::optional<std::chrono::steady_clock::time_point> ManualClock::wallInstantForMediaTime(double) const {
  return std::nullopt;
}

void ManualClock::advance(double seconds) {
  // The negated comparison also rejects zero and NaN; a rejected call skips clockAdvanced.
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  {
    MutexLock lock(mutex_);
    absolute_ += seconds;
    media_ += seconds;
  }
  detail::clockAdvanced();
}

void ManualClock::advanceMediaTimeTo(double media) {
  double step = 0.0;
  {
    MutexLock lock(mutex_);
    // A target at or behind the current media time gives a step of zero or less, which advance
    // ignores; media 1000 with target 1002.5 gives a step of 2.5.
    step = media - media_;
  }
  advance(step);
}

void ManualClock::setAbsoluteTime(double absolute) {
  {
    MutexLock lock(mutex_);
    absolute_ = absolute;
  }
  detail::clockAdvanced();
}

std::shared_ptr<Clock> currentClock() {
  auto& installed = installedClock();
  MutexLock lock(installed.mutex);
  return installed.clock;
}

void setCurrentClock(std::shared_ptr<Clock> clock) {
  {
    auto& installed = installedClock();
    MutexLock lock(installed.mutex);
    installed.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
  }
  detail::clockAdvanced();
}

double absoluteTime() { return currentClock()->absoluteTime(); }
double mediaTime() { return currentClock()->mediaTime(); }
double millisecondsSince1970() { return currentClock()->millisecondsSince1970(); }
// Truncation goes toward zero: 1234.9 becomes 1234.
std::int64_t millisecondsSince1970Integer() { return static_cast<std::int64_t>(std::trunc(millisecondsSince1970())); }

}  // namespace fnd
