// The scan screen bound to its session: the view model's four observed properties, the camera's
// callbacks, the two navigation-bar buttons and the voice prompt.
#include "screens/VEKOXUScanMainView.h"

#include "screens/VEKOXUScreenSettings.h"
#include "service/VEKOXUEventLogManager.h"

// Binds once: a null model or a second call is ignored. oxuView_ is used without a check here and
// in registerCameraCallbacks, so loadCameraView must have run first.
void VEKOXUScanMainView::bindViewModel(const std::shared_ptr<VEKOXUMainViewModel>& viewModel) {
  if (!viewModel || viewModel_) return;
  viewModel_ = viewModel;
  const auto host = VEKOXUScreenSettings::hostConfig();
  const long operatingMode = host ? host->operatingMode() : 0;
  // Any operating mode other than 3 starts the viewfinder now; with mode 3, cameraBeganRunning
  // goes straight to taking photos and starts no countdown.
  if (operatingMode != 3 && viewfinderView_) viewfinderView_->startAnimation();
  const bool portrait = portraitFromSettings();
  viewModel_->setIsPortrait(portrait);
  const long position = VEKOXUMainViewModel::defaultCameraPosition();
  viewModel_->setCurrCameraPosition(position);
  // Position 0 is not passed to the camera; the host hears of it through deviceNotSupportBlk, and
  // binding continues.
  if (position != 0) {
    oxuView_->setCurrCameraPosition(position);
  } else if (deviceNotSupportBlk) {
    deviceNotSupportBlk(self());
  }
  registerCameraCallbacks();
  VEKOXUEventLogManager::shared()->addEvent(portrait ? 1 : 0, eLogId_, "screen_orientation");
  updateNavTitle();
  if (navView_) {
    // tapNavBackBtnBlk is read at tap time, so it may be set after binding; the weak capture keeps
    // the bar from holding this view.
    navView_->setTapBackBtnBlk([weak = weakSelf()](const auto&) {
      auto view = weak.lock();
      if (view && view->tapNavBackBtnBlk) view->tapNavBackBtnBlk(view);
    });
  }
  addObservers();
  if (!util_) util_ = std::make_shared<VEKOXUCommUtil>();
}

// The focus and frame callbacks copy eLogId_ now, so the log id must be set before binding; a
// later setELogId does not reach them.
void VEKOXUScanMainView::registerCameraCallbacks() {
  const auto weak = weakSelf();
  oxuView_->setCameraBeginRunningBlk([weak](const auto&, bool running) {
    if (auto view = weak.lock()) view->cameraBeganRunning(running);
  });
  oxuView_->setCameraPositionDidChangedBlk([weak](const auto&, long position) {
    if (auto view = weak.lock()) view->cameraPositionDidChange(position);
  });
  // The three below may run off the main thread: they touch only the log, by its id.
  oxuView_->setWillFocusBlk([logId = eLogId_](const auto& camera, long) {
    auto manager = VEKOXUEventLogManager::shared();
    if (camera && camera->scanMode()) {
      manager->increaseAutoFocusCountOfLog(logId);
    } else {
      manager->increaseClickFocusCountOfLog(logId);
    }
  });
  // The log id is held as the operations take it, so that a frame does not copy it.
  oxuView_->setOnFrameDetectedBlk(
      [logId = std::optional<std::string>(eLogId_)](const VEKOXUModelResultPtr& result, const gfx::ImagePtr& scaled) {
        VEKOXUEventLogManager::shared()->addFrame(scaled, result, logId);
      });
  oxuView_->setOnFrameDroppedBlk([logId = std::optional<std::string>(eLogId_)](bool) {
    VEKOXUEventLogManager::shared()->increaseDroppedFrameCountOfLog(logId);
  });
  oxuView_->setOnDetectionWarnBlk([weak](long warnCode) {
    if (auto view = weak.lock()) view->detectionWarn(warnCode, nullptr);
  });
  oxuView_->setOnCaptureCompleteBlk(
      [weak](const gfx::ImagePtr& image, const gfx::ImagePtr& scaled, bool isScan, const VEKOXUModelResultPtr& result) {
        if (auto view = weak.lock()) view->captureCompleted(image, scaled, isScan, result);
      });
}

// A camera that failed to open only reaches cameraOpenFailedBlk. Scanning is set before
// detectionStart so the state reaction records the scan start and answerTimeout accepts answers to
// this countdown.
void VEKOXUScanMainView::cameraBeganRunning(bool running) {
  if (!running) {
    if (cameraOpenFailedBlk) cameraOpenFailedBlk(self());
    return;
  }
  viewModel_->setFlashButtonVisible(oxuView_->isFlashAvailable());
  const auto host = VEKOXUScreenSettings::hostConfig();
  if (host && host->operatingMode() == 3) {
    oxuView_->setScanMode(false);
    viewModel_->setScanMode(false);
    viewModel_->setState(VEKOXUSDKStateTakePhoto);
  } else {
    oxuView_->setScanMode(true);
    viewModel_->setScanMode(true);
    viewModel_->setState(VEKOXUSDKStateScanning);
    detectionStart();
  }
}

// Without flash, the model's flash is forced off, which through the observer also switches the
// camera's flash mode and deselects the button.
void VEKOXUScanMainView::cameraPositionDidChange(long) {
  const bool available = oxuView_->isFlashAvailable();
  viewModel_->setFlashButtonVisible(available);
  if (!available) viewModel_->setFlashButtonOff(true);
}

void VEKOXUScanMainView::detectionWarn(long warnCode, const VEKOXUModelResultPtr&) {
  if (tipView_) tipView_->oxuOnDetectionWarn(warnCode);
  if (auto delegate = detectionDelegate()) delegate->oxuOnDetectionWarn(warnCode);
  const auto host = VEKOXUScreenSettings::hostConfig();
  // Warn code 0 is "no card"; the prompt is not restarted while it still plays.
  if (warnCode == 0 && host && host->soundPlayEnable() && util_ && !util_->isPlaying()) {
    util_->playAudio(kVoicePromptFile);
  }
}

void VEKOXUScanMainView::captureCompleted(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage, bool isScan,
                                          const VEKOXUModelResultPtr& result) {
  if (isScan) {
    detectionModeImgDidCaptured(image, scaledImage);
  } else {
    takePhotoModeImgDidCaptured(image, scaledImage, result);
  }
}

void VEKOXUScanMainView::startRunning() { oxuView_->startRunning(); }

// The countdown stops with the camera, so no expiry comes after the camera has stopped.
void VEKOXUScanMainView::stopRunning() {
  oxuView_->stopRunning();
  if (viewfinderView_) viewfinderView_->stopAnimation();
  stopTimer();
}

// The tap goes through the model: a selected button sets flashButtonOff to true, whose observer
// sets flash mode 0 and deselects the button; an unselected one does the reverse.
void VEKOXUScanMainView::tapFlashBtn() {
  if (viewModel_ && flashBtn_) viewModel_->setFlashButtonOff(flashBtn_->isSelected());
}

// A position change comes back through the currCameraPosition observer, which passes it to the
// camera.
void VEKOXUScanMainView::tapCycleCameraBtnBtn() {
  if (viewModel_) viewModel_->trySwitchCameraPostion();
}

// Each token is kept with its key for removeObservers; only bindViewModel calls this, and it binds
// once, so nothing is registered twice.
void VEKOXUScanMainView::addObservers() {
  using Key = VEKOXUMainViewModel::Key;
  const auto weak = weakSelf();
  for (Key key : {Key::flashButtonOff, Key::flashButtonVisible, Key::currCameraPosition, Key::state}) {
    observerTokens_.emplace_back(key, viewModel_->addObserver(key, [weak, key](long value) {
      if (auto view = weak.lock()) view->observedValueChanged(key, value);
    }));
  }
  hasAddedObserver_ = true;
}

// Does nothing when the view was never bound or its observers were never added.
void VEKOXUScanMainView::removeObservers() {
  if (!hasAddedObserver_ || !viewModel_) return;
  for (const auto& [key, token] : observerTokens_) viewModel_->removeObserver(key, token);
  observerTokens_.clear();
  hasAddedObserver_ = false;
}

void VEKOXUScanMainView::observedValueChanged(VEKOXUMainViewModel::Key key, long value) {
  using Key = VEKOXUMainViewModel::Key;
  switch (key) {
    case Key::flashButtonOff:
      // Value 0 means the flash is not off, giving flash mode 1 and a selected button; any other
      // value gives mode 0.
      oxuView_->setCameraFlashMode(value == 0 ? 1 : 0);
      if (flashBtn_) flashBtn_->setSelected(value == 0);
      break;
    case Key::flashButtonVisible:
      // Only acts when the settings show the light button, so a button hidden by the settings
      // stays hidden.
      if (flashBtn_ && VEKOXUScreenSettings::uiConfig()->lightBtnVisible()) flashBtn_->setHidden(value == 0);
      break;
    case Key::currCameraPosition:
      oxuView_->setCurrCameraPosition(value);
      break;
    case Key::state:
      sdkStateDidChanged(value);
      break;
  }
}
