/*
 * Exercises the dispatch-queue layer under the manual-clock fixture. It covers serial and
 * concurrent queues, the current-queue query, and a main queue whose work runs only when the test
 * pumps the main run loop. It also covers delayed work driven by virtual time and a once flag.
 * Several tests nest sync calls that would deadlock a strictly blocking queue; each expects the
 * work to run inline anyway and a log line naming the queue in quotes. Work on other threads wakes
 * the main run loop after changing a counter that runUntil is polling.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

using DispatchQueueTest = ManualClockTest;

TEST_F(DispatchQueueTest, SerialQueueRunsWorkOneAtATimeInOrder) {
  auto queue = fnd::DispatchQueue::createSerial("test.serial");
  EXPECT_EQ(queue->label(), "test.serial");
  EXPECT_TRUE(queue->isSerial());
  std::vector<int> order;  // touched only on the queue, so no lock: TSan checks the claim
  // inside counts how many items are running; finding it non-zero on entry means two items
  // overlapped.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    queue->async([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      inside.fetch_sub(1);
    });
  }
  std::vector<int> seen;
  // On a serial queue this sync runs after all 200 asyncs, so the copy sees the finished order,
  // and order is read only on the queue.
  queue->sync([&] { seen = order; });
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(seen.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST_F(DispatchQueueTest, WorkKnowsItsQueue) {
  auto queue = fnd::DispatchQueue::createSerial("test.current");
  EXPECT_FALSE(queue->isCurrent());
  // The test body runs on the main thread, so current() is expected to be the main queue.
  EXPECT_EQ(fnd::DispatchQueue::current(), fnd::DispatchQueue::main());
  bool onQueue = false;
  bool mainThread = true;
  std::shared_ptr<fnd::DispatchQueue> current;
  queue->sync([&] {
    onQueue = queue->isCurrent();
    // Work passed to sync runs on the queue's own thread, not on the calling main thread.
    mainThread = fnd::isMainThread();
    current = fnd::DispatchQueue::current();
  });
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(mainThread);
  EXPECT_EQ(current, queue);
}

TEST_F(DispatchQueueTest, SyncOntoTheQueueItselfRunsInlineAndSaysSo) {
  fnd::LogCapture log;
  auto queue = fnd::DispatchQueue::createSerial("test.self");
  std::vector<std::string> steps;
  queue->sync([&] {
    steps.push_back("outer");
    // The inner sync targets the queue it is already running on; it is expected to run at once,
    // between "outer" and "after".
    queue->sync([&] { steps.push_back("inner"); });
    steps.push_back("after");
  });
  EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner", "after"}));
  EXPECT_TRUE(log.contains("\"test.self\""));
}

TEST_F(DispatchQueueTest, SyncCycleAcrossQueuesIsDetected) {
  fnd::LogCapture log;
  auto a = fnd::DispatchQueue::createSerial("test.a");
  auto b = fnd::DispatchQueue::createSerial("test.b");
  bool reached = false;
  // The sync chain a then b then a forms a cycle; the innermost block still runs, and the
  // diagnostic names "test.a".
  a->sync([&] { b->sync([&] { a->sync([&] { reached = true; }); }); });
  EXPECT_TRUE(reached);
  EXPECT_TRUE(log.contains("\"test.a\""));
}

TEST_F(DispatchQueueTest, MainQueueSyncFromTheMainThreadIsDetected) {
  fnd::LogCapture log;
  bool ran = false;
  // The caller is already the main thread, so waiting for the main queue would wait on itself; the
  // block is expected to run inline.
  fnd::DispatchQueue::main()->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(log.contains("\"main\""));
}

TEST_F(DispatchQueueTest, MainThreadSyncThatSyncsBackToMainIsDetected) {
  fnd::LogCapture log;
  auto worker = fnd::DispatchQueue::createSerial("test.back");
  bool reached = false;
  // The main thread is blocked in worker->sync while the worker syncs back onto main; this cycle
  // is also expected to run and be logged.
  worker->sync([&] { fnd::DispatchQueue::main()->sync([&] { reached = true; }); });
  EXPECT_TRUE(reached);
  EXPECT_TRUE(log.contains("\"main\""));
}

TEST_F(DispatchQueueTest, MainQueueWorkRunsWhenTheMainLoopIsPumped) {
  auto worker = fnd::DispatchQueue::createSerial("test.worker");
  std::vector<std::string> steps;
  bool done = false;
  worker->async([&] {
    // A sync from a background queue onto the main queue runs on the main thread.
    fnd::DispatchQueue::main()->sync([&] {
      EXPECT_TRUE(fnd::isMainThread());
      steps.push_back("sync");
    });
    fnd::DispatchQueue::main()->async([&] {
      steps.push_back("async");
      done = true;
    });
  });
  // runUntil pumps the main run loop, which runs both main-queue blocks, the sync one first, and
  // returns true once done is set.
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }));
  EXPECT_EQ(steps, (std::vector<std::string>{"sync", "async"}));
}

TEST_F(DispatchQueueTest, ConcurrentQueueRunsSideBySide) {
  auto queue = fnd::DispatchQueue::createConcurrent("test.concurrent");
  EXPECT_FALSE(queue->isSerial());
  // Two items that each wait for the other can only finish when they run at the same time.
  std::mutex mutex;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<int> finished{0};
  for (int i = 0; i < 2; ++i) {
    queue->async([&] {
      {
        std::unique_lock lock(mutex);
        ++arrived;
        cv.notify_all();
        // Each item waits until both have arrived, so a queue running one item at a time would
        // never finish and runUntil would return false.
        cv.wait(lock, [&] { return arrived == 2; });
      }
      // The lock lives on the test's stack: it must be released before the test may see the
      // count and return. Nothing on that stack is touched after this line.
      finished.fetch_add(1);
      fnd::RunLoop::main().wake();
    });
  }
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return finished.load() == 2; }));
  bool inside = false;
  queue->sync([&] { inside = queue->isCurrent(); });  // sync onto a concurrent queue: no diagnostic needed
  EXPECT_TRUE(inside);
}

TEST_F(DispatchQueueTest, AfterWaitsForVirtualTime) {
  auto queue = fnd::DispatchQueue::createSerial("test.after");
  std::atomic<int> ran{0};
  // The deadline is 2.0 seconds of virtual time; the empty sync calls flush the queue so the count
  // is read after any handed-off work.
  queue->after(2.0, [&] { ran.fetch_add(1); });
  // At 1.9 seconds the deadline is not reached, so nothing may have run.
  clock->advance(1.9);
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 0);
  clock->advance(0.1);  // moving the clock hands the work to the queue before it returns
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 1);

  std::vector<int> onMain;
  fnd::DispatchQueue::main()->after(1.0, [&] { onMain.push_back(1); });
  fnd::DispatchQueue::main()->after(0.0, [&] { onMain.push_back(0); });
  // runUntilIdle runs only work already due: the zero delay runs, while the one-second delay
  // waits.
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(onMain, (std::vector<int>{0}));
  // Running the loop for 1.0 second covers the remaining delay, so the second block runs after the
  // first.
  fnd::RunLoop::main().runFor(1.0);
  EXPECT_EQ(onMain, (std::vector<int>{0, 1}));
}

// Uses the real clock and the global queue: eight items race through once, and exactly one may run
// the body.
TEST(OnceTest, RunsOnceAcrossThreads) {
  fnd::OnceFlag flag;
  std::atomic<int> runs{0};
  auto queue = fnd::DispatchQueue::global();
  std::atomic<int> done{0};
  for (int i = 0; i < 8; ++i) {
    queue->async([&] {
      fnd::once(flag, [&] { runs.fetch_add(1); });
      done.fetch_add(1);
      fnd::RunLoop::main().wake();
    });
  }
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done.load() == 8; }));
  EXPECT_EQ(runs.load(), 1);
}
