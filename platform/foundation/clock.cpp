#include "platform/foundation/clock.h"

#include <cmath>

#include "platform/foundation/detail/clock_events.h"

namespace fnd {

namespace {

std::mutex gClockMutex;
std::shared_ptr<Clock>& installedClock() {
  static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
  return *clock;
}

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
  if (!std::isfinite(media)) return std::nullopt;
  const auto since = std::chrono::duration<double>(media);
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

ManualClock::ManualClock(double absolute, double media) : absolute_(absolute), media_(media) {}

double ManualClock::absoluteTime() const {
  std::lock_guard lock(mutex_);
  return absolute_;
}

double ManualClock::mediaTime() const {
  std::lock_guard lock(mutex_);
  return media_;
}

std::optional<std::chrono::steady_clock::time_point> ManualClock::wallInstantForMediaTime(double) const {
  return std::nullopt;
}

void ManualClock::advance(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  {
    std::lock_guard lock(mutex_);
    absolute_ += seconds;
    media_ += seconds;
  }
  detail::clockAdvanced();
}

void ManualClock::advanceMediaTimeTo(double media) {
  double step = 0.0;
  {
    std::lock_guard lock(mutex_);
    step = media - media_;
  }
  advance(step);
}

void ManualClock::setAbsoluteTime(double absolute) {
  {
    std::lock_guard lock(mutex_);
    absolute_ = absolute;
  }
  detail::clockAdvanced();
}

std::shared_ptr<Clock> currentClock() {
  std::lock_guard lock(gClockMutex);
  return installedClock();
}

void setCurrentClock(std::shared_ptr<Clock> clock) {
  {
    std::lock_guard lock(gClockMutex);
    installedClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
  }
  detail::clockAdvanced();
}

double absoluteTime() { return currentClock()->absoluteTime(); }
double mediaTime() { return currentClock()->mediaTime(); }
double millisecondsSince1970() { return currentClock()->millisecondsSince1970(); }
std::int64_t millisecondsSince1970Integer() { return static_cast<std::int64_t>(std::trunc(millisecondsSince1970())); }

}  // namespace fnd
