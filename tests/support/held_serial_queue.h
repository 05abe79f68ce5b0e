#pragma once

// The heap allocations that the work queued on a serial queue makes where it runs, and nothing
// else the process does meanwhile: the queue is held shut by a gate while the caller queues the
// work, and the count is read on the queue's own thread, from the gate's release to a marker queued
// behind the work. A worker pool starting or retiring threads, or another thread's work, cannot
// fall into it, however busy the machine.

#include <memory>
#include <optional>

namespace fnd {
class DispatchQueue;
}

namespace test_support {

class HeldSerialQueue {
 public:
  // Queues the gate; work queued on `queue` from now on waits behind it.
  explicit HeldSerialQueue(std::shared_ptr<fnd::DispatchQueue> queue);
  // Lets the queue go, if still held, so that a test that stops early does not block it for good.
  ~HeldSerialQueue();
  HeldSerialQueue(const HeldSerialQueue&) = delete;
  HeldSerialQueue& operator=(const HeldSerialQueue&) = delete;

  // Lets the queue go and waits until the work queued behind the gate has run; the allocations it
  // made. Nothing when the gate and the marker ran on different threads: the count would then mix
  // two threads' unrelated work.
  std::optional<long long> releaseAndCount();

 private:
  struct Passage;

  // Constant after construction.
  const std::shared_ptr<fnd::DispatchQueue> queue_;
  // Shared with the gate and the marker, which may still be on their way out when the caller has
  // its count.
  const std::shared_ptr<Passage> passage_;
};

}  // namespace test_support
