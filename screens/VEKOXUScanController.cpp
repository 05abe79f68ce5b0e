// The capture page's start-up: the session's event log, the main view chosen by operating mode,
// the view model, the camera permission and the camera start; its layout hooks, its torch switch
// and its handling of rotation.
#include "screens/VEKOXUScanController.h"

#include "camera/VEKCameraView.h"
#include "camera/VEKOXUMilliseconds.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "platform/foundation/clock.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "service/VEKOXUEventLogManager.h"

namespace {

long configuredOperatingMode() {
  auto config = VEKOXUScreenSettings::hostConfig();
  return config ? config->operatingMode() : 0;
}

constexpr const char* kNoMainViewMessage =
    "the capture page's view was replaced by one that is not its capture screen; a subclass may change how the "
    "page is built, not put another view in its place";

bool isPortraitDeviceOrientation(long orientation) { return orientation == 1 || orientation == 2; }
bool isLandscapeDeviceOrientation(long orientation) { return orientation == 3 || orientation == 4; }

}  // namespace

std::shared_ptr<VEKOXUScanMainView> VEKOXUScanController::mainView() const {
  return isViewLoaded() ? std::dynamic_pointer_cast<VEKOXUScanMainView>(const_cast<VEKOXUScanController*>(this)->view())
                        : nullptr;
}

void VEKOXUScanController::loadView() {
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  VEKOXUEventLogManager::shared()->addConfigInfoToLog(logId);
  eLogId_ = logId;
  eOpMode_ = configuredOperatingMode();
  std::shared_ptr<VEKOXUScanMainView> view;
  if (eOpMode_ == VEKTrelisOperatingModeScan) {
    view = VEKOXUScanMainView::create();
  } else {
    view = VEKOXUTakePhotoMainView::create();
  }
  if (auto screen = ui::Screen::mainScreen()) view->setFrame(screen->bounds());
  setView(view);
  view->setELogId(eLogId_);
}

void VEKOXUScanController::viewDidLoad() {
  VEKOXUBaseViewController::viewDidLoad();
  const long operatingMode = configuredOperatingMode();
  orientationHistory_.clear();
  eStartTime_ = fnd::millisecondsSince1970() / 1000.0;
  auto manager = VEKOXUEventLogManager::shared();
  if (auto screen = ui::Screen::mainScreen()) {
    const gfx::Rect native = screen->nativeBounds();
    manager->addEvent(VEKOXUWorkflowNames::size(native.width(), native.height()), eLogId_, "screen_size");
  }
  auto main = mainView();
  if (main) {
    const auto weak = weakSelf();
    main->loadCameraViewPortCons = [weak](const auto&, const ui::ViewPtr& cameraView) -> ui::LayoutConstraintPtr {
      auto page = weak.lock();
      return page ? page->loadCameraViewPortCons(cameraView) : nullptr;
    };
  }
  loadSDKUI();
  if (main) {
    // A subclass's build may have left the camera view out, and a host cannot make one: the page
    // builds it itself, as the other views are built against it.
    main->loadCameraView();
    cameraView_ = main->oxuView();
  }

  mainViewModel_ = std::make_shared<VEKOXUMainViewModel>();
  mainViewModel_->setELogId(eLogId_);
  // Replacements during the build (loadView included) come before there is a result to make;
  // later ones are caught as they happen, in viewWasReplaced.
  if (!main || mainView() != main) {
    endWithoutCaptureScreen();
    return;
  }
  captureScreen_ = main;
  if (mainViewModel_->currCameraPosition() == 0) {
    // Waits for the presentation to finish inside callbackWithResult.
    finishWithErrorCode(VEKTrelisErrorCodeDeviceNotSupport);
    return;
  }
  installMainViewBlocks(main, operatingMode);
  askCameraPermission();
}

void VEKOXUScanController::installMainViewBlocks(const std::shared_ptr<VEKOXUScanMainView>& view, long operatingMode) {
  const auto weak = weakSelf();
  view->tapNavBackBtnBlk = [weak](const auto&) {
    if (auto page = weak.lock()) page->closePage(true);
  };
  view->cameraOpenFailedBlk = [weak](const auto&) {
    if (auto page = weak.lock()) page->finishWithErrorCode(VEKTrelisErrorCodeCameraOpenFailed);
  };
  view->onDetectionSuccess = [weak](const gfx::ImagePtr& image, const gfx::ImagePtr&, const auto&,
                                    const json11::Json& info) {
    if (auto page = weak.lock()) page->uploadPicture(image, info);
  };
  view->onScanTimeout = [weak, operatingMode](const auto&, long remainingRetryTimes) {
    auto page = weak.lock();
    if (!page || page->sessionEnded_) return;
    VEKOXUEventLogManager::shared()->calculModeDurationWhenNotExistsForLog(page->eLogId_, true, fnd::absoluteTime());
    if (remainingRetryTimes < 1 && operatingMode == VEKTrelisOperatingModeScan) {
      page->finishWithErrorCode(VEKTrelisErrorCodeScanTimeout);
    }
  };
  auto takePhotoView = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(view);
  if (!takePhotoView || operatingMode == VEKTrelisOperatingModeScan) return;
  takePhotoView->onTakePhotoDetectionFaild = [weak](const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage, long,
                                                    const std::string& failedReason, const auto& mainView) {
    if (!weak.lock() || !mainView->onDetectionSuccess) return;
    mainView->onDetectionSuccess(image, scaledImage, mainView, json11::Json::object{{"failed_reason", failedReason}});
  };
  takePhotoView->onTakePhotoDone = [weak](const gfx::ImagePtr& croppedImage, const auto&) {
    if (auto page = weak.lock()) page->showPreviewVC(croppedImage);
  };
}

void VEKOXUScanController::askCameraPermission() {
  const double askedAt = fnd::mediaTime();
  // The answer may come after the user has dismissed a system prompt: the page waits for it.
  VEKCameraView::checkAVAuthorizationStatusWithBlk(
      [page = self(), askedAt](bool granted, bool) { page->cameraPermissionAnswered(granted, askedAt); });
}

void VEKOXUScanController::cameraPermissionAnswered(bool granted, double askedAtMediaTime) {
  VEKOXUEventLogManager::shared()->addEvent(
      static_cast<double>(wholeMillisecondsOfSeconds(fnd::mediaTime() - askedAtMediaTime)), eLogId_, "auth_duration");
  // The user may have left while the system asked.
  if (sessionEnded_) return;
  if (!granted) {
    finishWithErrorCode(VEKTrelisErrorCodeCameraPermissionDenied);
    return;
  }
  // A capture screen replaced since the build has ended the session (above).
  auto main = mainView();
  if (!main) return;
  main->bindViewModel(mainViewModel_);
  main->startRunning();
}

void VEKOXUScanController::viewWasReplaced(const ui::ViewPtr&) {
  const auto screen = captureScreen_.lock();
  if (!screen) return;
  // The old screen stays in the window with its camera running and its buttons live: it must not
  // film, count down or take a photo for a session that is over.
  screen->stopRunning();
  endWithoutCaptureScreen();
}

void VEKOXUScanController::endWithoutCaptureScreen() {
  // Without its capture screen the page has no camera to run and nothing that could end the
  // session.
  finishWithErrorCode(VEKTrelisErrorCodeDeviceNotSupport, true, kNoMainViewMessage);
}

ui::LayoutConstraintPtr VEKOXUScanController::loadCameraViewPortCons(const ui::ViewPtr&) { return nullptr; }

void VEKOXUScanController::loadSDKUI() {
  loadCameraView();
  loadAdditionalUI();
}

void VEKOXUScanController::loadCameraView() {
  if (auto main = mainView()) {
    main->loadCameraView();
    cameraView_ = main->oxuView();
  }
}

void VEKOXUScanController::loadAdditionalUI() {
  if (auto main = mainView()) {
    main->loadAdditionalUI();
    navBarView_ = main->navView();
  }
}

bool VEKOXUScanController::flashOff() const { return mainViewModel_ ? mainViewModel_->flashButtonOff() : true; }

void VEKOXUScanController::setFlashOff(bool off) {
  if (mainViewModel_) mainViewModel_->setFlashButtonOff(off);
}

bool VEKOXUScanController::flashButtonOff() const { return mainViewModel_ ? mainViewModel_->flashButtonOff() : false; }

void VEKOXUScanController::setFlashButtonOff(bool off) { setFlashOff(off); }

void VEKOXUScanController::setDetectionDelegate(const std::shared_ptr<VEKOXUDetectionDelegate>& delegate) {
  if (auto main = mainView()) main->setDetectionDelegate(delegate);
}

void VEKOXUScanController::viewWillTransitionToSize(gfx::Size size,
                                                    const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
  const long orientation = ui::Device::current().orientation();
  if (auto main = mainView()) main->willTransitionToOrientation(orientation);
  if (coordinator) {
    coordinator->animateAlongsideTransition(nullptr, [page = self()](const ui::TransitionCoordinator&) {
      if (page->eOpMode_ != VEKTrelisOperatingModeTakePhoto && page->mainViewModel_ &&
          page->mainViewModel_->isScanMode()) {
        VEKOXUEventLogManager::shared()->resetModelValuesAfterRotateForLog(page->eLogId_);
      }
    });
  }
  logRotation(orientation);
  VEKOXUBaseViewController::viewWillTransitionToSize(size, coordinator);
}

void VEKOXUScanController::logRotation(long deviceOrientation) {
  auto manager = VEKOXUEventLogManager::shared();
  if (isPortraitDeviceOrientation(deviceOrientation) || isLandscapeDeviceOrientation(deviceOrientation)) {
    orientationHistory_ += isPortraitDeviceOrientation(deviceOrientation) ? "1" : "0";
    manager->addEvent(orientationHistory_, eLogId_, "screen_orientation_history");
  }
  const long screenOrientation = isPortraitDeviceOrientation(deviceOrientation) ? 1 : 0;
  manager->addBatchEvents(
      [screenOrientation](VEKOXUEventLog&, json11::Json::object& detail) {
        const auto history = detail.find("screen_orientation_history");
        if (history == detail.end()) {
          detail["screen_rotated"] = false;
        } else if (!history->second.string_value().empty()) {
          detail["screen_rotated"] = true;
        }
        detail["screen_orientation"] = static_cast<double>(screenOrientation);
      },
      eLogId_);
}
