#include "platform/foundation/detail/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_annotations.h"

namespace fnd::detail {

namespace {

class WorkerPool {
 public:
  void submit(std::function<void()> task) EXCLUDES(mutex_) {
    std::vector<std::thread> finished;
    {
      MutexLock lock(mutex_);
      tasks_.push_back(std::move(task));
      finished = takeFinished();
      if (!stopping_) startWorkersForWaitingTasks();
    }
    ready_.notify_one();
    joinAll(finished);
  }

  bool idle() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return tasks_.empty() && busy_ == 0;
  }

  void stop() EXCLUDES(mutex_) {
    std::vector<std::thread> leaving;
    {
      MutexLock lock(mutex_);
      stopping_ = true;
      leaving = std::move(workers_);
      workers_.clear();
    }
    ready_.notify_all();
    joinAll(leaving);
    MutexLock lock(mutex_);
    joinAll(finished_);  // left on their own meanwhile; they hold no lock
    finished_.clear();
    stopping_ = false;
    // Work handed in while the workers left gets workers of its own.
    startWorkersForWaitingTasks();
  }

  std::size_t threadCount() EXCLUDES(mutex_) {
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

  // Threads that left after idling: they are done with the pool and are joined by the next
  // caller, so that every thread the pool started is joined by someone.
  std::vector<std::thread> takeFinished() REQUIRES(mutex_) { return std::exchange(finished_, {}); }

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
      ++busy_;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      --busy_;
      if (busy_ == 0 && tasks_.empty()) {
        // Someone may wait for the pool to fall idle while running the main loop.
        lock.unlock();
        RunLoop::main().wake();
        lock.lock();
      }
    }
  }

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
  Mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  std::vector<std::thread> workers_ GUARDED_BY(mutex_);
  std::vector<std::thread> finished_ GUARDED_BY(mutex_);
  std::size_t idle_ GUARDED_BY(mutex_) = 0;
  std::size_t starting_ GUARDED_BY(mutex_) = 0;  // created, not yet waiting for work
  std::size_t busy_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
};

WorkerPool& sharedPool() {
  // Never destroyed: a worker may still wait on it while the process exits.
  static auto* pool = new WorkerPool;
  return *pool;
}

}  // namespace

void submitToWorkerPool(std::function<void()> task) { sharedPool().submit(std::move(task)); }

bool workerPoolIdle() { return sharedPool().idle(); }

void stopWorkerPool() { sharedPool().stop(); }

std::size_t workerPoolThreadCount() { return sharedPool().threadCount(); }

}  // namespace fnd::detail
