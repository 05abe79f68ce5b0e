#include "platform/foundation/operation_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/foundation/detail/worker_pool.h"

namespace fnd {

struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
  std::string name;
  mutable std::mutex mutex;
  mutable std::condition_variable finished;
  std::deque<std::function<void()>> pending;
  std::size_t running = 0;
  long maxCount = kDefaultMaxConcurrentOperationCount;

  bool hasRoom() const { return maxCount < 0 || running < static_cast<std::size_t>(maxCount); }

  // Starts waiting operations while the limit allows; called with the lock held.
  void startWaiting() {
    while (!pending.empty() && hasRoom()) {
      auto operation = std::move(pending.front());
      pending.pop_front();
      ++running;
      detail::submitToWorkerPool([self = shared_from_this(), operation = std::move(operation)]() mutable {
        operation();
        operation = nullptr;
        {
          std::lock_guard lock(self->mutex);
          --self->running;
          self->startWaiting();
        }
        self->finished.notify_all();
      });
    }
  }
};

OperationQueue::OperationQueue(std::string name) : state_(std::make_shared<State>()) { state_->name = std::move(name); }

OperationQueue::~OperationQueue() { cancelAllOperations(); }

const std::string& OperationQueue::name() const { return state_->name; }

long OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(long count) {
  std::lock_guard lock(state_->mutex);
  state_->maxCount = (count == kDefaultMaxConcurrentOperationCount || count >= 1) ? count : 1;
  state_->startWaiting();
}

void OperationQueue::addOperation(std::function<void()> operation) {
  if (!operation) return;
  std::lock_guard lock(state_->mutex);
  state_->pending.push_back(std::move(operation));
  state_->startWaiting();
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending.size() + state_->running;
}

std::size_t OperationQueue::runningOperationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

void OperationQueue::cancelAllOperations() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->pending);
  }
  state_->finished.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() const {
  std::unique_lock lock(state_->mutex);
  state_->finished.wait(lock, [this] { return state_->pending.empty() && state_->running == 0; });
}

}  // namespace fnd
