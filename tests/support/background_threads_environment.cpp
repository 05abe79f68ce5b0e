// A test may end with work still queued (a log's save, an upload pass, a frame's hand-off); run on
// a worker while the program's statics are destroyed, it would read objects already gone. Each
// program that starts queues ends their threads once its last test is done, as a host does before
// main() returns.
#include <gtest/gtest.h>

#include "platform/foundation/background_threads.h"

namespace {

class BackgroundThreadsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    EXPECT_TRUE(fnd::stopBackgroundThreads()) << "work queued by the tests still runs";
    EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
  }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new BackgroundThreadsEnvironment);

}  // namespace
