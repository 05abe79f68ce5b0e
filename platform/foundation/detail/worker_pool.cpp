#include "platform/foundation/detail/worker_pool.h"

#include <chrono>
#include <thread>

#include "platform/foundation/ring_queue.h"
#include "platform/foundation/thread_annotations.h"

namespace fnd::detail {

namespace {

class WorkerPool {
 public:
  void submit(std::function<void()> task) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    ++inFlight_;
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_) {
      ++threads_;
      std::thread([this] { work(); }).detach();
    }
    lock.unlock();
    ready_.notify_one();
  }

 private:
  void work() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    for (;;) {
      ++idle_;
      // Idle workers leave after a while; this is housekeeping, not a timing rule.
      const bool hasTask =
          lock.waitFor(ready_, std::chrono::seconds(30), [this]() REQUIRES(mutex_) { return !tasks_.empty(); });
      --idle_;
      if (!hasTask) {
        --threads_;
        return;
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      if (--inFlight_ == 0 && quietHook_) {
        auto hook = quietHook_;
        lock.unlock();
        hook();
        lock.lock();
      }
    }
  }

 public:
  std::size_t inFlight() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return inFlight_;
  }
  void setQuietHook(std::function<void()> hook) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    quietHook_ = std::move(hook);
  }

 private:
  // Guarded by mutex_: any thread submits while the workers take tasks.
  mutable Mutex mutex_;
  std::condition_variable_any ready_;
  // A ring, so that a steady stream of tasks allocates nothing.
  RingQueue<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  std::size_t idle_ GUARDED_BY(mutex_) = 0;
  std::size_t threads_ GUARDED_BY(mutex_) = 0;
  std::size_t inFlight_ GUARDED_BY(mutex_) = 0;
  std::function<void()> quietHook_ GUARDED_BY(mutex_);
};

WorkerPool& sharedPool() {
  // Never destroyed: detached workers may still wait on it while the process exits.
  static auto* pool = new WorkerPool;
  return *pool;
}

}  // namespace

void submitToWorkerPool(std::function<void()> task) { sharedPool().submit(std::move(task)); }

std::size_t workerPoolTasksInFlight() { return sharedPool().inFlight(); }

void setWorkerPoolQuietHook(std::function<void()> hook) { sharedPool().setQuietHook(std::move(hook)); }

}  // namespace fnd::detail
