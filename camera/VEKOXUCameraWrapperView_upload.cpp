// The end of a camera-component session: the upload of the kept picture and the delivery of the
// one result, after the session's log has been completed and handed to the store.
#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "common/VEKOXUImgUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKOXUReqConfig.h"
#include "trelis/VEKTrelisResult.h"

namespace {

// The delegate of the mode that uploads; both protocols share the two upload messages.
struct UploadListener {
  std::shared_ptr<VEKOXUCameraWrapperViewScanModeDelegate> scan;
  std::shared_ptr<VEKOXUCameraWrapperViewPhotoModeDelegate> photo;

  void uploadDataStart() const {
    if (scan) scan->oxuOnUploadDataStart();
    if (photo) photo->oxuOnUploadDataStart();
  }
  void uploadDataFinish(const fnd::ErrorPtr& error) const {
    if (scan) scan->oxuOnUploadDataFinish(error);
    if (photo) photo->oxuOnUploadDataFinish(error);
  }
};

std::shared_ptr<VEKOXUReqConfig> requestFor(const VEKOXUCameraWrapperViewPhotoConfig& config) {
  auto request = std::make_shared<VEKOXUReqConfig>();
  request->setCardSide(config.cardSide());
  request->setCardType(config.cardType());
  request->setRegion(config.region());
  request->setReturnEmptyOfOCR(config.returnEmptyOfOCR());
  return request;
}

}  // namespace

void VEKOXUCameraWrapperView::callbackWhenDetectionSuccess(const gfx::ImagePtr& img, const gfx::ImagePtr& /*scaledImg*/,
                                                           const json11::Json& addInfo, bool isScanMode) {
  uploadStarted_ = true;
  // Held until the answer, whatever the host does with its own reference meanwhile.
  UploadListener listener;
  if (isScanMode) {
    listener.scan = scanModeDelegate_.lock();
  } else {
    listener.photo = photoModeDelegate_.lock();
  }
  const std::uint64_t session = sessionSerial_;
  addWorkFlowEvent("oxuOnUploadDataStart");
  listener.uploadDataStart();
  if (session != sessionSerial_ || !sessionOpen_) return;

  auto shared = VEKTrelisInternalConfig::shareConfig();
  const gfx::Size size = img ? img->size() : gfx::Size{};
  auto picture = VEKOXUImgUtil::scaleImage(img, shared->scaledSizeOfRawSize(size, VEKOXUScaleTypeUpload), false);
  oxuView_->setShouldDetect(false);
  // The configuration is the host's object: what it holds now goes with the request.
  auto request = isScanMode ? requestFor(*scanConfig_) : requestFor(*photoConfig_);
  viewModel_->detectImgAndCallback(
      picture, request, addInfo,
      [weak = weakSelf(), session, listener](const std::shared_ptr<VEKTrelisResult>& result) {
        auto view = weak.lock();
        // Released, or the session was closed by a new start: the answer changes nothing.
        if (!view || view->sessionSerial_ != session || !view->sessionOpen_) return;
        const fnd::ErrorPtr error = result->toNSError();
        view->addWorkFlowEvent("oxuOnUploadDataFinish", error ? error->userInfo : json11::Json());
        listener.uploadDataFinish(error);
        if (view->sessionSerial_ != session) return;
        view->callbackWithResult(result);
      });
}

void VEKOXUCameraWrapperView::callbackWithResult(const std::shared_ptr<VEKTrelisResult>& result) {
  // One result per session, and none after its log was saved.
  if (!sessionOpen_) return;
  sessionOpen_ = false;
  const auto keepAlive = self();
  writeSessionEndToLog();
  if (opMode_ != 3) {
    if (auto delegate = scanModeDelegate_.lock()) delegate->oxuOnScanModeComplete(result);
  } else if (auto delegate = photoModeDelegate_.lock()) {
    delegate->oxuOnPhotoModeComplete(result);
  }
}
