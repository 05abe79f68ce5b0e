#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/VEKOXUModelResult.h"
#include "platform/foundation/ring_queue.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/graphics/image.h"

namespace fnd {
class DispatchQueue;
}

// The event-log manager's per-frame operations (an analysed frame, a dropped frame), which the
// camera's frame queue calls for every frame, handed to the event queue without a heap allocation
// once the first frames have sized the room: each call fills a record in a ring kept from frame to
// frame (the log id's text goes into a slot's own string) and queues one task holding a single
// pointer, which applies the oldest record. One task per record keeps the records in call order
// among the manager's other operations on the same queue.
class VEKOXUEventLogFrames {
 public:
  struct Record {
    bool dropped = false;  // a frame the camera dropped; otherwise an analysed frame
    std::string logId;
    gfx::ImagePtr frame;
    std::shared_ptr<const VEKOXUModelResult> result;
    // What the applying code needs alive until the record is applied (the manager).
    std::shared_ptr<const void> keepAlive;
  };
  // Runs on the event queue, once per record, in call order.
  using Apply = std::function<void(const Record&)>;

  VEKOXUEventLogFrames(std::shared_ptr<fnd::DispatchQueue> queue, Apply apply);

  void push(bool dropped, std::string_view logId, const gfx::ImagePtr& frame,
            const std::shared_ptr<const VEKOXUModelResult>& result, std::shared_ptr<const void> keepAlive)
      EXCLUDES(mutex_);

 private:
  void applyOldest() EXCLUDES(mutex_);

  // Constant after construction.
  const std::shared_ptr<fnd::DispatchQueue> queue_;
  const Apply apply_;

  // Guarded by mutex_: the frame queue fills records while the event queue applies them.
  fnd::Mutex mutex_;
  fnd::RingQueue<Record> records_ GUARDED_BY(mutex_);

  // Event queue only: the record being applied, swapped out of its slot (which gets this one's
  // room in exchange).
  Record applying_;
};
