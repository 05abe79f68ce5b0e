#include "platform/foundation/detail/delay_scheduler.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/clock_events.h"

namespace fnd::detail {

namespace {

class DelayScheduler {
 public:
  void add(double deadline, std::function<void()> action) {
    {
      std::lock_guard lock(mutex_);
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

  void fireDue() {
    std::vector<std::function<void()>> due;
    {
      const double now = currentClock()->mediaTime();
      std::lock_guard lock(mutex_);
      while (!items_.empty() && items_.begin()->first.first <= now) {
        due.push_back(std::move(items_.begin()->second));
        items_.erase(items_.begin());
      }
    }
    for (auto& action : due) action();
  }

  void clockChanged() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
    }
    changed_.notify_all();
    fireDue();
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::uint64_t seen = generation_;
      const auto changed = [this, seen] { return generation_ != seen; };
      if (items_.empty()) {
        changed_.wait(lock, changed);
        continue;
      }
      const auto instant = currentClock()->wallInstantForMediaTime(items_.begin()->first.first);
      if (instant) {
        changed_.wait_until(lock, *instant, changed);
      } else {
        changed_.wait(lock, changed);
      }
      lock.unlock();
      fireDue();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> items_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t generation_ = 0;
  bool threadStarted_ = false;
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
