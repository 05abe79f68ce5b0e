#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace fnd {

class Timer;
namespace detail {
struct RunLoopState;
}

// A per-thread loop of work items and timers. The main run loop belongs to the main thread:
// the thread that started the process, or whichever thread last ran the main loop.
// Nothing runs by itself: the owning thread pumps the loop (hosts call run(); tests call
// runUntilIdle(), runFor() or runUntil()).
//
// There is a single mode: every timer fires whenever its loop is pumped, as timers scheduled
// for all modes do, so a tap or drag never holds back a countdown.
class RunLoop {
 public:
  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The main run loop (created on first use, never destroyed).
  static RunLoop& main();
  // The calling thread's run loop; the main run loop on the main thread.
  static RunLoop& current();

  // Queues a work item; safe from any thread; wakes the loop.
  void perform(std::function<void()> work);
  // Schedules a timer on this loop; the loop keeps it until it is invalidated. Safe from any thread.
  void addTimer(const std::shared_ptr<Timer>& timer);

  // Runs queued work and due timers until nothing is ready; never waits and never moves the
  // clock. Returns the number of items and ticks run.
  std::size_t runUntilIdle();
  // Runs the loop for the given seconds of clock time. On a manual clock the clock is moved
  // forward tick by tick (each timer fires at its exact fire date) and the call returns at once;
  // on the system clock the call waits for real time to pass.
  void runFor(double seconds);
  // Runs the loop, waiting for work posted from other threads, until the condition holds or the
  // wall-clock safety limit passes (the limit guards a broken test from hanging; it is not a
  // timing mechanism). Does not move a manual clock. Returns the condition's final value.
  bool runUntil(const std::function<bool()>& condition, double wallLimitSeconds = 60.0);
  // Runs the loop until nothing is left to do now anywhere in the process: no work queued or
  // running on any dispatch or operation queue, and nothing ready on this loop. Does not move a
  // manual clock. A host that moves a manual clock calls it after each move, so that everything
  // the move set off (frames, their analysis, the answers posted back) has run. Returns false when
  // the wall-clock safety limit passed first (a network call still out, say).
  bool runUntilQuiet(double wallLimitSeconds = 60.0);
  // The same, except that while the condition holds (it is asked again as the work runs), work
  // that waits on something outside the process, a network exchange still out, is left to go on
  // and does not count: a host whose clock need not stand still for an exchange nobody waits for
  // (an upload once the flow that made it has ended). Its later steps run in the background.
  bool runUntilQuiet(double wallLimitSeconds, const std::function<bool()>& leaveOutsideWaits);
  // The same as runUntilQuiet(wallLimitSeconds), except that waits on the outside get a time of
  // their own: the call gives up (false) once nothing but such waits is left and none of them has
  // begun for the seconds given (counted from the call at the earliest). A host that waits for a
  // chain of exchanges (an upload whose answer sends the next) so gives each link that long, and
  // does not wait out a far end that never answers; what it leaves goes on in the background.
  bool runUntilQuietGivingEachOutsideWait(double secondsEachOutsideWait, double wallLimitSeconds = 60.0);
  // The fire date (media time) of the earliest timer scheduled on this loop; nothing without one.
  std::optional<double> nextTimerFireDate() const;
  // Runs until stop() is called (hosts).
  void run();
  // Makes run() return; safe from any thread.
  void stop();

  // Whether the calling thread is the one that owns (runs) this loop.
  bool isCurrent() const;
  std::thread::id ownerThread() const;

  // Timers scheduled and still valid (for tests and diagnostics).
  std::size_t timerCount() const;

  // Wakes a waiting loop so it re-reads the clock (used when a manual clock moves).
  void wake();

 private:
  // The loop under every runUntilQuiet form.
  bool settle(double wallLimitSeconds, const std::function<bool()>& leaveOutsideWaits,
              std::optional<double> secondsEachOutsideWait);

  // Constant after construction; the state guards itself (see run_loop.cpp).
  std::shared_ptr<detail::RunLoopState> state_;
};

// Whether the calling thread runs the main run loop.
bool isMainThread();

}  // namespace fnd
