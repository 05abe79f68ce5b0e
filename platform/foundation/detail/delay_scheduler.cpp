#include "platform/foundation/detail/delay_scheduler.h"

#include <cstdint>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/clock_events.h"
#include "platform/foundation/thread_annotations.h"

namespace fnd::detail {

namespace {

class DelayScheduler {
 public:
  void add(double deadline, std::function<void()> action) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      items_.emplace(std::make_pair(deadline, nextSequence_++), std::move(action));
      ++generation_;
      if (!threadStarted_) {
        threadStarted_ = true;
        std::thread([this] { wait(); }).detach();
      }
    }
    changed_.notify_all();
    fireDue();  // a deadline already passed runs at once
  }

  void fireDue() EXCLUDES(mutex_) {
    std::vector<std::function<void()>> due;
    {
      const double now = currentClock()->mediaTime();
      MutexLock lock(mutex_);
      while (!items_.empty() && items_.begin()->first.first <= now) {
        due.push_back(std::move(items_.begin()->second));
        items_.erase(items_.begin());
      }
    }
    for (auto& action : due) action();
  }

  void clockChanged() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      ++generation_;
    }
    changed_.notify_all();
    fireDue();
  }

 private:
  void wait() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    for (;;) {
      const std::uint64_t seen = generation_;
      const auto changed = [this, seen]() REQUIRES(mutex_) { return generation_ != seen; };
      if (items_.empty()) {
        lock.wait(changed_, changed);
        continue;
      }
      const auto instant = currentClock()->wallInstantForMediaTime(items_.begin()->first.first);
      if (instant) {
        lock.waitUntil(changed_, *instant, changed);
      } else {
        lock.wait(changed_, changed);
      }
      lock.unlock();
      fireDue();
      lock.lock();
    }
  }

  // Guarded by mutex_: callers on any thread add work that the scheduler thread waits for.
  Mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> items_ GUARDED_BY(mutex_);
  std::uint64_t nextSequence_ GUARDED_BY(mutex_) = 0;
  std::uint64_t generation_ GUARDED_BY(mutex_) = 0;
  bool threadStarted_ GUARDED_BY(mutex_) = false;
};

DelayScheduler& scheduler() {
  // Never destroyed: its thread waits on it until the process ends.
  static auto* instance = new DelayScheduler;
  return *instance;
}

}  // namespace

void scheduleAtMediaTime(double deadline, std::function<void()> action) {
  scheduler().add(deadline, std::move(action));
}

void clockAdvanced() {
  scheduler().clockChanged();
  wakeAllRunLoops();
}

}  // namespace fnd::detail
