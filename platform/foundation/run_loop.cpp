#include "platform/foundation/run_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/delay_scheduler.h"
#include "platform/foundation/detail/timer_scheduling.h"
#include "platform/foundation/detail/worker_pool.h"
#include "platform/foundation/ring_queue.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/foundation/timer.h"

namespace fnd {

namespace {

// Dynamic initialisation of this file runs on the thread that starts the process.
const std::thread::id gProcessMainThread = std::this_thread::get_id();

constexpr double kNoTimer = std::numeric_limits<double>::infinity();

}  // namespace

namespace detail {

// What a run loop shares with the threads that post to it and with the clock that wakes it.
struct RunLoopState {
  Mutex mutex;
  std::condition_variable_any changed;
  // Guarded by mutex. A ring, so that a loop in steady state queues and runs work without
  // allocating.
  RingQueue<std::function<void()>> work GUARDED_BY(mutex);
  std::vector<std::shared_ptr<Timer>> timers GUARDED_BY(mutex);
  std::thread::id owner GUARDED_BY(mutex);
  std::uint64_t generation GUARDED_BY(mutex) = 0;
  bool stopRequested GUARDED_BY(mutex) = false;
  // Only the thread that runs the loop touches these.
  // What wakes this loop when the worker pool falls quiet; made once, handed to the pool by a
  // reference count on every runUntilQuiet().
  std::shared_ptr<const std::function<void()>> quietHook;
  // The work each pump (runUntilIdle, and one inside a work item, and so on) took from the queue:
  // kept from pump to pump, so that taking work allocates nothing once the rings have grown.
  std::vector<std::unique_ptr<RingQueue<std::function<void()>>>> batches;
  std::size_t pumpDepth = 0;

  void notify() EXCLUDES(mutex) {
    {
      MutexLock lock(mutex);
      ++generation;
    }
    changed.notify_all();
  }

  double nextFireDate() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    std::erase_if(timers, [](const auto& t) { return !t->isValid(); });
    double next = kNoTimer;
    for (const auto& t : timers) next = std::min(next, t->fireDate());
    return next;
  }

  // The valid timer due at `now` with the earliest fire date (the first scheduled among equals).
  std::shared_ptr<Timer> earliestDueTimer(double now) EXCLUDES(mutex) {
    MutexLock lock(mutex);
    std::erase_if(timers, [](const auto& t) { return !t->isValid(); });
    std::shared_ptr<Timer> earliest;
    for (const auto& t : timers) {
      if (t->fireDate() <= now && (!earliest || t->fireDate() < earliest->fireDate())) earliest = t;
    }
    return earliest;
  }

  std::uint64_t currentGeneration() EXCLUDES(mutex) {
    MutexLock lock(mutex);
    return generation;
  }

  // Waits until work arrives, the loop is woken, or the instant passes, counting a wake-up that
  // came since the generation `seen` was read. A loop reads it before it looks for work and due
  // timers: a wake-up between the look and the wait (a timer added, a manual clock moved, on another
  // thread) then ends the wait at once instead of being taken as seen.
  void waitForChangeSince(std::uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until)
      EXCLUDES(mutex) {
    MutexLock lock(mutex);
    const auto pred = [this, seen]() REQUIRES(mutex) { return !work.empty() || generation != seen || stopRequested; };
    if (until) {
      lock.waitUntil(changed, *until, pred);
    } else {
      lock.wait(changed, pred);
    }
  }
};

}  // namespace detail

namespace {

// Every live run loop, so that a clock change can wake them all.
struct Registry {
  Mutex mutex;
  std::vector<std::weak_ptr<detail::RunLoopState>> loops GUARDED_BY(mutex);
};
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

RunLoop::RunLoop() : state_(std::make_shared<detail::RunLoopState>()) {
  {
    MutexLock lock(state_->mutex);
    state_->owner = std::this_thread::get_id();
  }
  auto& loops = registry();
  MutexLock lock(loops.mutex);
  std::erase_if(loops.loops, [](const auto& w) { return w.expired(); });
  loops.loops.push_back(state_);
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  static RunLoop* loop = [] {
    auto* created = new RunLoop;
    // Static initialisers run on the process's first thread, so one that gets here before
    // gProcessMainThread is set is on that thread too.
    MutexLock lock(created->state_->mutex);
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
    MutexLock lock(state_->mutex);
    state_->work.push_back(std::move(work));
    ++state_->generation;
  }
  state_->changed.notify_all();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer || !timer->isValid()) return;
  {
    MutexLock lock(state_->mutex);
    if (std::find(state_->timers.begin(), state_->timers.end(), timer) == state_->timers.end()) {
      state_->timers.push_back(timer);
    }
    ++state_->generation;
  }
  state_->changed.notify_all();
}

std::size_t RunLoop::runUntilIdle() {
  {
    MutexLock lock(state_->mutex);
    state_->owner = std::this_thread::get_id();
  }
  // This pump's batch: a pump inside a work item takes only what was queued since.
  if (state_->batches.size() <= state_->pumpDepth) {
    state_->batches.push_back(std::make_unique<RingQueue<std::function<void()>>>());
  }
  RingQueue<std::function<void()>>& work = *state_->batches[state_->pumpDepth];
  ++state_->pumpDepth;
  struct Leave {
    detail::RunLoopState& state;
    ~Leave() { --state.pumpDepth; }
  } leave{*state_};
  std::size_t ran = 0;
  for (;;) {
    // The work queued now; what it queues in turn runs after the timers that are due.
    {
      MutexLock lock(state_->mutex);
      work.swap(state_->work);
    }
    std::size_t items = 0;
    for (; !work.empty(); ++items) {
      std::function<void()> item = std::move(work.front());
      work.pop_front();
      item();
    }
    ran += items;

    // Due timers fire earliest first, each once: a repeating one moves past now when it fires.
    const double now = currentClock()->mediaTime();
    std::size_t ticks = 0;
    while (const auto timer = state_->earliestDueTimer(now)) {
      detail::TimerScheduling::fireScheduled(*timer, now);
      ++ticks;
    }
    ran += ticks;
    if (items == 0 && ticks == 0) return ran;
  }
}

void RunLoop::runFor(double seconds) {
  auto clock = currentClock();
  const double end = clock->mediaTime() + std::max(0.0, seconds);
  auto* manual = dynamic_cast<ManualClock*>(clock.get());
  for (;;) {
    const std::uint64_t seen = state_->currentGeneration();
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
    state_->waitForChangeSince(seen, clock->wallInstantForMediaTime(std::min(next, end)));
  }
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double wallLimitSeconds) {
  const auto limit =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, wallLimitSeconds)));
  for (;;) {
    const std::uint64_t seen = state_->currentGeneration();
    runUntilIdle();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= limit) return false;
    auto until = currentClock()->wallInstantForMediaTime(state_->nextFireDate());
    state_->waitForChangeSince(seen, until ? std::min(*until, limit) : limit);
  }
}

bool RunLoop::runUntilQuiet(double wallLimitSeconds) { return settle(wallLimitSeconds, nullptr, std::nullopt); }

bool RunLoop::runUntilQuiet(double wallLimitSeconds, const std::function<bool()>& leaveOutsideWaits) {
  return settle(wallLimitSeconds, leaveOutsideWaits, std::nullopt);
}

bool RunLoop::runUntilQuietGivingEachOutsideWait(double secondsEachOutsideWait, double wallLimitSeconds) {
  return settle(wallLimitSeconds, nullptr, std::max(0.0, secondsEachOutsideWait));
}

bool RunLoop::settle(double wallLimitSeconds, const std::function<bool()>& leaveOutsideWaits,
                     std::optional<double> secondsEachOutsideWait) {
  // A worker that finishes the last busy task wakes this loop, so the wait below sees the pool fall
  // quiet even when that task posted nothing here; so does one that begins waiting on the outside
  // while nothing else is busy, so that the time given to the waits starts again.
  if (!state_->quietHook) {
    state_->quietHook =
        std::make_shared<const std::function<void()>>([weak = std::weak_ptr<detail::RunLoopState>(state_)] {
          if (const auto state = weak.lock()) state->notify();
        });
  }
  detail::setWorkerPoolQuietHook(state_->quietHook);
  using std::chrono::steady_clock;
  const auto seconds = [](double value) {
    return std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, value)));
  };
  const auto started = steady_clock::now();
  const auto limit = started + seconds(wallLimitSeconds);
  for (;;) {
    const std::uint64_t seen = state_->currentGeneration();
    const std::size_t ran = runUntilIdle();
    std::optional<steady_clock::time_point> giveUpAt;
    if (ran == 0) {
      const bool leave = leaveOutsideWaits && leaveOutsideWaits();
      const std::size_t busy = detail::workerPoolTasksBusy();
      const bool outsideWaitsOnly = busy == 0 && detail::workerPoolTasksInFlight() != 0;
      // A task that posted here after the look above and then ended leaves the pool quiet and its
      // post waiting: only a look that nothing has come in since counts as quiet.
      if (busy == 0 && (leave || !outsideWaitsOnly) && state_->currentGeneration() == seen) return true;
      if (secondsEachOutsideWait && outsideWaitsOnly) {
        const auto began = std::max(started, detail::workerPoolLastOutsideWaitBegan().value_or(started));
        giveUpAt = began + seconds(*secondsEachOutsideWait);
      }
    }
    const auto now = steady_clock::now();
    // Only waits on the outside are left, none has begun for the time each is given, and nothing
    // came in since the look (a wait that began meanwhile starts that time again).
    if (giveUpAt && now >= *giveUpAt && state_->currentGeneration() == seen) return false;
    if (now >= limit) return false;
    if (ran == 0) {
      auto until = giveUpAt ? std::min(*giveUpAt, limit) : limit;
      if (const auto timer = currentClock()->wallInstantForMediaTime(state_->nextFireDate())) {
        until = std::min(until, *timer);
      }
      state_->waitForChangeSince(seen, until);
    }
  }
}

std::optional<double> RunLoop::nextTimerFireDate() const {
  const double next = state_->nextFireDate();
  if (!std::isfinite(next)) return std::nullopt;
  return next;
}

void RunLoop::run() {
  {
    MutexLock lock(state_->mutex);
    state_->stopRequested = false;
  }
  for (;;) {
    const std::uint64_t seen = state_->currentGeneration();
    runUntilIdle();
    {
      MutexLock lock(state_->mutex);
      if (state_->stopRequested) {
        state_->stopRequested = false;
        return;
      }
    }
    state_->waitForChangeSince(seen, currentClock()->wallInstantForMediaTime(state_->nextFireDate()));
  }
}

void RunLoop::stop() {
  {
    MutexLock lock(state_->mutex);
    state_->stopRequested = true;
    ++state_->generation;
  }
  state_->changed.notify_all();
}

bool RunLoop::isCurrent() const { return ownerThread() == std::this_thread::get_id(); }

std::thread::id RunLoop::ownerThread() const {
  MutexLock lock(state_->mutex);
  return state_->owner;
}

std::size_t RunLoop::timerCount() const {
  MutexLock lock(state_->mutex);
  return static_cast<std::size_t>(
      std::count_if(state_->timers.begin(), state_->timers.end(), [](const auto& t) { return t->isValid(); }));
}

void RunLoop::wake() { state_->notify(); }

bool isMainThread() { return RunLoop::main().isCurrent(); }

namespace detail {

void wakeAllRunLoops() {
  // Woken under the registry's lock, which no loop's own lock is ever held around, so that a clock
  // move allocates nothing.
  auto& all = registry();
  MutexLock lock(all.mutex);
  for (const auto& w : all.loops) {
    if (const auto s = w.lock()) s->notify();
  }
}

}  // namespace detail

}  // namespace fnd
