#pragma once

// The capture page's root view when the user may take the picture by hand: everything the scan
// screen does, plus the fallback after a scan time-out (at once, or after the alert has counted
// down), the shutter and the hint, the capture of the current frame, its crop for the preview
// page, and on continue whether the picture goes on as accepted or with its failure reason.

#include "screens/VEKOXUAlertView.h"
#include "screens/VEKOXUScanMainView.h"
#include "screens/VEKOXUTakePhotoButton.h"
#include "screens/VEKOXUTakePhotoTipView.h"

class VEKOXUTakePhotoMainView : public VEKOXUScanMainView {
 public:
  using Ptr = std::shared_ptr<VEKOXUTakePhotoMainView>;
  using OnTakePhotoDoneBlk = std::function<void(const gfx::ImagePtr& croppedImage, const Ptr& view)>;
  using OnTakePhotoDetectionFaildBlk = std::function<void(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage,
                                                          long code, const std::string& failedReason, const Ptr& view)>;

  static Ptr create(const gfx::Rect& frame = {});
  explicit VEKOXUTakePhotoMainView(const gfx::Rect& frame = {});
  ~VEKOXUTakePhotoMainView() override;

  void detectionTimeout() override;
  void sdkStateDidChanged(long state) override;
  void takePhotoModeImgDidCaptured(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage,
                                   const VEKOXUModelResultPtr& result) override;
  void willTransitionToOrientation(long deviceOrientation) override;

  void tryEnterTakePhotoPage();
  void tapTakePhotoBtnAction();
  void tapContinueBtnAction();
  void updateAdditionalViewsLayout(bool portrait);
  void updateTakePhotoBtnViewLayout(bool portrait);
  void updateTakePhotoTipViewLayout(bool portrait);
  // In portrait, with both shown, the shutter keeps below the hint.
  void keepShutterBelowHint(bool below);

  const std::shared_ptr<VEKOXUTakePhotoButton>& takePhotoBtnView() const { return takePhotoBtnView_; }
  const std::shared_ptr<VEKOXUTakePhotoTipView>& tpTipView() const { return tpTipView_; }
  const std::shared_ptr<VEKOXUAlertView>& alertView() const { return alertView_; }
  const gfx::ImagePtr& previewImg() const { return previewImg_; }
  const gfx::ImagePtr& scaledImg() const { return scaledImg_; }

  OnTakePhotoDoneBlk onTakePhotoDone;
  OnTakePhotoDetectionFaildBlk onTakePhotoDetectionFaild;

 private:
  Ptr takePhotoSelf() { return std::static_pointer_cast<VEKOXUTakePhotoMainView>(shared_from_this()); }
  void alertTick();
  void stopAlert();

  std::shared_ptr<VEKOXUTakePhotoTipView> tpTipView_;
  std::vector<ui::LayoutConstraintPtr> tpTipViewPorCons_;
  std::vector<ui::LayoutConstraintPtr> tpTipViewLanCons_;
  std::shared_ptr<VEKOXUTakePhotoButton> takePhotoBtnView_;
  std::vector<ui::LayoutConstraintPtr> tpBtnPorCons_;
  std::vector<ui::LayoutConstraintPtr> tpBtnLanCons_;
  ui::LayoutConstraintPtr shutterBelowHintCons_;
  gfx::ImagePtr previewImg_;
  gfx::ImagePtr scaledImg_;
  VEKOXUModelResultPtr detectResultForTakePhotoMode_;
  // The alert countdown is kept so that it stops with the page.
  std::shared_ptr<VEKOXUAlertView> alertView_;
  std::shared_ptr<VEKOXUTimer> alertTimer_;
  long alertRemaining_ = 0;
};
