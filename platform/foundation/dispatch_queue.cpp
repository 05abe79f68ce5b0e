#include "platform/foundation/dispatch_queue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/delay_scheduler.h"
#include "platform/foundation/detail/worker_pool.h"
#include "platform/foundation/log.h"
#include "platform/foundation/ring_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/foundation/timer.h"

namespace fnd {

namespace {

// The queues whose work is running on this thread, outermost first. A sync carries the caller's
// list to the thread that runs its work, so a chain of syncs is seen as one.
struct QueueEntry {
  const DispatchQueue* queue;
  std::weak_ptr<DispatchQueue> handle;
};
using QueueStack = std::vector<QueueEntry>;

// Work running on a queue: the list the work brought (empty for async work) with the queue at its
// end. The innermost scope's list is the thread's whole list, so a scope only points at it and
// async work item after work item allocates nothing for it.
class QueueScope;
thread_local const QueueScope* tlsScope = nullptr;

class QueueScope {
 public:
  QueueScope(QueueStack base, const std::shared_ptr<DispatchQueue>& queue)
      : base_(std::move(base)), self_{queue.get(), queue}, outer_(tlsScope) {
    tlsScope = this;
  }
  ~QueueScope() { tlsScope = outer_; }
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;

  bool holds(const DispatchQueue* queue) const {
    return self_.queue == queue ||
           std::any_of(base_.begin(), base_.end(), [queue](const auto& e) { return e.queue == queue; });
  }
  // Innermost first.
  template <class Visit>
  void visitInnermostFirst(Visit visit) const {
    if (!visit(self_)) return;
    for (auto it = base_.rbegin(); it != base_.rend(); ++it) {
      if (!visit(*it)) return;
    }
  }
  QueueStack stack() const {
    QueueStack all = base_;
    all.push_back(self_);
    return all;
  }

 private:
  QueueStack base_;
  QueueEntry self_;
  const QueueScope* outer_;
};

// The thread's list as a value, for work that carries it elsewhere (a sync).
QueueStack threadQueues() { return tlsScope ? tlsScope->stack() : QueueStack{}; }

bool onQueueStack(const DispatchQueue* queue) { return tlsScope != nullptr && tlsScope->holds(queue); }

std::shared_ptr<DispatchQueue> mainQueue() { return DispatchQueue::main(); }

// What a sync hands to the thread that runs its work: the caller's queues, with the main queue
// when the caller is the main thread (which runs main-queue work without it being on the list).
QueueStack callerQueues() {
  QueueStack queues;
  if (isMainThread()) {
    auto main = mainQueue();
    if (!onQueueStack(main.get())) queues.push_back(QueueEntry{main.get(), main});
  }
  if (tlsScope) {
    const QueueStack own = tlsScope->stack();
    queues.insert(queues.end(), own.begin(), own.end());
  }
  return queues;
}

void reportSyncToSelf(const DispatchQueue& queue) {
  log("fnd: sync onto queue \"%s\" from work already running on it would wait for itself; running the work inline",
      queue.label().c_str());
}

// Blocks the caller until the work handed to another thread has run.
class Completion {
 public:
  // Notifies under the lock: the waiter destroys this object as soon as it sees done_.
  void signal() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }
  void wait() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    lock.wait(cv_, [this]() REQUIRES(mutex_) { return done_; });
  }

 private:
  Mutex mutex_;
  std::condition_variable_any cv_;
  bool done_ GUARDED_BY(mutex_) = false;
};

class SerialQueue final : public DispatchQueue {
 public:
  // The drain task holds a plain pointer, so that handing it to the worker pool copies it without
  // an allocation; the queue keeps itself alive while a drain is under way (drainHold_).
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)), drainTask_([this] { drain(); }) {}

  bool isSerial() const override { return true; }

  void async(std::function<void()> work) override { enqueue({std::move(work), {}}); }

  void sync(const std::function<void()>& work) override {
    if (isCurrent()) {
      reportSyncToSelf(*this);
      QueueScope scope(threadQueues(), shared_from_this());
      work();
      return;
    }
    Completion done;
    enqueue({[&work, &done] {
               work();
               done.signal();
             },
             callerQueues()});
    done.wait();
  }

 private:
  struct Item {
    std::function<void()> work;
    QueueStack inherited;
  };

  // Queuing work allocates nothing once the queue has held as many items at once as it will:
  // the items' ring keeps its room, the drain task is made once, and async work brings no list.
  void enqueue(Item item) EXCLUDES(mutex_) {
    // Counted before it can be taken, so that it is never left uncounted behind a drain that waits
    // on the outside.
    detail::addHeldBackWork();
    bool startDrain = false;
    {
      MutexLock lock(mutex_);
      items_.push_back(std::move(item));
      if (!draining_) {
        draining_ = startDrain = true;
        drainHold_ = std::static_pointer_cast<SerialQueue>(shared_from_this());
      }
    }
    if (startDrain) detail::submitToWorkerPool(drainTask_);
  }

  void drain() EXCLUDES(mutex_) {
    std::shared_ptr<SerialQueue> self;
    {
      MutexLock lock(mutex_);
      self = drainHold_;
    }
    for (;;) {
      Item item;
      {
        MutexLock lock(mutex_);
        if (items_.empty()) {
          draining_ = false;
          // The last holder may be this drain: the queue may go when `self` does, at the return.
          drainHold_.reset();
          return;
        }
        item = std::move(items_.front());
        items_.pop_front();
      }
      detail::removeHeldBackWork();
      QueueScope scope(std::move(item.inherited), self);
      item.work();
    }
  }

  // Constant after construction.
  const std::function<void()> drainTask_;

  // Guarded by mutex_: any thread queues work while one worker drains.
  Mutex mutex_;
  RingQueue<Item> items_ GUARDED_BY(mutex_);
  bool draining_ GUARDED_BY(mutex_) = false;
  std::shared_ptr<SerialQueue> drainHold_ GUARDED_BY(mutex_);
};

class ConcurrentQueue final : public DispatchQueue {
 public:
  explicit ConcurrentQueue(std::string label) : DispatchQueue(std::move(label)) {}

  bool isSerial() const override { return false; }

  void async(std::function<void()> work) override {
    detail::submitToWorkerPool([self = shared_from_this(), work = std::move(work)] {
      QueueScope scope({}, self);
      work();
    });
  }

  // Work on a concurrent queue may run beside other work, so it runs on the caller's thread.
  void sync(const std::function<void()>& work) override {
    QueueScope scope(threadQueues(), shared_from_this());
    work();
  }
};

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("main") {}

  bool isSerial() const override { return true; }

  void async(std::function<void()> work) override {
    RunLoop::main().perform([self = shared_from_this(), work = std::move(work)] {
      QueueScope scope({}, self);
      work();
    });
  }

  void sync(const std::function<void()>& work) override {
    if (isCurrent()) {
      reportSyncToSelf(*this);
      QueueScope scope(threadQueues(), shared_from_this());
      work();
      return;
    }
    Completion done;
    RunLoop::main().perform([self = shared_from_this(), inherited = threadQueues(), &work, &done]() mutable {
      QueueScope scope(std::move(inherited), self);
      work();
      done.signal();
    });
    done.wait();
  }
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::createConcurrent(std::string label) {
  return std::make_shared<ConcurrentQueue>(std::move(label));
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainQueue>());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(createConcurrent("global.default"));
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::current() {
  std::shared_ptr<DispatchQueue> found;
  if (tlsScope) {
    tlsScope->visitInnermostFirst([&found](const QueueEntry& entry) {
      found = entry.handle.lock();
      return !found;
    });
  }
  if (found) return found;
  return isMainThread() ? main() : nullptr;
}

bool DispatchQueue::isCurrent() const {
  if (onQueueStack(this)) return true;
  return this == main().get() && isMainThread();
}

void DispatchQueue::after(double delaySeconds, std::function<void()> work) {
  if (!(delaySeconds > 0.0)) {
    async(std::move(work));
    return;
  }
  const double delay = delaySeconds;
  if (this == main().get()) {
    RunLoop::main().addTimer(
        Timer::create(delay, false, [self = shared_from_this(), work = std::move(work)](const auto&) {
          QueueScope scope({}, self);
          work();
        }));
    return;
  }
  detail::scheduleAtMediaTime(mediaTime() + delay, [self = shared_from_this(), work = std::move(work)]() mutable {
    self->async(std::move(work));
  });
}

}  // namespace fnd
