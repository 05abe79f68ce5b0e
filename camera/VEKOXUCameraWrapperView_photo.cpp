// Photo mode of the camera component: taking, showing, discarding and using the photo.
#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "common/VEKOXUImgUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKOXUCameraWrapperView.h"

namespace {
bool photoSessionTakesPictures(bool sessionOpen, long opMode, bool uploadStarted) {
  return sessionOpen && opMode == 3 && !uploadStarted;
}
}  // namespace

void VEKOXUCameraWrapperView::capturePhoto() {
  addWorkFlowEvent("capturePhoto");
  // Once the photo is on its way, the session takes no other.
  if (!photoSessionTakesPictures(sessionOpen_, opMode_, uploadStarted_)) return;
  const auto keepAlive = self();  // the host may let go of the component inside its message
  oxuView_->captureCurrentFrame();
}

void VEKOXUCameraWrapperView::discardCapturedPhoto() {
  addWorkFlowEvent("discardCapturedPhoto");
  resetCapturedPhoto();
}

void VEKOXUCameraWrapperView::useCapturedPhoto() {
  addWorkFlowEvent("useCapturedPhoto");
  if (!rawCapturedImg_ || !photoSessionTakesPictures(sessionOpen_, opMode_, uploadStarted_)) return;
  const auto keepAlive = self();
  callbackWhenDetectionSuccess(rawCapturedImg_, rawCapturedImgScaled_, json11::Json(), false);
}

void VEKOXUCameraWrapperView::reset() {
  rawCapturedImg_.reset();
  rawCapturedImgScaled_.reset();
}

void VEKOXUCameraWrapperView::resetCapturedPhoto() {
  reset();
  if (previewImgView_) {
    previewImgView_->setImage(nullptr);
    previewImgView_->setHidden(true);
  }
}

void VEKOXUCameraWrapperView::takePhotoModeImgDidCaptured(const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg) {
  if (!img || !photoSessionTakesPictures(sessionOpen_, opMode_, uploadStarted_)) return;
  viewModel_->setState(VEKOXUSDKStateCaptured);
  rawCapturedImg_ = img;
  rawCapturedImgScaled_ = scaledImg;
  if (!previewImgView_) {
    previewImgView_ = std::make_shared<ui::ImageView>();
    previewImgView_->setContentMode(ui::ContentMode::ScaleToFill);
    previewImgView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    insertSubviewAbove(previewImgView_, oxuView_);
    ui::LayoutConstraint::activateConstraints({
        previewImgView_->topAnchor().constraintEqualToAnchor(topAnchor()),
        previewImgView_->leftAnchor().constraintEqualToAnchor(leftAnchor()),
        previewImgView_->rightAnchor().constraintEqualToAnchor(rightAnchor()),
        previewImgView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
    });
    setNeedsLayout();
  }
  previewImgView_->setHidden(false);
  // The viewfinder frame includes the margins the camera view hides; the preview shows only
  // what the user saw.
  const gfx::Size size = img->size();
  const gfx::Rect visible =
      VEKTrelisInternalConfig::shareConfig()->viewfinderRectOfPreviewRect({0, 0, size.width, size.height});
  auto crop = VEKOXUImgUtil::cropImageRef(img, img->orientation(), size, visible);
  previewImgView_->setImage(crop);
  addWorkFlowEvent("oxuOnCapturePhotoDone");
  if (auto delegate = photoModeDelegate_.lock()) delegate->oxuOnCapturePhotoDone(img, crop);
}
