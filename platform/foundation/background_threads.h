#pragma once

// The threads under the dispatch and operation queues and delayed work, seen as a whole: a host
// ends them before its process exits, so that none of our code runs while the program's statics
// are destroyed.

#include <cstddef>

namespace fnd {

// Waits until no work item is queued or running on any dispatch or operation queue, running the
// main run loop meanwhile (work on other threads may wait for the main queue). Main thread only.
// False when work still runs after the wall-clock limit.
[[nodiscard]] bool waitForBackgroundWork(double wallLimitSeconds = 60);

// Ends the delayed-work thread, waits for the background work (as above) and ends the worker
// threads; none of ours is left when it returns true. Work queued later starts them again.
bool stopBackgroundThreads(double wallLimitSeconds = 60);

// Threads of ours alive now: the workers and the delayed-work thread.
std::size_t backgroundThreadCount();

}  // namespace fnd
