#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/detail/worker_pool.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

using RunLoopTest = ManualClockTest;

TEST_F(RunLoopTest, RunsPerformedWorkInOrderOnTheMainThread) {
  std::vector<int> order;
  auto& loop = fnd::RunLoop::main();
  loop.perform([&] {
    order.push_back(1);
    loop.perform([&] { order.push_back(3); });  // work queued by work runs in the same pump
  });
  loop.perform([&] { order.push_back(2); });
  EXPECT_EQ(loop.runUntilIdle(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(fnd::isMainThread());
  EXPECT_EQ(&fnd::RunLoop::current(), &loop);
}

// A work item that pumps the loop itself (as a test's callback may) runs only what was queued
// since: the items behind it belong to the pump that took them, and each runs once.
TEST_F(RunLoopTest, APumpInsideAWorkItemLeavesTheOuterPumpItsItems) {
  std::vector<std::string> order;
  auto& loop = fnd::RunLoop::main();
  std::size_t nested = 0;
  loop.perform([&] {
    order.push_back("outer begins");
    loop.perform([&] { order.push_back("queued inside"); });
    nested = loop.runUntilIdle();
    order.push_back("outer ends");
  });
  loop.perform([&] { order.push_back("second"); });
  EXPECT_EQ(loop.runUntilIdle(), 2u);
  EXPECT_EQ(nested, 1u);
  EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "queued inside", "outer ends", "second"}));
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromAnotherThread) {
  bool done = false;
  std::thread poster([&] {
    EXPECT_FALSE(fnd::isMainThread());
    EXPECT_NE(&fnd::RunLoop::current(), &fnd::RunLoop::main());
    fnd::RunLoop::main().perform([&] { done = true; });
  });
  EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }));
  poster.join();
}

// A clock that runs a step of the test where a loop turns its next fire date into a wall instant:
// after the loop has looked for work and due timers, before it waits.
class ClockWithAGap final : public fnd::Clock {
 public:
  ClockWithAGap(std::shared_ptr<fnd::Clock> time, std::function<void()> inTheGap)
      : time_(std::move(time)), inTheGap_(std::move(inTheGap)) {}

  double absoluteTime() const override { return time_->absoluteTime(); }
  double mediaTime() const override { return time_->mediaTime(); }
  std::optional<std::chrono::steady_clock::time_point> wallInstantForMediaTime(double media) const override {
    if (const auto step = std::exchange(inTheGap_, nullptr)) step();
    return time_->wallInstantForMediaTime(media);
  }

 private:
  const std::shared_ptr<fnd::Clock> time_;
  mutable std::function<void()> inTheGap_;  // the main thread only
};

// A wake-up that comes from another thread after the loop has looked for work and due timers, and
// before it waits (a manual clock moved there, or a timer added there, as DispatchQueue::main()->
// after() does from a worker), ends the wait at once: the loop counts it from before its look, so
// it neither sleeps to its wall limit nor, in run(), which has none, to the next post.
TEST_F(RunLoopTest, RunUntilWakesForATimerMadeDueOnAnotherThreadAsItLooked) {
  struct Case {
    const char* what;
    std::shared_ptr<fnd::Clock> time;
    double interval;
    bool scheduledBefore;
    std::function<void(const std::shared_ptr<fnd::Timer>&)> inTheGap;  // on another thread
  };
  const Case cases[] = {
      {"the manual clock moved to the timer's fire date", clock, 1.0, true,
       [this](const auto&) { clock->advance(1.0); }},
      {"a timer due at once added", std::make_shared<fnd::SystemClock>(), 0.0, false,
       [](const auto& timer) { fnd::RunLoop::main().addTimer(timer); }},
  };
  constexpr double kLimitSec = 5.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fnd::setCurrentClock(c.time);
    bool fired = false;
    const auto timer = fnd::Timer::create(c.interval, false, [&fired](const auto&) { fired = true; });
    if (c.scheduledBefore) fnd::RunLoop::main().addTimer(timer);
    fnd::setCurrentClock(
        std::make_shared<ClockWithAGap>(c.time, [&] { std::thread([&] { c.inTheGap(timer); }).join(); }));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLimitSec);
    // Past its limit the loop looks once more and finds the timer due: that look does not count.
    EXPECT_TRUE(
        fnd::RunLoop::main().runUntil([&] { return fired && std::chrono::steady_clock::now() < limit; }, kLimitSec));
    timer->invalidate();
  }
  fnd::setCurrentClock(clock);
}

TEST_F(RunLoopTest, RepeatingTimerTicksOnEveryIntervalOfVirtualTime) {
  const double start = fnd::mediaTime();
  std::vector<double> ticks;
  auto timer = fnd::Timer::scheduled(1.0, true, [&](const auto&) { ticks.push_back(fnd::mediaTime() - start); });
  timer->setTolerance(0.2);

  fnd::RunLoop::main().runFor(0.999);
  EXPECT_TRUE(ticks.empty());
  fnd::RunLoop::main().runFor(2.001);
  EXPECT_EQ(ticks, (std::vector<double>{1.0, 2.0, 3.0}));

  timer->invalidate();
  fnd::RunLoop::main().runFor(5.0);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(fnd::RunLoop::main().timerCount(), 0u);
}

TEST_F(RunLoopTest, LateLoopSkipsMissedTicksAndKeepsTheCadence) {
  int ticks = 0;
  auto timer = fnd::Timer::scheduled(1.0, true, [&](const auto&) { ++ticks; });
  const double created = timer->fireDate() - 1.0;
  clock->advance(3.5);  // nobody pumped the loop for three and a half intervals
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(ticks, 1);
  EXPECT_DOUBLE_EQ(timer->fireDate(), created + 4.0);
  timer->invalidate();
}

TEST_F(RunLoopTest, ShortIntervalsDoNotDrift) {
  int ticks = 0;
  auto timer = fnd::Timer::scheduled(0.1, true, [&](const auto&) { ++ticks; });
  fnd::RunLoop::main().runFor(100.0);
  EXPECT_EQ(ticks, 1000);
  timer->invalidate();
}

TEST_F(RunLoopTest, OneShotTimerTicksOnceAndReleasesItsAction) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  int ticks = 0;
  auto timer = fnd::Timer::scheduled(0.5, false, [&ticks, held](const auto&) { ++ticks; });
  held.reset();
  fnd::RunLoop::main().runFor(3.0);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer->isValid());
  EXPECT_TRUE(watch.expired());
  timer->invalidate();  // after the tick: nothing happens
  timer->invalidate();
  EXPECT_EQ(ticks, 1);
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsOwnTickStops) {
  int ticks = 0;
  fnd::Timer::scheduled(1.0, true, [&](const std::shared_ptr<fnd::Timer>& t) {
    if (++ticks == 2) t->invalidate();
  });
  fnd::RunLoop::main().runFor(10.0);
  EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, TimersFireInFireDateOrder) {
  std::vector<int> order;
  auto late = fnd::Timer::scheduled(2.0, false, [&](const auto&) { order.push_back(2); });
  auto early = fnd::Timer::scheduled(1.0, false, [&](const auto&) { order.push_back(1); });
  clock->advance(5.0);
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(RunLoopTest, RunUntilIdleNeverMovesTheClock) {
  int ticks = 0;
  auto timer = fnd::Timer::scheduled(1.0, true, [&](const auto&) { ++ticks; });
  const double before = fnd::mediaTime();
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(ticks, 0);
  EXPECT_DOUBLE_EQ(fnd::mediaTime(), before);
  timer->invalidate();
}

TEST_F(RunLoopTest, ThreadRunLoopFiresItsOwnTimers) {
  int ticks = 0;
  std::thread worker([&] {
    auto& loop = fnd::RunLoop::current();
    EXPECT_TRUE(loop.isCurrent());
    auto timer = fnd::Timer::scheduled(1.0, true, [&](const auto&) { ++ticks; });
    loop.runFor(2.0);
    timer->invalidate();
  });
  worker.join();
  EXPECT_EQ(ticks, 2);
}

// A chain that crosses threads both ways (a queue's work posts here, the posted work queues more
// work, which ends in a concurrent queue's work that posts nothing back) has run to its end when
// the loop falls quiet; the clock stands still meanwhile.
TEST_F(RunLoopTest, RunUntilQuietWaitsForWorkOnEveryQueueAndForWhatItPostsBack) {
  auto serial = fnd::DispatchQueue::createSerial("quiet.serial");
  auto concurrent = fnd::DispatchQueue::createConcurrent("quiet.concurrent");
  std::atomic<int> steps{0};
  const double before = fnd::mediaTime();
  serial->async([&] {
    ++steps;
    fnd::DispatchQueue::main()->async([&] {
      ++steps;
      serial->async([&] {
        ++steps;
        concurrent->async([&] { ++steps; });
      });
    });
  });
  EXPECT_TRUE(fnd::RunLoop::main().runUntilQuiet());
  EXPECT_EQ(steps.load(), 4);
  EXPECT_EQ(fnd::mediaTime(), before);
  EXPECT_TRUE(fnd::RunLoop::main().runUntilQuiet()) << "nothing to do: quiet at once";
}

// The last busy task may post to the main queue just after the loop found nothing to run and just
// before it asks the pool whether anything is in flight: the loop must not end while that post
// waits. The caller's question, asked in that very gap, lets the task post and end there.
TEST_F(RunLoopTest, RunUntilQuietRunsWhatTheLastTaskPostedAsTheLoopLooked) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  bool ran = false;
  fnd::DispatchQueue::createSerial("quiet.last-post")->async([&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
    fnd::DispatchQueue::main()->async([&ran] { ran = true; });
  });
  bool asked = false;
  const auto inTheGap = [&] {
    if (!asked) {
      asked = true;
      {
        std::lock_guard lock(mutex);
        go = true;
      }
      released.notify_all();
      while (fnd::detail::workerPoolTasksInFlight() != 0) std::this_thread::yield();
    }
    return false;
  };
  ASSERT_TRUE(fnd::RunLoop::main().runUntilQuiet(60, inTheGap));
  EXPECT_TRUE(ran);
}

// Work waiting on the outside (a network exchange) is left to go on only while the caller says so,
// as it is asked again while the work runs (a host's flow ends meanwhile); everything else has run
// to its end first.
TEST_F(RunLoopTest, RunUntilQuietLeavesOutsideWaitsOnlyWhileAsked) {
  auto& loop = fnd::RunLoop::main();
  auto queue = fnd::DispatchQueue::createConcurrent("quiet.outside");
  std::mutex mutex;
  std::condition_variable answered;
  bool answer = false;
  std::atomic<int> steps{0};
  queue->async([&] {
    {
      const fnd::detail::OutsideWait outside;
      std::unique_lock lock(mutex);
      answered.wait(lock, [&] { return answer; });
    }
    fnd::DispatchQueue::main()->async([&] { ++steps; });
  });
  bool ended = false;  // main thread only
  queue->async([&] {
    ++steps;
    fnd::DispatchQueue::main()->async([&] { ended = true; });
  });
  EXPECT_TRUE(loop.runUntilQuiet(60, [&] { return ended; }));
  EXPECT_EQ(steps.load(), 1);
  EXPECT_FALSE(loop.runUntilQuiet(0.05, [] { return false; })) << "the wait counts while the caller waits for it";
  EXPECT_FALSE(loop.runUntilQuiet(0.05));
  {
    std::lock_guard lock(mutex);
    answer = true;
  }
  answered.notify_all();
  EXPECT_TRUE(loop.runUntilQuiet());
  EXPECT_EQ(steps.load(), 2);
}

// A far end the test answers by hand: each exchange waits on it inside an OutsideWait until the
// test answers, and the test can wait until a given number of exchanges has begun.
class FarEnd {
 public:
  // On a worker of the pool: waits, marked as waiting on the outside, for the next answer.
  void exchange() {
    const fnd::detail::OutsideWait outside;
    std::unique_lock lock(mutex_);
    ++begun_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return answered_ >= begun_; });
  }
  void answer() {
    std::lock_guard lock(mutex_);
    ++answered_;
    changed_.notify_all();
  }
  void waitUntilBegun(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return begun_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int begun_ = 0;
  int answered_ = 0;
};

// Work queued behind an exchange with the outside is busy work, whatever queue holds it back: a
// loop that leaves such exchanges running still waits for it.
TEST_F(RunLoopTest, AnOutsideWaitNeverHidesTheWorkQueuedBehindIt) {
  struct Case {
    const char* queue;
    std::function<void(std::function<void()>)> add;
  };
  auto serial = fnd::DispatchQueue::createSerial("quiet.serial-outside");
  auto operations = std::make_shared<fnd::OperationQueue>("quiet.operations-outside");
  operations->setMaxConcurrentOperationCount(1);
  const Case cases[] = {
      {"serial queue", [&](std::function<void()> work) { serial->async(std::move(work)); }},
      {"operation queue of one", [&](std::function<void()> work) { operations->addOperation(std::move(work)); }},
  };
  auto& loop = fnd::RunLoop::main();
  const auto leave = [] { return true; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    FarEnd farEnd;
    bool behindRan = false;  // main thread only
    c.add([&] { farEnd.exchange(); });
    c.add([&] { fnd::DispatchQueue::main()->async([&] { behindRan = true; }); });
    farEnd.waitUntilBegun(1);
    EXPECT_FALSE(loop.runUntilQuiet(0, leave)) << "the work behind the exchange was taken for quiet";
    EXPECT_FALSE(behindRan);
    farEnd.answer();
    EXPECT_TRUE(loop.runUntilQuiet(60, leave));
    EXPECT_TRUE(behindRan);
  }
  // Work dropped before it ran is no longer waited for.
  FarEnd farEnd;
  operations->addOperation([&] { farEnd.exchange(); });
  operations->addOperation([] {});
  farEnd.waitUntilBegun(1);
  operations->cancelAllOperations();
  EXPECT_TRUE(loop.runUntilQuiet(0, leave));
  farEnd.answer();
  EXPECT_TRUE(loop.runUntilQuiet());
}

// Waiting for a chain of exchanges (each answer sends the next), every exchange gets the time
// given; one the far end never answers is given up on, and goes on in the background. The far end
// here answers each exchange after 0.6 of that time, so the chain takes longer than one such time
// (a wall-clock wait: what is measured is how long a real far end takes).
TEST_F(RunLoopTest, RunUntilQuietGivesEachOutsideWaitItsOwnTime) {
  constexpr double kEachSeconds = 2.0;
  constexpr int kLinks = 2;
  auto& loop = fnd::RunLoop::main();
  auto queue = fnd::DispatchQueue::createConcurrent("quiet.chain");
  FarEnd farEnd;
  int answered = 0;  // main thread only
  std::function<void(int)> link = [&](int left) {
    queue->async([&, left] {
      farEnd.exchange();
      fnd::DispatchQueue::main()->async([&, left] {
        ++answered;
        if (left > 1) link(left - 1);
      });
    });
  };
  link(kLinks);
  std::thread slowFarEnd([&] {
    for (int begun = 1; begun <= kLinks; ++begun) {
      farEnd.waitUntilBegun(begun);
      std::this_thread::sleep_for(std::chrono::duration<double>(0.6 * kEachSeconds));
      farEnd.answer();
    }
  });
  const bool waitedToTheEnd = loop.runUntilQuietGivingEachOutsideWait(kEachSeconds);
  // Whatever it said, the chain runs to its end before the far end is let go.
  loop.runUntil([&] { return answered == kLinks; });
  slowFarEnd.join();
  EXPECT_TRUE(waitedToTheEnd) << "an exchange was given up on although each was answered within its time";
  EXPECT_EQ(answered, kLinks);

  link(1);
  farEnd.waitUntilBegun(kLinks + 1);
  EXPECT_FALSE(loop.runUntilQuietGivingEachOutsideWait(kEachSeconds)) << "an exchange never answered was waited out";
  EXPECT_EQ(answered, kLinks);
  farEnd.answer();
  EXPECT_TRUE(loop.runUntilQuiet());
  EXPECT_EQ(answered, kLinks + 1);
}

TEST_F(RunLoopTest, NextTimerFireDateIsTheEarliestScheduledTimer) {
  EXPECT_FALSE(fnd::RunLoop::main().nextTimerFireDate().has_value());
  auto later = fnd::Timer::scheduled(2.0, false, [](const auto&) {});
  auto sooner = fnd::Timer::scheduled(0.5, true, [](const auto&) {});
  EXPECT_EQ(fnd::RunLoop::main().nextTimerFireDate(), sooner->fireDate());
  sooner->invalidate();
  EXPECT_EQ(fnd::RunLoop::main().nextTimerFireDate(), later->fireDate());
  later->invalidate();
  EXPECT_FALSE(fnd::RunLoop::main().nextTimerFireDate().has_value());
}
