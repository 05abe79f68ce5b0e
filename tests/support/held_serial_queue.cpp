#include "tests/support/held_serial_queue.h"

#include <atomic>
#include <thread>
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "tests/support/allocation_counter.h"

namespace test_support {

// Each count is read on the thread that makes it (the gate's and the marker's), so no thread reads
// another's counter; the marker's flag publishes both readings to the caller.
struct HeldSerialQueue::Passage {
  std::atomic<bool> released{false};
  std::atomic<bool> passed{false};
  std::thread::id gateThread;
  long long atGate = 0;
  std::thread::id markerThread;
  long long atMarker = 0;

  void release() {
    released.store(true, std::memory_order_release);
    released.notify_all();
  }
};

HeldSerialQueue::HeldSerialQueue(std::shared_ptr<fnd::DispatchQueue> queue)
    : queue_(std::move(queue)), passage_(std::make_shared<Passage>()) {
  queue_->async([passage = passage_] {
    passage->released.wait(false, std::memory_order_acquire);
    // Read after the wait, so that only what runs behind the gate counts.
    passage->gateThread = std::this_thread::get_id();
    passage->atGate = threadAllocationCount();
  });
}

HeldSerialQueue::~HeldSerialQueue() { passage_->release(); }

std::optional<long long> HeldSerialQueue::releaseAndCount() {
  queue_->async([passage = passage_] {
    passage->atMarker = threadAllocationCount();
    passage->markerThread = std::this_thread::get_id();
    passage->passed.store(true, std::memory_order_release);
    passage->passed.notify_all();
  });
  passage_->release();
  passage_->passed.wait(false, std::memory_order_acquire);
  if (passage_->gateThread != passage_->markerThread) return std::nullopt;
  return passage_->atMarker - passage_->atGate;
}

}  // namespace test_support
