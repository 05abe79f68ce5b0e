#pragma once

#include <functional>

namespace fnd::detail {

// The shared pool of worker threads under concurrent queues, serial-queue drains and operation
// queues. It grows when every worker is busy (work that blocks, such as a sync or a network call,
// never starves other work) and idle workers leave after a while.
void submitToWorkerPool(std::function<void()> task);

}  // namespace fnd::detail
