// Scan mode of the camera component: the one-second countdown, the verdict changes, the kept
// card, and the rotation the host forwards.
#include <utility>

#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "common/VEKOXUModelResult.h"
#include "common/VEKOXUTimer.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKTrelisResult.h"

namespace {
// The repeat interval of the countdown timer. remainingTime_ drops by one per tick, so it counts
// seconds.
constexpr double kCountdownStepSec = 1.0;
}  // namespace

// The session serial is snapshotted and rechecked after each step that can reach the host, because
// the host may close or restart the session from inside a delegate message.
void VEKOXUCameraWrapperView::detectionStart() {
  const std::uint64_t session = sessionSerial_;
  if (auto delegate = scanModeDelegate_.lock()) delegate->oxuOnScanModeStart();
  if (session != sessionSerial_ || !sessionOpen_) return;
  startTimer();
  if (session != sessionSerial_ || !sessionOpen_) return;
  // std::exchange clears the held warning before replaying it, so it is delivered at most once.
  if (const auto warn = std::exchange(warnBeforeBegin_, std::nullopt)) detectionWarn(*warn);
}

// Any old timer is stopped first, so only one countdown runs. The direct call reports the full
// interval at once. With an interval of 10, it reports 10 now, then 9 down to 0 on the ticks, and
// times out at 0.
void VEKOXUCameraWrapperView::startTimer() {
  stopTimer();
  remainingTime_ = scanConfig_->detectionTimeoutInterval();
  // The timer holds only a weak handle, so a running countdown does not keep the component alive.
  watchDogTimer_ = VEKOXUTimer::create(kCountdownStepSec, true, [weak = weakSelf()](const auto&) {
    if (auto view = weak.lock()) view->detectionRemainTimeChanged();
  });
  detectionRemainTimeChanged();
}

void VEKOXUCameraWrapperView::stopTimer() {
  if (!watchDogTimer_) return;
  watchDogTimer_->invalidate();
  watchDogTimer_.reset();
}

void VEKOXUCameraWrapperView::detectionRemainTimeChanged() {
  // A countdown belongs to a running scan session; none may end any other session.
  if (!sessionOpen_ || opMode_ != 2) {
    stopTimer();
    return;
  }
  const std::uint64_t session = sessionSerial_;
  const unsigned long total = scanConfig_->detectionTimeoutInterval();
  const unsigned long remaining = remainingTime_;
  // Detection is switched off before the host is told, so no capture arrives while the delegate
  // runs.
  if (remaining == 0) {
    stopTimer();
    oxuView_->setShouldDetect(false);
  }
  if (auto delegate = scanModeDelegate_.lock()) delegate->oxuOnScanRemainingSecondsChanged(remaining, total);
  // The host may have started another session from inside the message.
  if (session != sessionSerial_ || !sessionOpen_) return;
  if (remaining == 0) {
    detectionTimeout();
  } else {
    // remaining is unsigned and reaches this line only when it is above zero, so the subtraction
    // never wraps.
    remainingTime_ = remaining - 1;
  }
}

// The state becomes time-out first. detectionWarn and detectionModeImgDidCaptured require
// Scanning, so anything still queued is then rejected, and callbackWithResult ends the session.
void VEKOXUCameraWrapperView::detectionTimeout() {
  viewModel_->setState(VEKOXUSDKStateScanTimeout);
  oxuView_->setShouldDetect(false);
  callbackWithResult(viewModel_->resultWithErrorCode(VEKTrelisErrorCodeScanTimeout));
}

void VEKOXUCameraWrapperView::detectionWarn(long warnCode) {
  // While a scan waits for the camera to begin, each warning overwrites the last, so only the
  // latest is replayed by detectionStart.
  if (sessionOpen_ && opMode_ == 2 && awaitingCameraBegin_) {
    warnBeforeBegin_ = warnCode;
    return;
  }
  // A verdict queued before the scan ended is no longer news.
  if (!sessionOpen_ || opMode_ != 2 || viewModel_->state() != VEKOXUSDKStateScanning) return;
  addWorkFlowEvent("warn", json11::Json::object{{"value", VEKOXUModelResult::stringValueOfWarnCode(warnCode)}});
  if (auto delegate = scanModeDelegate_.lock()) delegate->oxuOnScanWarnCodeChanged(warnCode);
}

void VEKOXUCameraWrapperView::detectionModeImgDidCaptured(const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg) {
  // One kept card per session: none after the time-out, and no second one.
  if (!sessionOpen_ || opMode_ != 2 || viewModel_->state() != VEKOXUSDKStateScanning || uploadStarted_) return;
  addWorkFlowEvent("scanSuccess");
  // Detection, the camera and the countdown stop before the state changes, so no later tick can
  // time out a session that has just succeeded.
  oxuView_->setShouldDetect(false);
  stopRunning();
  stopTimer();
  viewModel_->setState(VEKOXUSDKStateFinished);
  // The host may restart the session inside oxuOnScanSuccess. The recheck keeps this capture from
  // being uploaded into the new session.
  const std::uint64_t session = sessionSerial_;
  if (auto delegate = scanModeDelegate_.lock()) delegate->oxuOnScanSuccess(nullptr);
  if (session != sessionSerial_ || !sessionOpen_) return;
  callbackWhenDetectionSuccess(img, scaledImg, json11::Json(), true);
}

void VEKOXUCameraWrapperView::willTransitionToOrientation(long deviceOrientation) {
  addWorkFlowEvent("willTransitionToOrientation",
                   json11::Json::object{{"value", VEKOXUWorkflowNames::deviceOrientation(deviceOrientation)}});
  // The event is logged for any value, but only orientations 1 to 4 are acted on.
  if (deviceOrientation < 1 || deviceOrientation > 4) return;
  // A rotation during a scan restarts the countdown from the full interval.
  if (viewModel_ && sessionOpen_ && viewModel_->state() == VEKOXUSDKStateScanning) startTimer();
  if (auto preview = oxuView_->videoPreviewLayer()) {
    if (auto connection = preview->connection()) connection->setVideoOrientation(deviceOrientation);
  }
  // Orientations 1 and 2 count as portrait, and 3 and 4 as landscape.
  if (viewModel_) viewModel_->setIsPortrait(deviceOrientation == 1 || deviceOrientation == 2);
}
