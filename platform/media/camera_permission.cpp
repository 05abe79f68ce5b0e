/*
 * Simulates the camera permission prompt with one process-wide state under a mutex. A request
 * while the status is undetermined counts a prompt. After the scripted delay on the global
 * dispatch queue, it records the scripted answer and passes it to the handler. Otherwise the
 * settled status is reported asynchronously, as granted only when authorized. The remaining
 * functions set or read that state for tests.
 */
#include "platform/media/camera_permission.h"

#include <mutex>

#include "platform/foundation/dispatch_queue.h"
#include "platform/media/camera_types.h"

namespace media {

namespace {

struct PermissionState {
  std::mutex mutex;
  long status = kAuthorizationStatusNotDetermined;
  bool answer = true;
  double delay = 0.0;
  int prompts = 0;
};

PermissionState& state() {
  static PermissionState permission;
  return permission;
}

}  // namespace

long CameraPermission::authorizationStatus() {
  std::lock_guard lock(state().mutex);
  return state().status;
}

void CameraPermission::requestAccess(std::function<void(bool granted)> handler) {
  // An empty handler is dropped without counting a prompt.
  if (!handler) return;
  auto& permission = state();
  std::unique_lock lock(permission.mutex);
  if (permission.status != kAuthorizationStatusNotDetermined) {
    const bool granted = permission.status == kAuthorizationStatusAuthorized;
    lock.unlock();
    fnd::DispatchQueue::global()->async([handler = std::move(handler), granted] { handler(granted); });
    return;
  }
  ++permission.prompts;
  // The answer and delay are taken now, so a later setScriptedAnswer does not change a request
  // already queued.
  const bool answer = permission.answer;
  const double delay = permission.delay;
  lock.unlock();
  fnd::DispatchQueue::global()->after(delay, [handler = std::move(handler), answer] {
    {
      std::lock_guard answered(state().mutex);
      // A status set while the prompt was pending stays, yet the handler still receives the
      // scripted answer.
      if (state().status == kAuthorizationStatusNotDetermined) {
        state().status = answer ? kAuthorizationStatusAuthorized : kAuthorizationStatusDenied;
      }
    }
    handler(answer);
  });
}

void CameraPermission::setAuthorizationStatus(long status) {
  std::lock_guard lock(state().mutex);
  state().status = status;
}

void CameraPermission::setScriptedAnswer(bool granted, double delaySeconds) {
  std::lock_guard lock(state().mutex);
  state().answer = granted;
  state().delay = delaySeconds < 0 ? 0 : delaySeconds;
}

int CameraPermission::promptCount() {
  std::lock_guard lock(state().mutex);
  return state().prompts;
}

void CameraPermission::resetForTesting() {
  std::lock_guard lock(state().mutex);
  state().status = kAuthorizationStatusNotDetermined;
  state().answer = true;
  state().delay = 0.0;
  state().prompts = 0;
}

}  // namespace media
