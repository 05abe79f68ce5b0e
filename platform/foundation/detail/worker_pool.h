#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace fnd::detail {

// The shared pool of worker threads under concurrent queues, serial-queue drains and operation
// queues. It grows when every worker is busy (work that blocks, such as a sync or a network call,
// never starves other work) and idle workers leave after a while.
void submitToWorkerPool(std::function<void()> task);

// Tasks submitted and not yet finished (waiting or running).
std::size_t workerPoolTasksInFlight();
// Of those, the ones not waiting on the outside (see OutsideWait), plus the work queues hold until
// a task of the pool takes it (see addHeldBackWork).
std::size_t workerPoolTasksBusy();
// When a wait on the outside last began; nothing before the first.
std::optional<std::chrono::steady_clock::time_point> workerPoolLastOutsideWaitBegan();

// Marks, for its lifetime, the worker's task that makes it as waiting on something outside the
// process (a network exchange), so that a loop may take the pool as quiet while nothing else is
// in flight: a host whose clock need not stand still for an upload nobody waits for. Made on a
// thread that is not running a task of the pool, it marks nothing.
class OutsideWait {
 public:
  OutsideWait();
  ~OutsideWait();
  OutsideWait(const OutsideWait&) = delete;
  OutsideWait& operator=(const OutsideWait&) = delete;

 private:
  bool marked_ = false;
};

// Work a queue holds until one of the pool's tasks takes it: the items waiting in a serial queue,
// the operations waiting for room under an operation queue's limit. It counts as busy, so that a
// task waiting on the outside ahead of it (a network exchange inside a serial queue's item) never
// hides it from a loop that leaves such waits running. A queue adds an item as it takes it in, and
// removes it when a task of the pool takes the item (that task is in flight by then) or when it
// drops the item.
void addHeldBackWork();
void removeHeldBackWork(std::size_t count = 1);

// Called on a worker each time no task is left busy: the last task in flight has finished, or
// every task left waits on the outside (so that a loop waiting for the pool to fall quiet wakes);
// replaces the previous hook. Shared, so that a worker takes it by a
// reference count instead of a copy of the function (which may allocate) every time the pool falls
// quiet, and a loop that sets the same hook again and again allocates nothing.
void setWorkerPoolQuietHook(std::shared_ptr<const std::function<void()>> hook);

// Makes every worker leave and joins it; meant for a pool with nothing in flight (tasks submitted
// meanwhile stay queued and start new workers once it returns).
void stopWorkerPool();
// Workers alive now.
std::size_t workerPoolThreadCount();

}  // namespace fnd::detail
