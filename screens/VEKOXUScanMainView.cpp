// The scan screen's logic: the one-second detection countdown, what happens when it expires
// (the host's answer, retries, the time-out), scan success and the page-state reactions.
#include "screens/VEKOXUScanMainView.h"

#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "screens/VEKOXUScreenSettings.h"
#include "service/VEKOXUEventLogManager.h"

#include <cstdio>

namespace {
constexpr double kCountdownStepSec = 1.0;

unsigned long detectionTimeoutInterval() { return VEKTrelisInternalConfig::shareConfig()->detectionTimeoutInterval(); }
}  // namespace

// self() and weakSelf() rest on shared_from_this, so the view must be owned by a shared pointer,
// as it is here, before it is bound or a countdown starts.
VEKOXUScanMainView::Ptr VEKOXUScanMainView::create(const gfx::Rect& frame) {
  return std::make_shared<VEKOXUScanMainView>(frame);
}

VEKOXUScanMainView::VEKOXUScanMainView(const gfx::Rect& frame) : ui::View(frame) {}

// Observers are removed first because the view model is shared and would otherwise keep this
// view's observer entries after the view is gone.
VEKOXUScanMainView::~VEKOXUScanMainView() {
  removeObservers();
  if (oxuView_) oxuView_->stopRunning();
  // The scheduled timer keeps itself alive; without this it would tick on after the page.
  stopTimer();
}

// Runs when scanning starts and again on each retry; receivers hear of the start before
// startTimer's immediate first tick reports the full time.
void VEKOXUScanMainView::detectionStart() {
  if (tipView_) tipView_->oxuOnDetectionStart();
  if (auto delegate = detectionDelegate()) delegate->oxuOnDetectionStart();
  startTimer();
  if (viewfinderView_) viewfinderView_->startAnimation();
}

// With an interval of 10, the immediate tick shows 10 s, ticks at 1 to 9 s show 9 to 1, and the
// tick at 10 s shows 0 s and expires; an interval of 0 expires inside this call.
void VEKOXUScanMainView::startTimer() {
  stopTimer();
  // A new serial makes any tick or time-out answer of an earlier countdown recognisably stale, and
  // clearing the pending expiry drops its unanswered time-out.
  ++countdownSerial_;
  pendingTimeoutSerial_ = -1;
  remainingTime_ = detectionTimeoutInterval();
  if (timeLabel_) timeLabel_->setHidden(!VEKOXUScreenSettings::uiConfig()->timerLabelVisible());
  watchDogTimer_ = VEKOXUTimer::create(kCountdownStepSec, true, [weak = weakSelf()](const auto&) {
    if (auto view = weak.lock()) view->detectionRemainTimeChanged();
  });
  detectionRemainTimeChanged();
}

void VEKOXUScanMainView::stopTimer() {
  if (watchDogTimer_) watchDogTimer_->invalidate();
}

bool VEKOXUScanMainView::countdownRunning() const {
  const auto scheduled = watchDogTimer_ ? watchDogTimer_->timer() : nullptr;
  return scheduled && scheduled->isValid();
}

// Reports the current value first and only then counts down, so receivers see total down to 0, and
// the tick that reports 0 is the expiry.
void VEKOXUScanMainView::detectionRemainTimeChanged() {
  if (timeLabel_) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu s", remainingTime_);
    timeLabel_->setText(text);
  }
  const long total = static_cast<long>(detectionTimeoutInterval());
  const long remaining = static_cast<long>(remainingTime_);
  const long serial = countdownSerial_;
  if (tipView_) tipView_->oxuOnDetectionRemainTimeChanged(remaining, total, self());
  if (auto delegate = detectionDelegate()) delegate->oxuOnDetectionRemainTimeChanged(remaining, total, self());
  // A receiver may have restarted or stopped the countdown from inside the tick.
  if (serial != countdownSerial_ || !watchDogTimer_ || !watchDogTimer_->timer()) return;
  if (remainingTime_ > 0) {
    --remainingTime_;
    return;
  }
  // On expiry, autoStopDetect stays set on the camera until execDispositionAfterTimeout clears it,
  // the expiry is counted, and its serial marks it as waiting for one answer.
  stopTimer();
  if (viewfinderView_) viewfinderView_->stopAnimation();
  if (oxuView_) oxuView_->setAutoStopDetect(true);
  ++consumeTimes_;
  pendingTimeoutSerial_ = serial;
  auto delegate = detectionDelegate();
  // Without a delegate the expiry counts as a retry request, which retryScanIfAvailable still
  // turns into a stop once no retries remain.
  if (!delegate) {
    answerTimeout(serial, VEKOXUTimeoutDispositionRetry);
    return;
  }
  // The handler holds the view strongly: the host may answer after the page let go of it.
  delegate->oxuOnDetectionTimeout(
      self(), consumeTimes_, getRemainingRetryTimes(),
      [view = self(), serial](long disposition) { view->answerTimeout(serial, disposition); });
}

// An unknown disposition leaves the expiry pending, so a later valid answer still counts; a second
// answer finds the pending serial cleared and is dropped.
void VEKOXUScanMainView::answerTimeout(long expiry, long disposition) {
  if (disposition != VEKOXUTimeoutDispositionStop && disposition != VEKOXUTimeoutDispositionRetry) return;
  // Already answered (a later countdown has started since), or the page moved on.
  if (expiry != pendingTimeoutSerial_ || pageState() != VEKOXUSDKStateScanning) return;
  pendingTimeoutSerial_ = -1;
  // A host's retry still passes through the retry limit; its stop ends scanning at once, even with
  // retries left.
  if (disposition == VEKOXUTimeoutDispositionRetry) {
    retryScanIfAvailable();
  } else {
    execDispositionAfterTimeout(VEKOXUTimeoutDispositionStop);
  }
}

// With maxRetryTimes 2, after the first expiry 2 remain, after the second 1 and after the third 0,
// so at most three countdowns run; a limit below 1 or no host config gives 0.
long VEKOXUScanMainView::getRemainingRetryTimes() const {
  const auto config = VEKOXUScreenSettings::hostConfig();
  const long maxRetryTimes = config ? config->maxRetryTimes() : 0;
  if (maxRetryTimes < 1) return 0;
  // Never below 0, also after a rotation added an expiry beyond the last retry.
  return std::max(0L, maxRetryTimes - consumeTimes_ + 1);
}

long VEKOXUScanMainView::retryTimes() const { return consumeTimes_ < 2 ? 0 : consumeTimes_ - 1; }

void VEKOXUScanMainView::retryScanIfAvailable() {
  execDispositionAfterTimeout(getRemainingRetryTimes() > 0 ? VEKOXUTimeoutDispositionRetry
                                                           : VEKOXUTimeoutDispositionStop);
}

// autoStopDetect is cleared on either path; a retry restarts through detectionStart without
// changing the page state, so the logged scan duration spans every retry.
void VEKOXUScanMainView::execDispositionAfterTimeout(long disposition) {
  if (disposition != VEKOXUTimeoutDispositionStop && disposition != VEKOXUTimeoutDispositionRetry) return;
  if (oxuView_) oxuView_->setAutoStopDetect(false);
  if (disposition == VEKOXUTimeoutDispositionRetry) {
    detectionStart();
  } else {
    detectionTimeout();
  }
}

// Setting ScanTimeout reaches sdkStateDidChanged through the state observer, which logs the scan
// duration; after a host's stop, the retry count passed on can be above 0.
void VEKOXUScanMainView::detectionTimeout() {
  // Whatever led here, no countdown runs on after scanning stopped.
  stopTimer();
  if (viewfinderView_) viewfinderView_->stopAnimation();
  if (viewModel_) viewModel_->setState(VEKOXUSDKStateScanTimeout);
  if (oxuView_) oxuView_->setScanMode(false);
  if (onScanTimeout) onScanTimeout(self(), getRemainingRetryTimes());
}

// Scan mode is set before Finished because the Finished reaction picks the logged duration by
// isScanMode; clearing the pending expiry and leaving Scanning make a late time-out answer do
// nothing.
void VEKOXUScanMainView::detectionModeImgDidCaptured(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage) {
  if (!viewModel_) return;
  viewModel_->setScanMode(true);
  if (oxuView_) oxuView_->stopRunning();
  if (viewfinderView_) viewfinderView_->stopAnimation();
  if (tipView_) tipView_->oxuOnDetectionSucceed(image);
  auto delegate = detectionDelegate();
  if (delegate) delegate->oxuOnDetectionSucceed(image);
  stopTimer();
  pendingTimeoutSerial_ = -1;
  viewModel_->setState(VEKOXUSDKStateFinished);
  auto handOn = [view = self(), image, scaledImage, done = false](long) mutable {
    // The picture is handed on once, and only while the page still waits for it.
    if (done || view->pageState() != VEKOXUSDKStateFinished) return;
    done = true;
    if (view->onDetectionSuccess) view->onDetectionSuccess(image, scaledImage, view, json11::Json());
  };
  if (delegate) {
    delegate->oxuOnDetectionSuccess(json11::Json(), self(), std::move(handOn));
  } else {
    handOn(0);
  }
}

void VEKOXUScanMainView::takePhotoModeImgDidCaptured(const gfx::ImagePtr&, const gfx::ImagePtr&,
                                                     const VEKOXUModelResultPtr&) {}

// Called through the state observer on each change; scanBeginTime is recorded only on entering
// Scanning, so a retry, which keeps that state, does not reset it.
void VEKOXUScanMainView::sdkStateDidChanged(long state) {
  auto manager = VEKOXUEventLogManager::shared();
  switch (state) {
    case VEKOXUSDKStateScanning:
      manager->recordBeginTimeOfLog(eLogId_, "scanBeginTime");
      manager->addEvent("scan", eLogId_, "mode_type");
      break;
    case VEKOXUSDKStateScanTimeout:
      manager->calculDurationOfLog(eLogId_, "scanBeginTime", "scan_mode_duration", fnd::absoluteTime());
      break;
    case VEKOXUSDKStateTakePhoto: {
      const auto settings = VEKOXUScreenSettings::uiConfig();
      if (tipView_) tipView_->setHidden(true);
      if (timeLabel_) timeLabel_->setHidden(true);
      if (settings->lightBtnVisible() && flashBtn_ && oxuView_) flashBtn_->setHidden(!oxuView_->isFlashAvailable());
      if (settings->flipCameraBtnVisible() && cycleCameraBtn_) cycleCameraBtn_->setHidden(false);
      manager->recordBeginTimeOfLog(eLogId_, "tpBeginTime");
      manager->addEvent("take_photo", eLogId_, "mode_type");
      break;
    }
    case VEKOXUSDKStateCapturing:
      if (flashBtn_) flashBtn_->setHidden(true);
      if (cycleCameraBtn_) cycleCameraBtn_->setHidden(true);
      if (tipView_) tipView_->setHidden(true);
      break;
    case VEKOXUSDKStateFinished:
      if (viewModel_ && viewModel_->isScanMode()) {
        manager->calculDurationOfLog(eLogId_, "scanBeginTime", "scan_mode_duration", fnd::absoluteTime());
      } else {
        manager->calculDurationOfLog(eLogId_, "tpBeginTime", "take_photo_mode_duration", fnd::absoluteTime());
      }
      break;
    default:
      break;
  }
}
