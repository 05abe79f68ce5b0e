#pragma once

// How the hosts move time on the simulated phone: a manual clock moved to the next thing that
// happens (a camera frame, a countdown tick), at most one camera frame period on, after which
// everything the move set off runs to its end (the frame's analysis on the camera's queues, what
// it posts back, the event log's work). So a run prints the same lines every time and a
// 20-second countdown takes a moment. Only the component's public surface is used.

#include <functional>
#include <memory>

#include "platform/foundation/clock.h"

namespace apps {

class PhoneClock {
 public:
  static constexpr double kFramePeriodSeconds = 1.0 / 30;

  // Installs a manual clock as the process's clock.
  PhoneClock();

  // One step on, and its consequences run; false when they did not settle (see settle).
  bool step();
  // Steps for the given simulated seconds.
  void run(double seconds);
  // Runs what is under way without moving the clock: frames in analysis, an answer of the
  // service (which may take real time), their posts back. False when that took longer than the
  // real seconds given.
  bool settle(double wallLimitSeconds = 60);
  // The same, waiting for the service's answers too, whatever leaveServiceCallsRunningWhile says,
  // but each exchange with it only so long: false once nothing else is left and no exchange has
  // begun for the seconds given (an upload whose answer sends the next gets its own time).
  bool settleGivingEachServiceCall(double secondsEachExchange, double wallLimitSeconds = 60);

  // From now on, while the condition holds, steps and settles leave an exchange with the service
  // that is still out to go on by itself instead of waiting for its answer: the clock need not
  // stand still for an upload nobody waits for. The rest of its work runs when the answer comes.
  void leaveServiceCallsRunningWhile(std::function<bool()> condition);

  double now() const { return clock_->mediaTime(); }

 private:
  std::shared_ptr<fnd::ManualClock> clock_;
  std::function<bool()> leaveServiceCalls_;
};

}  // namespace apps
