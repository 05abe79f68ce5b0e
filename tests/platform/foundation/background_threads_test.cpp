#include "platform/foundation/background_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

namespace {

std::size_t processThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

using BackgroundThreadsTest = ManualClockTest;

// What a host does before main() returns: the work queued so far runs to its end (some of it
// waiting for the main queue meanwhile), then no thread of ours is left, and the queues still
// work afterwards.
TEST_F(BackgroundThreadsTest, StoppingRunsTheQueuedWorkThenLeavesNoThreadOfOurs) {
  // A sanitizer starts a helper thread of its own with the first thread the process makes.
  fnd::DispatchQueue::global()->async([] {});
  ASSERT_TRUE(fnd::stopBackgroundThreads());
  const std::size_t before = processThreadCount();
  auto serial = fnd::DispatchQueue::createSerial("test.stop.serial");
  fnd::OperationQueue operations("test.stop.operations");
  operations.setMaxConcurrentOperationCount(2);
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i) {
    serial->async([&] { ++done; });
    fnd::DispatchQueue::global()->async([&] { ++done; });
    operations.addOperation([&] { ++done; });
  }
  // Work that can finish only once the main queue has run something for it.
  serial->async([&] { fnd::DispatchQueue::main()->sync([&] { ++done; }); });
  // Delayed work waits on a thread of its own until its time comes.
  serial->after(3600, [&] { ++done; });
  EXPECT_GT(fnd::backgroundThreadCount(), 0u);

  ASSERT_TRUE(fnd::stopBackgroundThreads());
  EXPECT_EQ(done.load(), 61);
  EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
  EXPECT_EQ(processThreadCount(), before);

  // The delayed work was kept; it and new work start the threads again.
  clock->advance(3600);
  serial->sync([] {});
  EXPECT_EQ(done.load(), 62);
  fnd::DispatchQueue::global()->async([&] { ++done; });
  ASSERT_TRUE(fnd::waitForBackgroundWork());
  EXPECT_EQ(done.load(), 63);
  ASSERT_TRUE(fnd::stopBackgroundThreads());
  EXPECT_EQ(processThreadCount(), before);
}

}  // namespace
