#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace fnd {

// A labelled queue of work items. Serial queues run one item at a time in submission order;
// concurrent queues run items side by side on the shared worker pool. The main queue runs its
// items on the main run loop.
//
// sync() onto a serial queue (or the main queue) from code already running on that queue would
// wait for itself forever. It is detected instead: the work runs inline, at once, and a line
// naming the queue is written to the log. Detection follows sync chains across queues
// (A sync-> B sync-> A is caught too).
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  virtual ~DispatchQueue() = default;

  static std::shared_ptr<DispatchQueue> createSerial(std::string label);
  static std::shared_ptr<DispatchQueue> createConcurrent(std::string label);
  // The queue of the main run loop.
  static std::shared_ptr<DispatchQueue> main();
  // The process-wide concurrent queue of default priority.
  static std::shared_ptr<DispatchQueue> global();
  // The queue whose work item is running on the calling thread (the innermost one), the main
  // queue on the main thread outside any other queue, or nullptr.
  static std::shared_ptr<DispatchQueue> current();

  const std::string& label() const { return label_; }
  virtual bool isSerial() const = 0;

  // Queues the work and returns at once.
  virtual void async(std::function<void()> work) = 0;
  // Runs the work on this queue and returns when it has finished.
  virtual void sync(const std::function<void()>& work) = 0;
  // Queues the work once the given seconds of clock time have passed (on the injectable clock).
  void after(double delaySeconds, std::function<void()> work);

  // Whether the calling code runs on this queue (directly, or inside a sync from it).
  bool isCurrent() const;

 protected:
  explicit DispatchQueue(std::string label) : label_(std::move(label)) {}

 private:
  std::string label_;
};

// One-time initialisation, safe against concurrent first calls.
using OnceFlag = std::once_flag;
template <class F>
void once(OnceFlag& flag, F&& work) {
  std::call_once(flag, std::forward<F>(work));
}

}  // namespace fnd
