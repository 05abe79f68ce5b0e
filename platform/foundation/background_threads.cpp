#include "platform/foundation/background_threads.h"

#include "platform/foundation/detail/delay_scheduler.h"
#include "platform/foundation/detail/worker_pool.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"

namespace fnd {

bool waitForBackgroundWork(double wallLimitSeconds) { return RunLoop::main().runUntilQuiet(wallLimitSeconds); }

bool stopBackgroundThreads(double wallLimitSeconds) {
  // Delayed work is only handed to queues; with its thread gone nothing new arrives unasked.
  detail::stopDelayScheduler();
  if (!waitForBackgroundWork(wallLimitSeconds)) {
    log("fnd: background work still runs after %.0f s; its threads are left running", wallLimitSeconds);
    return false;
  }
  detail::stopWorkerPool();
  return true;
}

std::size_t backgroundThreadCount() {
  return detail::workerPoolThreadCount() + (detail::delaySchedulerRunning() ? 1 : 0);
}

}  // namespace fnd
