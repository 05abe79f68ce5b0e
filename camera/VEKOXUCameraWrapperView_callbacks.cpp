// The camera component's wiring: the camera view's eight callbacks and the observations of the
// view model's four observed properties.
#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "service/VEKOXUEventLogManager.h"
#include "trelis/VEKOXUCameraWrapperView.h"

namespace {

using Key = VEKOXUMainViewModel::Key;
constexpr Key kObservedKeys[] = {Key::flashButtonOff, Key::flashButtonVisible, Key::currCameraPosition, Key::state};

}  // namespace

// Each call adds four observers and appends four tokens to observerTokens_. Only removeObservers
// drops them, so calling this twice without a removal in between leaves both sets registered, and
// every change is then handled twice.
void VEKOXUCameraWrapperView::configCallback() {
  // Callbacks that act on the component hold only this weak handle. A callback that fires after
  // the component is released finds nothing and returns.
  const auto weak = weakSelf();
  // The frame-queue and focus callbacks only log: they reach the session's log id through the
  // view model (which guards it) and never take hold of the component, so it is never released
  // on a camera queue.
  const std::weak_ptr<VEKOXUMainViewModel> weakModel = viewModel_;
  // oxuView_ is dereferenced here without a check, so it must already be set when this runs.
  auto& camera = *oxuView_;

  camera.setCameraBeginRunningBlk([weak](const VEKOXUCameraView::ViewPtr&, bool running) {
    if (auto view = weak.lock()) view->cameraDidBeginRunning(running);
  });
  // The flash button follows the new camera. When isFlashAvailable is false, the button is hidden
  // and forced off, and the flashButtonOff observation below turns that into flash mode 0 when it
  // fires.
  camera.setCameraPositionDidChangedBlk([weak](const VEKOXUCameraView::ViewPtr& cameraView, long position) {
    auto view = weak.lock();
    if (!view) return;
    const bool hasTorch = cameraView->isFlashAvailable();
    view->viewModel_->setFlashButtonVisible(hasTorch);
    if (!hasTorch) view->viewModel_->setFlashButtonOff(true);
    view->addWorkFlowEvent("cameraPositionDidChanged",
                           json11::Json::object{{"value", VEKOXUWorkflowNames::cameraPosition(position)}});
  });
  camera.setWillFocusBlk([weakModel](const VEKOXUCameraView::ViewPtr& cameraView, long focusMode) {
    auto model = weakModel.lock();
    if (!model) return;
    // The id is read once, so the stage event and the focus count go into the same log.
    const std::string logId = model->eLogId();
    auto manager = VEKOXUEventLogManager::shared();
    manager->addStageEvent("willFocus", json11::Json::object{{"value", VEKOXUWorkflowNames::focusMode(focusMode)}},
                           logId);
    // The view's scan mode decides the counter: scan mode counts an automatic focus, any other
    // mode counts a tap focus.
    if (cameraView->scanMode()) {
      manager->increaseAutoFocusCountOfLog(logId);
    } else {
      manager->increaseClickFocusCountOfLog(logId);
    }
  });
  camera.setCameraResolutionDidChangedBlk([weakModel](const VEKOXUCameraView::ViewPtr&, gfx::Size resolution) {
    auto model = weakModel.lock();
    if (!model) return;
    VEKOXUEventLogManager::shared()->addEvent(VEKOXUWorkflowNames::size(resolution.width, resolution.height),
                                              model->eLogId(), "camera_preview_size");
  });
  // Warnings go through detectionWarn, which holds one back until the camera begins and drops
  // those that arrive outside a running scan.
  camera.setOnDetectionWarnBlk([weak](long warnCode) {
    if (auto view = weak.lock()) view->detectionWarn(warnCode);
  });
  camera.setOnCaptureCompleteBlk(
      [weak](const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg, bool isScanMode, const VEKOXUModelResultPtr&) {
        auto view = weak.lock();
        if (!view) return;
        // The capture's own scan flag picks the route, and the model result is ignored. The
        // route's handler still checks the component's session and mode before acting.
        if (isScanMode) {
          view->detectionModeImgDidCaptured(img, scaledImg);
        } else {
          view->takePhotoModeImgDidCaptured(img, scaledImg);
        }
      });
  // Each keeps its own copy of the log id (frame queue only), refreshed in place: a frame copies
  // no text into new memory.
  camera.setOnFrameDetectedBlk([weakModel, logId = std::optional<std::string>()](
                                   const VEKOXUModelResultPtr& result, const gfx::ImagePtr& scaledImg) mutable {
    if (auto model = weakModel.lock()) {
      // copyELogId refreshes the optional captured in this lambda. Because the lambda is mutable,
      // that copy lasts from one frame to the next.
      model->copyELogId(logId);
      VEKOXUEventLogManager::shared()->addFrame(scaledImg, result, logId);
    }
  });
  camera.setOnFrameDroppedBlk([weakModel, logId = std::optional<std::string>()](bool) mutable {
    if (auto model = weakModel.lock()) {
      model->copyELogId(logId);
      VEKOXUEventLogManager::shared()->increaseDroppedFrameCountOfLog(logId);
    }
  });

  for (const Key key : kObservedKeys) {
    // The key is captured by value so one body serves all four keys. Keys that reach no case below
    // simply do nothing.
    const auto token = viewModel_->addObserver(key, [weak, key](long value) {
      auto view = weak.lock();
      if (!view) return;
      switch (key) {
        case Key::flashButtonOff:
          // The mapping is inverted: a non-zero flashButtonOff (button off) gives flash mode 0,
          // and zero gives mode 1.
          view->oxuView_->setCameraFlashMode(value != 0 ? 0 : 1);
          break;
        case Key::currCameraPosition:
          view->oxuView_->setCurrCameraPosition(value);
          break;
        case Key::state:
          view->sdkStateDidChanged(value);
          break;
        // flashButtonVisible is observed, but its changes need no action here.
        case Key::flashButtonVisible:
          break;
      }
    });
    // The key is kept as an int next to its token, and removeObservers casts it back to Key to
    // remove the matching observer.
    observerTokens_.emplace_back(static_cast<int>(key), token);
  }
  hasAddedObserver_ = true;
}

void VEKOXUCameraWrapperView::removeObservers() {
  // This makes a repeat call, or a call before configCallback, do nothing.
  if (!hasAddedObserver_) return;
  for (const auto& [key, token] : observerTokens_) viewModel_->removeObserver(static_cast<Key>(key), token);
  observerTokens_.clear();
  // Clearing the flag lets configCallback register a fresh set.
  hasAddedObserver_ = false;
}
