#pragma once

#include <functional>

namespace fnd::detail {

// Runs the action (which should only hand work to a queue) once the current clock's media time
// reaches the deadline. On the system clock a scheduler thread waits for it; on a manual clock the
// action runs inside the call that moves the clock past the deadline.
void scheduleAtMediaTime(double deadline, std::function<void()> action);

// Ends the scheduler's thread (items not due yet wait; the next scheduled item starts it again).
void stopDelayScheduler();
bool delaySchedulerRunning();

// Wakes every run loop so it re-reads the clock (defined with the run loop).
void wakeAllRunLoops();

}  // namespace fnd::detail
