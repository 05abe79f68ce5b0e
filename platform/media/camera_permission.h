#pragma once

// The camera permission as the system keeps it. The status starts as the host (or a test) sets
// it; a request while it is not determined gets the scripted answer after the scripted delay on
// the injectable clock, delivered on a background queue, and the answer becomes the status.

#include <functional>

namespace media {

class CameraPermission {
 public:
  static long authorizationStatus();
  // The handler runs once, on a background queue: at once for a decided status, after the
  // scripted delay for a request that asks the user.
  static void requestAccess(std::function<void(bool granted)> handler);

  static void setAuthorizationStatus(long status);
  static void setScriptedAnswer(bool granted, double delaySeconds);
  // How many times the user was asked.
  static int promptCount();
  // Not determined, answer "granted" after no delay, no prompts counted.
  static void resetForTesting();
};

}  // namespace media
