// The camera component's construction, host-facing camera controls, session starts and release.
// Scan mode, photo mode, the upload, the camera callbacks and the event log live in the
// VEKOXUCameraWrapperView_*.cpp files beside this one.
#include "trelis/VEKOXUCameraWrapperView.h"

#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "camera/VEKOXUMilliseconds.h"
#include "camera/VEKOXUModelAssets.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUTimer.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "service/VEKOXUEventLogManager.h"
#include "trelis/VEKTrelisResult.h"

std::shared_ptr<VEKOXUCameraWrapperView> VEKOXUCameraWrapperView::create(const gfx::Rect& frame) {
  return std::make_shared<VEKOXUCameraWrapperView>(frame);
}

VEKOXUCameraWrapperView::VEKOXUCameraWrapperView(const gfx::Rect& frame)
    : ui::View(frame), eViewLifeId_(VEKOXUEventLogManager::randomStr()) {
  addCameraView();
}

VEKOXUCameraWrapperView::~VEKOXUCameraWrapperView() {
  stopTimer();
  // Before the first start there is no log to close, and nothing is written anywhere.
  if (!eLogId_.empty() && !VEKOXUEventLogManager::shared()->isEventProcessDone(eLogId_)) {
    addWorkFlowEvent("dealloc");
    logEvent(1, "force_closed");
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(eLogId_);
  }
  removeObservers();
  oxuView_->stopRunning();
}

std::shared_ptr<VEKOXUCameraWrapperView> VEKOXUCameraWrapperView::self() {
  return std::static_pointer_cast<VEKOXUCameraWrapperView>(shared_from_this());
}

std::weak_ptr<VEKOXUCameraWrapperView> VEKOXUCameraWrapperView::weakSelf() { return self(); }

void VEKOXUCameraWrapperView::addCameraView() {
  oxuView_ = VEKCameraView::create<VEKOXUCameraView>();
  oxuView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(oxuView_);
  ui::LayoutConstraint::activateConstraints({
      oxuView_->topAnchor().constraintEqualToAnchor(topAnchor()),
      oxuView_->leftAnchor().constraintEqualToAnchor(leftAnchor()),
      oxuView_->rightAnchor().constraintEqualToAnchor(rightAnchor()),
      oxuView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
  });
  // The camera view enlarges its preview beyond its bounds to hide the viewfinder margins.
  oxuView_->setClipsToBounds(true);
}

void VEKOXUCameraWrapperView::layoutSubviews() {
  ui::View::layoutSubviews();
  // The component has no viewfinder of its own: the whole camera view is analysed.
  oxuView_->setViewfinderArea(oxuView_->bounds());
}

// ---- Camera controls ----

void VEKOXUCameraWrapperView::stopRunning() {
  addWorkFlowEvent("stopRunning");
  oxuView_->stopRunning();
}

bool VEKOXUCameraWrapperView::isRunning() const { return oxuView_->isRunning(); }

bool VEKOXUCameraWrapperView::scanMode() const { return oxuView_->scanMode(); }

std::optional<std::vector<long>> VEKOXUCameraWrapperView::avaliableCameraPositions() {
  return VEKCameraView::avaliableCameraPositions();
}

long VEKOXUCameraWrapperView::currCameraPosition() const { return oxuView_->currCameraPosition(); }

void VEKOXUCameraWrapperView::setCurrCameraPosition(long position) {
  addWorkFlowEvent("setCameraPosition", json11::Json::object{{"value", VEKOXUWorkflowNames::cameraPosition(position)}});
  oxuView_->setCurrCameraPosition(position);
}

long VEKOXUCameraWrapperView::flashMode() const { return oxuView_->currTorchMode(); }

void VEKOXUCameraWrapperView::setFlashMode(long torchMode) {
  addWorkFlowEvent("setFlashMode", json11::Json::object{{"value", VEKOXUWorkflowNames::torchMode(torchMode)}});
  oxuView_->setCameraFlashMode(torchMode);
}

bool VEKOXUCameraWrapperView::isFlashAvailable() const { return oxuView_->isFlashAvailable(); }

// ---- Session starts ----

namespace {

// What the capture reads from the runtime configuration is copied at each start; later changes to
// the host's configuration object do not reach it.
void copyDocumentSettings(const VEKOXUCameraWrapperViewPhotoConfig& config) {
  auto shared = VEKTrelisInternalConfig::shareConfig();
  shared->setCardSide(config.cardSide());
  shared->setCardType(config.cardType());
  shared->setRegion(config.region());
  shared->setReturnEmptyOfOCR(config.returnEmptyOfOCR());
}

}  // namespace

std::string VEKOXUCameraWrapperView::startScanModeWithConfig(ScanConfigPtr config, const ScanDelegatePtr& delegate) {
  if (!config) config = std::make_shared<VEKOXUCameraWrapperViewScanConfig>();
  // A countdown left from an earlier session would otherwise end this one while its camera starts.
  stopTimer();
  resetCapturedPhoto();
  uploadExistingEventLog(true);
  scanConfig_ = std::move(config);
  scanModeDelegate_ = delegate;
  copyDocumentSettings(*scanConfig_);
  VEKTrelisInternalConfig::shareConfig()->setDetectionTimeoutInterval(scanConfig_->detectionTimeoutInterval());
  startRunning(2);
  return eLogId_;
}

std::string VEKOXUCameraWrapperView::startPhotoModeWithConfig(PhotoConfigPtr config, const PhotoDelegatePtr& delegate) {
  if (!config) config = std::make_shared<VEKOXUCameraWrapperViewPhotoConfig>();
  stopTimer();
  resetCapturedPhoto();
  uploadExistingEventLog(false);
  photoConfig_ = std::move(config);
  photoModeDelegate_ = delegate;
  // The detection time-out keeps the value of the last scan.
  copyDocumentSettings(*photoConfig_);
  startRunning(3);
  return eLogId_;
}

void VEKOXUCameraWrapperView::uploadExistingEventLog(bool scanConfigGiven) {
  if (eLogId_.empty()) return;
  auto manager = VEKOXUEventLogManager::shared();
  if (manager->isEventProcessDone(eLogId_)) return;
  manager->addStageEvent(scanConfigGiven ? "startScanModeWithConfig" : "startPhotoModeWithConfig", json11::Json(),
                         eLogId_);
  logEvent(1, "force_closed");
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(eLogId_);
}

void VEKOXUCameraWrapperView::startRunning(long operatingMode) {
  oxuView_->setScanMode(operatingMode != 3);
  // A card kept by an earlier scan pauses the camera's analysis; the camera resets that only for
  // scan mode, and a photo session would otherwise never hold a frame to take.
  oxuView_->setAutoStopDetect(false);
  opMode_ = operatingMode;
  // From here on, answers of the previous session (permission, camera start, upload) are stale.
  ++sessionSerial_;
  sessionOpen_ = true;
  awaitingCameraBegin_ = false;
  warnBeforeBegin_.reset();
  uploadStarted_ = false;
  generateEventLog();
  addWorkFlowEvent(operatingMode == 2 ? "startScanModeWithConfig" : "startPhotoModeWithConfig");
  if (!viewModel_) {
    viewModel_ = std::make_shared<VEKOXUMainViewModel>();
    configCallback();
  }
  // Every session starts idle, whatever the previous one ended in.
  viewModel_->setState(VEKOXUSDKStateIdle);
  viewModel_->setELogId(eLogId_);
  const bool portrait = VEKOXUCommUtil::isPortraitOrientation();
  logEvent(portrait ? 1 : 0, "screen_orientation");
  viewModel_->setIsPortrait(portrait);
  if (viewModel_->currCameraPosition() == 0)
    viewModel_->setCurrCameraPosition(VEKOXUMainViewModel::defaultCameraPosition());
  if (viewModel_->currCameraPosition() == 0) {
    callbackWithResult(viewModel_->resultWithErrorCode(VEKTrelisErrorCodeDeviceNotSupport));
    return;
  }
  // Without its models the camera could only judge nothing: the host hears why at once.
  if (const auto problem = VEKOXUModelAssets::setUpProblem()) {
    auto result = viewModel_->resultWithErrorCode(VEKTrelisErrorCodeModelError);
    result->setErrorMsg(*problem);
    callbackWithResult(result);
    return;
  }
  oxuView_->setCurrCameraPosition(viewModel_->currCameraPosition());
  askPermissionAndStartCamera(sessionSerial_);
}

void VEKOXUCameraWrapperView::askPermissionAndStartCamera(std::uint64_t session) {
  const double askedMediaTime = fnd::mediaTime();
  VEKCameraView::checkAVAuthorizationStatusWithBlk([weak = weakSelf(), session, askedMediaTime](bool granted, bool) {
    auto view = weak.lock();
    if (!view || view->sessionSerial_ != session || !view->sessionOpen_) return;
    view->logEvent(static_cast<double>(wholeMillisecondsOfSeconds(fnd::mediaTime() - askedMediaTime)), "auth_duration");
    if (granted) {
      view->awaitingCameraBegin_ = true;
      view->oxuView_->startRunning();
    } else {
      view->callbackWithResult(view->viewModel_->resultWithErrorCode(VEKTrelisErrorCodeCameraPermissionDenied));
    }
  });
}

void VEKOXUCameraWrapperView::cameraDidBeginRunning(bool running) {
  // Only the start this session asked for counts; a begin of an abandoned start is not news.
  if (!awaitingCameraBegin_ || !sessionOpen_) return;
  awaitingCameraBegin_ = false;
  if (!running) {
    callbackWithResult(viewModel_->resultWithErrorCode(VEKTrelisErrorCodeCameraOpenFailed));
    return;
  }
  if (opMode_ != 3) {
    viewModel_->setScanMode(true);
    viewModel_->setState(VEKOXUSDKStateScanning);
    detectionStart();
    return;
  }
  oxuView_->setScanMode(false);
  viewModel_->setScanMode(false);
  viewModel_->setState(VEKOXUSDKStateTakePhoto);
  if (auto delegate = photoModeDelegate_.lock()) delegate->oxuOnPhotoModeStart();
}
