#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/delay_scheduler.h"
#include "platform/foundation/timer.h"

namespace fnd {

namespace {

// Dynamic initialisation of this file runs on the thread that starts the process.
const std::thread::id gProcessMainThread = std::this_thread::get_id();

std::mutex& registryMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<std::weak_ptr<RunLoop::State>>& registry() {
  static auto* loops = new std::vector<std::weak_ptr<RunLoop::State>>;
  return *loops;
}

constexpr double kNoTimer = std::numeric_limits<double>::infinity();

}  // namespace

struct RunLoop::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> work;
  std::vector<std::shared_ptr<Timer>> timers;
  std::thread::id owner;
  std::uint64_t generation = 0;
  bool stopRequested = false;

  void notify() {
    {
      std::lock_guard lock(mutex);
      ++generation;
    }
    changed.notify_all();
  }

  double nextFireDate() {
    std::lock_guard lock(mutex);
    std::erase_if(timers, [](const auto& t) { return !t->isValid(); });
    double next = kNoTimer;
    for (const auto& t : timers) next = std::min(next, t->fireDate());
    return next;
  }

  // Waits until work arrives, the loop is woken, or the instant passes.
  void waitForChange(std::optional<std::chrono::steady_clock::time_point> until) {
    std::unique_lock lock(mutex);
    const std::uint64_t seen = generation;
    const auto pred = [this, seen] { return !work.empty() || generation != seen || stopRequested; };
    if (until) {
      changed.wait_until(lock, *until, pred);
    } else {
      changed.wait(lock, pred);
    }
  }
};

RunLoop::RunLoop() : state_(std::make_shared<State>()) {
  state_->owner = std::this_thread::get_id();
  std::lock_guard lock(registryMutex());
  std::erase_if(registry(), [](const auto& w) { return w.expired(); });
  registry().push_back(state_);
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  static RunLoop* loop = [] {
    auto* created = new RunLoop;
    // Static initialisers run on the process's first thread, so one that gets here before
    // gProcessMainThread is set is on that thread too.
    created->state_->owner = gProcessMainThread == std::thread::id() ? std::this_thread::get_id() : gProcessMainThread;
    return created;
  }();
  return *loop;
}

RunLoop& RunLoop::current() {
  if (isMainThread()) return main();
  thread_local RunLoop loop;
  return loop;
}

void RunLoop::perform(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    state_->work.push_back(std::move(work));
    ++state_->generation;
  }
  state_->changed.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer || !timer->isValid()) return;
  {
    std::lock_guard lock(state_->mutex);
    if (std::find(state_->timers.begin(), state_->timers.end(), timer) == state_->timers.end()) {
      state_->timers.push_back(timer);
    }
    ++state_->generation;
  }
  state_->changed.notify_all();
}

std::size_t RunLoop::runUntilIdle() {
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = std::this_thread::get_id();
  }
  std::size_t ran = 0;
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(state_->mutex);
      work.swap(state_->work);
    }
    for (auto& item : work) {
      item();
      item = nullptr;
      ++ran;
    }

    const double now = currentClock()->mediaTime();
    std::vector<std::shared_ptr<Timer>> due;
    {
      std::lock_guard lock(state_->mutex);
      std::erase_if(state_->timers, [](const auto& t) { return !t->isValid(); });
      for (const auto& t : state_->timers) {
        if (t->fireDate() <= now) due.push_back(t);
      }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
    std::size_t ticks = 0;
    for (const auto& t : due) {
      if (!t->isValid()) continue;
      t->fireScheduled(now);
      ++ticks;
    }
    ran += ticks;
    if (work.empty() && ticks == 0) return ran;
  }
}

void RunLoop::runFor(double seconds) {
  auto clock = currentClock();
  const double end = clock->mediaTime() + std::max(0.0, seconds);
  auto* manual = dynamic_cast<ManualClock*>(clock.get());
  for (;;) {
    runUntilIdle();
    const double next = state_->nextFireDate();
    if (manual) {
      if (next <= end && next > manual->mediaTime()) {
        manual->advanceMediaTimeTo(next);
        continue;
      }
      if (next <= manual->mediaTime()) continue;
      manual->advanceMediaTimeTo(end);
      runUntilIdle();
      return;
    }
    if (clock->mediaTime() >= end) return;
    state_->waitForChange(clock->wallInstantForMediaTime(std::min(next, end)));
  }
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double wallLimitSeconds) {
  const auto limit =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, wallLimitSeconds)));
  for (;;) {
    runUntilIdle();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= limit) return false;
    auto until = currentClock()->wallInstantForMediaTime(state_->nextFireDate());
    state_->waitForChange(until ? std::min(*until, limit) : limit);
  }
}

void RunLoop::run() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopRequested = false;
  }
  for (;;) {
    runUntilIdle();
    {
      std::lock_guard lock(state_->mutex);
      if (state_->stopRequested) {
        state_->stopRequested = false;
        return;
      }
    }
    state_->waitForChange(currentClock()->wallInstantForMediaTime(state_->nextFireDate()));
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopRequested = true;
    ++state_->generation;
  }
  state_->changed.notify_all();
}

bool RunLoop::isCurrent() const { return ownerThread() == std::this_thread::get_id(); }

std::thread::id RunLoop::ownerThread() const {
  std::lock_guard lock(state_->mutex);
  return state_->owner;
}

std::size_t RunLoop::timerCount() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->timers.begin(), state_->timers.end(), [](const auto& t) { return t->isValid(); }));
}

void RunLoop::wake() { state_->notify(); }

bool isMainThread() { return RunLoop::main().isCurrent(); }

namespace detail {

void wakeAllRunLoops() {
  std::vector<std::shared_ptr<RunLoop::State>> loops;
  {
    std::lock_guard lock(registryMutex());
    for (const auto& w : registry()) {
      if (auto s = w.lock()) loops.push_back(std::move(s));
    }
  }
  for (const auto& s : loops) s->notify();
}

}  // namespace detail

}  // namespace fnd
