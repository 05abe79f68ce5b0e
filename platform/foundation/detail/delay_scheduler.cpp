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
      if (!thread_.joinable()) {
        thread_ = std::thread([this, epoch = ++epoch_] { wait(epoch); });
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

  // Ends the waiting thread; items not due yet stay and start it again with the next add().
  void stop() EXCLUDES(mutex_) {
    std::thread waiting;
    {
      MutexLock lock(mutex_);
      ++epoch_;  // the waiting thread's epoch has passed
      ++generation_;
      waiting = std::move(thread_);
    }
    changed_.notify_all();
    if (waiting.joinable()) waiting.join();
  }

  bool running() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return thread_.joinable();
  }

 private:
  // Runs while the scheduler is in the epoch it was started in.
  void wait(std::uint64_t epoch) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (epoch_ == epoch) {
      const std::uint64_t seen = generation_;
      const auto changed = [this, seen]() REQUIRES(mutex_) { return generation_ != seen; };
      if (items_.empty()) {
        lock.wait(changed_, changed);
        continue;
      }
      const auto instant = currentClock()->wallInstantForMediaTime(items_.begin()->first.first);
      if (!instant) {
        // A manual clock: the call that adds an item or moves the clock fires what is due, on its
        // own thread, before it returns. Firing here as well would race it, and a caller waiting
        // for the queues to fall quiet could look between this thread taking an item and handing
        // its work to a queue.
        lock.wait(changed_, changed);
        continue;
      }
      lock.waitUntil(changed_, *instant, changed);
      if (epoch_ != epoch) break;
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
  std::thread thread_ GUARDED_BY(mutex_);
  std::uint64_t epoch_ GUARDED_BY(mutex_) = 0;
};

DelayScheduler& scheduler() {
  // Never destroyed: its thread may wait on it until the process ends.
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

void stopDelayScheduler() { scheduler().stop(); }

bool delaySchedulerRunning() { return scheduler().running(); }

}  // namespace fnd::detail
