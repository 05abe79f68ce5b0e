/*
 * Runs added operations on the shared worker pool, keeping them in a pending deque until the
 * concurrency limit leaves room. The queue is a handle over a shared state, and every submitted
 * task holds that state, so a task that ends after the queue is destroyed can still update the
 * counts and start the next waiting operation. Each operation counts as held-back pool work from
 * when it is added until it starts or is dropped.
 */
#include "platform/foundation/operation_queue.h"

#include <deque>

#include "platform/foundation/detail/worker_pool.h"
#include "platform/foundation/thread_annotations.h"

namespace fnd {

namespace detail {

struct OperationQueueState : std::enable_shared_from_this<OperationQueueState> {
  // Constant after construction.
  std::string name;

  mutable Mutex mutex;
  mutable std::condition_variable_any finished;
  // Guarded by mutex.
  std::deque<std::function<void()>> pending GUARDED_BY(mutex);
  std::size_t running GUARDED_BY(mutex) = 0;
  long maxCount GUARDED_BY(mutex) = OperationQueue::kDefaultMaxConcurrentOperationCount;

  // A negative limit means no limit; for example, with maxCount 2 and running 2 there is no room.
  bool hasRoom() const REQUIRES(mutex) { return maxCount < 0 || running < static_cast<std::size_t>(maxCount); }

  // Starts waiting operations while the limit allows.
  void startWaiting() REQUIRES(mutex) {
    while (!pending.empty() && hasRoom()) {
      auto operation = std::move(pending.front());
      pending.pop_front();
      ++running;
      // The task captures shared_from_this(), so the state lives until the last running operation
      // has finished.
      detail::submitToWorkerPool([self = shared_from_this(), operation = std::move(operation)]() mutable {
        operation();
        // Destroys the callable and its captures before the running count drops, so a waiter that
        // wakes finds them already released.
        operation = nullptr;
        {
          MutexLock lock(self->mutex);
          --self->running;
          self->startWaiting();
        }
        self->finished.notify_all();
      });
      // In flight now as a task of its own.
      detail::removeHeldBackWork();
    }
  }
};

}  // namespace detail

OperationQueue::OperationQueue(std::string name) : state_(std::make_shared<detail::OperationQueueState>()) {
  state_->name = std::move(name);
}

OperationQueue::~OperationQueue() { cancelAllOperations(); }

const std::string& OperationQueue::name() const { return state_->name; }

long OperationQueue::maxConcurrentOperationCount() const {
  MutexLock lock(state_->mutex);
  return state_->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(long count) {
  MutexLock lock(state_->mutex);
  // For example, 0 or -5 become 1, and -1 stays unlimited. Raising the limit starts waiting
  // operations at once.
  state_->maxCount = (count == kDefaultMaxConcurrentOperationCount || count >= 1) ? count : 1;
  state_->startWaiting();
}

void OperationQueue::addOperation(std::function<void()> operation) {
  if (!operation) return;
  MutexLock lock(state_->mutex);
  // Waiting for room under the limit, it is work the pool must not take for quiet.
  detail::addHeldBackWork();
  state_->pending.push_back(std::move(operation));
  state_->startWaiting();
}

std::size_t OperationQueue::operationCount() const {
  MutexLock lock(state_->mutex);
  return state_->pending.size() + state_->running;
}

std::size_t OperationQueue::runningOperationCount() const {
  MutexLock lock(state_->mutex);
  return state_->running;
}

void OperationQueue::cancelAllOperations() {
  std::deque<std::function<void()>> dropped;
  {
    MutexLock lock(state_->mutex);
    dropped.swap(state_->pending);
  }
  // The dropped operations are destroyed when the function returns, after the lock is released.
  if (!dropped.empty()) detail::removeHeldBackWork(dropped.size());
  state_->finished.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() const {
  MutexLock lock(state_->mutex);
  // Both conditions are needed, so an operation that is still running keeps the waiter blocked
  // after cancelAllOperations().
  lock.wait(state_->finished,
            [this]() REQUIRES(state_->mutex) { return state_->pending.empty() && state_->running == 0; });
}

}  // namespace fnd
