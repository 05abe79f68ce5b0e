#pragma once

#include "platform/foundation/timer.h"

namespace fnd::detail {

// The run loop's way in to a timer's scheduled firing, which hosts and components never call.
struct TimerScheduling {
  static bool fireScheduled(Timer& timer, double now) { return timer.fireScheduled(now); }
};

}  // namespace fnd::detail
