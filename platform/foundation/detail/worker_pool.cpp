#include "platform/foundation/detail/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/ring_queue.h"
#include "platform/foundation/thread_annotations.h"

namespace fnd::detail {

namespace {

// Whether this thread is a worker running a task now: only such a task's outside wait is
// counted against the tasks in flight.
thread_local bool runningTask = false;

class WorkerPool {
 public:
  void submit(std::function<void()> task) EXCLUDES(mutex_) {
    std::vector<std::thread> finished;
    {
      MutexLock lock(mutex_);
      ++inFlight_;
      tasks_.push_back(std::move(task));
      finished = std::exchange(finished_, {});
      if (!stopping_) startWorkersForWaitingTasks();
    }
    ready_.notify_one();
    joinAll(finished);
  }

  std::size_t inFlight() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return inFlight_;
  }

  std::size_t busy() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return busyTasks();
  }

  std::optional<std::chrono::steady_clock::time_point> lastOutsideWaitBegan() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return lastOutsideWaitBegan_;
  }

  void enterOutsideWait() EXCLUDES(mutex_) {
    std::shared_ptr<const std::function<void()>> hook;
    {
      MutexLock lock(mutex_);
      ++outsideWaits_;
      lastOutsideWaitBegan_ = std::chrono::steady_clock::now();
      hook = hookIfNoneBusy();
    }
    if (hook) (*hook)();
  }

  void leaveOutsideWait() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    --outsideWaits_;
  }

  void addHeldBack() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    ++heldBack_;
  }

  void removeHeldBack(std::size_t count) EXCLUDES(mutex_) {
    std::shared_ptr<const std::function<void()>> hook;
    {
      MutexLock lock(mutex_);
      heldBack_ -= count;
      // Work dropped unrun may leave nothing busy; work a task took keeps that task busy.
      hook = hookIfNoneBusy();
    }
    if (hook) (*hook)();
  }

  void setQuietHook(std::shared_ptr<const std::function<void()>> hook) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    quietHook_ = std::move(hook);
  }

  void stop() EXCLUDES(mutex_) {
    std::vector<std::thread> leaving;
    {
      MutexLock lock(mutex_);
      stopping_ = true;
      leaving = std::exchange(workers_, {});
    }
    ready_.notify_all();
    joinAll(leaving);
    MutexLock lock(mutex_);
    joinAll(finished_);  // left on their own meanwhile, holding no lock
    finished_.clear();
    stopping_ = false;
    // Work handed in while the workers left gets workers of its own.
    startWorkersForWaitingTasks();
  }

  std::size_t threadCount() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return workers_.size();
  }

 private:
  void startWorkersForWaitingTasks() REQUIRES(mutex_) {
    while (tasks_.size() > idle_ + starting_) {
      ++starting_;
      workers_.emplace_back([this] { work(); });
    }
  }

  static void joinAll(std::vector<std::thread>& threads) {
    for (auto& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

  void work() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    --starting_;
    for (;;) {
      ++idle_;
      // Idle workers leave after a while; this is housekeeping, not a timing rule.
      const bool hasTask = lock.waitFor(ready_, std::chrono::seconds(30),
                                        [this]() REQUIRES(mutex_) { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (stopping_) return;  // stop() joins this thread
      if (!hasTask) {
        leaveOnItsOwn();
        return;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      runningTask = true;
      task();
      task = nullptr;
      runningTask = false;
      lock.lock();
      --inFlight_;
      if (const auto hook = hookIfNoneBusy()) {
        lock.unlock();
        (*hook)();
        lock.lock();
      }
    }
  }

  std::size_t busyTasks() const REQUIRES(mutex_) { return inFlight_ - outsideWaits_ + heldBack_; }

  // The quiet hook, when no task is left busy; called once the lock is let go.
  std::shared_ptr<const std::function<void()>> hookIfNoneBusy() const REQUIRES(mutex_) {
    return busyTasks() == 0 ? quietHook_ : nullptr;
  }

  // A worker that leaves after idling is joined by the next caller, so that every thread the pool
  // started is joined by someone.
  void leaveOnItsOwn() REQUIRES(mutex_) {
    const auto self = std::find_if(workers_.begin(), workers_.end(), [](const std::thread& thread) {
      return thread.get_id() == std::this_thread::get_id();
    });
    if (self != workers_.end()) {
      finished_.push_back(std::move(*self));
      workers_.erase(self);
    }
  }

  // Guarded by mutex_: any thread submits while the workers take tasks.
  mutable Mutex mutex_;
  std::condition_variable_any ready_;
  // A ring, so that a steady stream of tasks allocates nothing.
  RingQueue<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  std::vector<std::thread> workers_ GUARDED_BY(mutex_);
  std::vector<std::thread> finished_ GUARDED_BY(mutex_);
  std::size_t idle_ GUARDED_BY(mutex_) = 0;
  std::size_t starting_ GUARDED_BY(mutex_) = 0;  // created, not yet waiting for work
  std::size_t inFlight_ GUARDED_BY(mutex_) = 0;
  // Tasks in flight inside an OutsideWait; never more than inFlight_.
  std::size_t outsideWaits_ GUARDED_BY(mutex_) = 0;
  std::optional<std::chrono::steady_clock::time_point> lastOutsideWaitBegan_ GUARDED_BY(mutex_);
  // Work queues hold until a task of the pool takes it.
  std::size_t heldBack_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::shared_ptr<const std::function<void()>> quietHook_ GUARDED_BY(mutex_);
};

WorkerPool& sharedPool() {
  // Never destroyed: a worker may still wait on it while the process exits.
  static auto* pool = new WorkerPool;
  return *pool;
}

}  // namespace

void submitToWorkerPool(std::function<void()> task) { sharedPool().submit(std::move(task)); }

std::size_t workerPoolTasksInFlight() { return sharedPool().inFlight(); }

std::size_t workerPoolTasksBusy() { return sharedPool().busy(); }

std::optional<std::chrono::steady_clock::time_point> workerPoolLastOutsideWaitBegan() {
  return sharedPool().lastOutsideWaitBegan();
}

OutsideWait::OutsideWait() : marked_(runningTask) {
  if (marked_) sharedPool().enterOutsideWait();
}

OutsideWait::~OutsideWait() {
  if (marked_) sharedPool().leaveOutsideWait();
}

void addHeldBackWork() { sharedPool().addHeldBack(); }

void removeHeldBackWork(std::size_t count) { sharedPool().removeHeldBack(count); }

void setWorkerPoolQuietHook(std::shared_ptr<const std::function<void()>> hook) {
  sharedPool().setQuietHook(std::move(hook));
}

void stopWorkerPool() { sharedPool().stop(); }

std::size_t workerPoolThreadCount() { return sharedPool().threadCount(); }

}  // namespace fnd::detail
