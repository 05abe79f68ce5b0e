#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace fnd {

namespace detail {
struct OperationQueueState;
}

// A queue of operations run on the shared worker pool, at most maxConcurrentOperationCount() at
// once, started in the order they were added.
class OperationQueue {
 public:
  // No limit: every operation starts as soon as it is added.
  static constexpr long kDefaultMaxConcurrentOperationCount = -1;

  explicit OperationQueue(std::string name = {});
  // Pending operations are dropped; running ones finish on their own.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  const std::string& name() const;

  long maxConcurrentOperationCount() const;
  // Values below 1 other than kDefaultMaxConcurrentOperationCount are taken as 1.
  void setMaxConcurrentOperationCount(long count);

  void addOperation(std::function<void()> operation);

  // Operations added and not yet finished (running plus waiting).
  std::size_t operationCount() const;
  std::size_t runningOperationCount() const;
  // Drops the operations that have not started.
  void cancelAllOperations();
  // Blocks until every added operation has finished (tests wait here instead of sleeping).
  void waitUntilAllOperationsAreFinished() const;

 private:
  // Constant after construction; the state guards itself and outlives the queue while
  // operations still run (see operation_queue.cpp).
  std::shared_ptr<detail::OperationQueueState> state_;
};

}  // namespace fnd
