#include "service/VEKOXUEventLogFrames.h"

#include <utility>

#include "platform/foundation/dispatch_queue.h"

VEKOXUEventLogFrames::VEKOXUEventLogFrames(std::shared_ptr<fnd::DispatchQueue> queue, Apply apply)
    : queue_(std::move(queue)), apply_(std::move(apply)) {}

void VEKOXUEventLogFrames::push(bool dropped, std::string_view logId, const gfx::ImagePtr& frame,
                                const std::shared_ptr<const VEKOXUModelResult>& result,
                                std::shared_ptr<const void> keepAlive) {
  {
    fnd::MutexLock lock(mutex_);
    Record& record = records_.pushSlot();
    record.dropped = dropped;
    record.logId.assign(logId);
    record.frame = frame;
    record.result = result;
    record.keepAlive = std::move(keepAlive);
  }
  // One pointer: the task fits in std::function's own room. The record keeps the owner, and with
  // it this object, alive until the task has run.
  queue_->async([this] { applyOldest(); });
}

void VEKOXUEventLogFrames::applyOldest() {
  {
    fnd::MutexLock lock(mutex_);
    if (records_.empty()) return;
    std::swap(applying_, records_.front());
    records_.pop_front();
  }
  apply_(applying_);
  applying_.frame.reset();
  applying_.result.reset();
  // Last: letting go of the owner may end this object.
  const auto keepAlive = std::move(applying_.keepAlive);
}
