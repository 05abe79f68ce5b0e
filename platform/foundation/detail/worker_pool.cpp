#include "platform/foundation/detail/worker_pool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace fnd::detail {

namespace {

class WorkerPool {
 public:
  void submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_) {
      ++threads_;
      std::thread([this] { work(); }).detach();
    }
    lock.unlock();
    ready_.notify_one();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      // Idle workers leave after a while; this is housekeeping, not a timing rule.
      const bool hasTask = ready_.wait_for(lock, std::chrono::seconds(30), [this] { return !tasks_.empty(); });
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
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::size_t idle_ = 0;
  std::size_t threads_ = 0;
};

WorkerPool& sharedPool() {
  // Never destroyed: detached workers may still wait on it while the process exits.
  static auto* pool = new WorkerPool;
  return *pool;
}

}  // namespace

void submitToWorkerPool(std::function<void()> task) { sharedPool().submit(std::move(task)); }

}  // namespace fnd::detail
