// How a capture session of the capture page ends: the upload of the kept picture, the detour
// through the preview page, the user's give-up, and the delivery of the session's one result to
// the host around the flow's dismissal.
#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUImgUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/ui/navigation_controller.h"
#include "screens/VEKOXUHUD.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUPreviewImgController.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScanController.h"
#include "screens/VEKOXUScreenClasses.h"
#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "service/VEKOXUEventLogManager.h"
#include "trelis/VEKOXUReqConfig.h"
#include "trelis/VEKTrelisDelegate.h"

namespace {

// The delegate is looked up when the result goes out, so a host that let go of it hears nothing.
void deliverToDelegate(const std::shared_ptr<VEKTrelisResult>& result) {
  auto config = VEKOXUScreenSettings::hostConfig();
  if (auto delegate = config ? config->delegate() : nullptr) {
    delegate->oxuOnDetectionComplete(result);
  }
}

constexpr const char* kPreviewWithoutWayOutMessage =
    "the preview page shows neither its back button nor its continue button, so the user could not leave it; a "
    "subclass may leave out one of them, not both";

// Seen on the page: inside its view, with neither the view nor any view it lies in hidden.
bool shownIn(const ui::ViewPtr& view, const ui::ViewPtr& pageView) {
  for (auto v = view; v; v = v->superview()) {
    if (v->isHidden()) return false;
    if (v == pageView) return true;
  }
  return false;
}

bool offersWayOut(VEKOXUPreviewImgController& preview) {
  const auto pageView = preview.view();
  const auto& bar = preview.navBarView();
  return (bar && shownIn(bar->backBtn(), pageView)) || shownIn(preview.retakeToolbar(), pageView);
}

}  // namespace

void VEKOXUScanController::finishWithErrorCode(long errorCode, bool animated, const char* message) {
  if (sessionEnded_ || !mainViewModel_) return;
  auto result = mainViewModel_->resultWithErrorCode(errorCode);
  if (message) result->setErrorMsg(message);
  callbackWithResult(result, animated);
}

void VEKOXUScanController::callbackWithResult(const std::shared_ptr<VEKTrelisResult>& result, bool animated) {
  if (sessionEnded_) {
    fnd::log("capture page: a second result of the session (code %ld) was dropped",
             result ? result->errorCodeEnumValue() : 0L);
    return;
  }
  sessionEnded_ = true;
  deliverAroundDismissal(result, animated);
}

void VEKOXUScanController::deliverAroundDismissal(const std::shared_ptr<VEKTrelisResult>& result, bool animated) {
  auto nav = navigationController();
  // The platform refuses to dismiss a flow whose presentation is still running; the result then
  // waits for the end of the presentation, which is always the next turn of the main queue or
  // the one after.
  if (nav && nav->isBeingPresented()) {
    fnd::DispatchQueue::main()->async(
        [page = self(), result, animated] { page->deliverAroundDismissal(result, animated); });
    return;
  }
  auto config = VEKOXUScreenSettings::hostConfig();
  const bool afterDismissal = config && config->callbackAfterPageDismissed();
  auto presenter = nav ? nav->presentingViewController() : nullptr;
  if (!presenter) {
    // Not presented (a host placed the flow itself): nothing can be dismissed, but the host still
    // hears how the session ended.
    deliverToDelegate(result);
    return;
  }
  if (afterDismissal) {
    presenter->dismissViewControllerAnimated(animated, [result] { deliverToDelegate(result); });
  } else {
    deliverToDelegate(result);
    presenter->dismissViewControllerAnimated(animated);
  }
}

void VEKOXUScanController::closePage(bool animated) {
  if (sessionEnded_) return;
  auto manager = VEKOXUEventLogManager::shared();
  if (auto main = mainView()) manager->setRetryTimes(main->retryTimes(), eLogId_);
  manager->calculModeDurationWhenNotExistsForLog(eLogId_, mainViewModel_ && mainViewModel_->isScanMode(),
                                                 fnd::absoluteTime());
  finishWithErrorCode(VEKTrelisErrorCodeUserGiveUp, animated);
}

void VEKOXUScanController::beginRequest(const std::shared_ptr<ui::ViewController>& page) {
  if (!page) return;
  VEKOXUHUD::showWaitWithMsg(VEKOXUCommUtil::localStrForKey("oxu_auth_check").value_or(""), page->view());
}

void VEKOXUScanController::endRequest(const std::shared_ptr<ui::ViewController>& page) {
  if (!page) return;
  VEKOXUHUD::dismissHUDOnView(page->view(), 0);
}

void VEKOXUScanController::uploadPicture(const gfx::ImagePtr& image, const json11::Json& info) {
  // One upload per session: a second continue or a late scan capture changes nothing.
  if (sessionEnded_ || uploading_ || !image || !mainViewModel_) return;
  uploading_ = true;
  auto nav = navigationController();
  std::shared_ptr<ui::ViewController> top = nav ? nav->topViewController() : nullptr;
  if (!top) top = self();
  auto topView = top->view();
  beginRequest(top);
  auto shared = VEKTrelisInternalConfig::shareConfig();
  const gfx::Size size = shared->scaledSizeOfRawSize(image->size(), VEKOXUScaleTypeUpload);
  auto scaled = VEKOXUImgUtil::scaleImage(image, size, false);
  topView->setUserInteractionEnabled(false);
  auto reqConfig = std::make_shared<VEKOXUReqConfig>();
  reqConfig->setCardSide(shared->cardSide());
  reqConfig->setCardType(shared->cardType());
  reqConfig->setRegion(shared->region());
  reqConfig->setReturnEmptyOfOCR(shared->returnEmptyOfOCR());
  const auto weak = weakSelf();
  // The answer's block is let go on the network's thread; holding the pages weakly keeps their
  // destruction (and the session log it saves) on the main thread.
  mainViewModel_->detectImgAndCallback(
      scaled ? scaled : image, reqConfig, info,
      [weak, weakTop = std::weak_ptr<ui::ViewController>(top),
       weakTopView = std::weak_ptr<ui::View>(topView)](const std::shared_ptr<VEKTrelisResult>& result) {
        if (auto view = weakTopView.lock()) view->setUserInteractionEnabled(true);
        auto page = weak.lock();
        if (!page) return;
        page->endRequest(weakTop.lock());
        page->uploading_ = false;
        page->callbackWithResult(result);
      });
}

void VEKOXUScanController::showPreviewVC(const gfx::ImagePtr& croppedImage) {
  auto nav = navigationController();
  if (sessionEnded_ || !nav) return;
  auto preview = std::dynamic_pointer_cast<VEKOXUPreviewImgController>(
      VEKOXUScreenClasses::instanceOfModule<VEKOXUBaseViewController>(VEKTrelisModuleTypePreviewPage));
  if (!preview) {
    fnd::log("capture page: the preview page class makes no preview page; using the built-in one");
    preview = std::make_shared<VEKOXUPreviewImgController>();
  }
  preview->setPreviewImage(croppedImage);
  if (mainViewModel_) preview->setTitle(mainViewModel_->navBarTitle());
  // The preview page lives only inside this page's stack, so it may keep this page.
  preview->tapNavBackBtnBlk = [page = self()](const auto&) { page->closePreviewPage(); };
  preview->tapRetakeBtnBlk = [page = self()](const auto& previewPage) { page->retakeFromPreviewPage(previewPage); };
  preview->tapContinueBtnBlk = [page = self()](const auto&) {
    if (page->sessionEnded_ || page->uploading_) return;
    if (auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(page->mainView())) view->tapContinueBtnAction();
  };
  nav->pushViewController(preview, false);
  // A subclass's build may have left out both the back and the continue button.
  if (preview->isViewLoaded() && !offersWayOut(*preview)) {
    finishWithErrorCode(VEKTrelisErrorCodeDeviceNotSupport, true, kPreviewWithoutWayOutMessage);
  }
}

void VEKOXUScanController::closePreviewPage() {
  if (sessionEnded_) return;
  VEKOXUEventLogManager::shared()->calculModeDurationWhenNotExistsForLog(eLogId_, false, fnd::absoluteTime());
  finishWithErrorCode(VEKTrelisErrorCodeUserGiveUp);
}

void VEKOXUScanController::retakeFromPreviewPage(const std::shared_ptr<ui::ViewController>& preview) {
  if (sessionEnded_ || uploading_) return;
  if (mainViewModel_) mainViewModel_->setState(VEKOXUSDKStateTakePhoto);
  VEKOXUEventLogManager::shared()->recordRetakeClickOfLog(eLogId_);
  if (auto nav = preview ? preview->navigationController() : nullptr) nav->popViewControllerAnimated(false);
}
