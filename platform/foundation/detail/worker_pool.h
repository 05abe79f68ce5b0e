#pragma once

#include <cstddef>
#include <functional>

namespace fnd::detail {

// The shared pool of worker threads under concurrent queues, serial-queue drains and operation
// queues. It grows when every worker is busy (work that blocks, such as a sync or a network call,
// never starves other work) and idle workers leave after a while.
void submitToWorkerPool(std::function<void()> task);

// Whether no task is queued or running.
bool workerPoolIdle();
// Makes every worker leave and joins it; the pool must be idle (tasks submitted meanwhile stay
// queued and start new workers once it returns).
void stopWorkerPool();
// Workers alive now.
std::size_t workerPoolThreadCount();

}  // namespace fnd::detail
