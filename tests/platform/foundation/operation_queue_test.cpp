/*
 * Checks OperationQueue's concurrency limit using Gate, whose operations block until released and
 * record how many are inside at once. Each test fills the queue, waits until the expected number
 * of operations is inside pass, then releases them and waits for the queue to drain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/operation_queue.h"

namespace {

// Operations that hold until the test opens the gate, counting how many run at once.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  int running = 0;
  int peak = 0;
  int finished = 0;

  // Counts itself in, records the peak and wakes waitForRunning, then blocks until release.
  // running drops only after the gate opens, so waitForRunning sees a stable count.
  void pass() {
    std::unique_lock lock(mutex);
    ++running;
    peak = std::max(peak, running);
    cv.notify_all();
    cv.wait(lock, [this] { return open; });
    --running;
    ++finished;
  }
  void waitForRunning(int count) {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return running == count; });
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

}  // namespace

TEST(OperationQueueTest, RunsAtMostTheLimitAtOnce) {
  fnd::OperationQueue queue("uploads");
  queue.setMaxConcurrentOperationCount(5);
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 5);
  Gate gate;
  // Twelve operations against a limit of five leave seven waiting, and operationCount counts the
  // waiting ones alongside the five running.
  for (int i = 0; i < 12; ++i) queue.addOperation([&] { gate.pass(); });

  gate.waitForRunning(5);
  // Waiting operations start only when a running one finishes, so this count is exact.
  EXPECT_EQ(queue.runningOperationCount(), 5u);
  EXPECT_EQ(queue.operationCount(), 12u);

  gate.release();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(gate.finished, 12);
  EXPECT_EQ(gate.peak, 5);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, LimitOfOneKeepsOrderAndCancelDropsWaitingWork) {
  fnd::OperationQueue queue;
  queue.setMaxConcurrentOperationCount(0);  // taken as 1
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 1);
  Gate gate;
  std::vector<int> order;
  queue.addOperation([&] { gate.pass(); });
  for (int i = 0; i < 5; ++i) queue.addOperation([&order, i] { order.push_back(i); });
  gate.waitForRunning(1);
  // The first operation is held in the gate, so the five behind it have not started. Cancelling
  // drops them, while the 99 added afterwards still runs once the gate opens.
  queue.cancelAllOperations();
  queue.addOperation([&order] { order.push_back(99); });
  gate.release();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{99}));

  // After a cancel, new work runs normally, and a limit of one runs the five in the order they
  // were added.
  for (int i = 0; i < 5; ++i) queue.addOperation([&order, i] { order.push_back(i); });
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{99, 0, 1, 2, 3, 4}));
}

TEST(OperationQueueTest, WithoutALimitEveryOperationStarts) {
  fnd::OperationQueue queue;
  Gate gate;
  // With no limit set, all eight must block in the gate at once for waitForRunning(8) to return.
  for (int i = 0; i < 8; ++i) queue.addOperation([&] { gate.pass(); });
  gate.waitForRunning(8);
  gate.release();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(gate.peak, 8);
}
