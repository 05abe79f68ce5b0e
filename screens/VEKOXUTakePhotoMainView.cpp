// The take-photo screen: the fallback after a scan time-out (with the optional alert countdown),
// the shutter and hint with their layout, the capture, its crop for the preview and continue.
#include "screens/VEKOXUTakePhotoMainView.h"

#include "camera/VEKOXUFrameProcessor.h"
#include "common/VEKOXUImgUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "screens/VEKOXUScreenSettings.h"
#include "service/VEKOXUEventLogManager.h"

#include <cstdio>

namespace {
// The countdown timer repeats at this step, and each tick takes one second off the count shown.
constexpr double kAlertStepSec = 1.0;
// In landscape, the hint keeps this gap above the viewfinder's bottom edge and at least this
// distance from either side.
constexpr double kLanTipInset = 12;
// The portrait hint's distance below the viewfinder, which the shutter keeps below the hint.
constexpr double kPorTipGap = 10;

// Renders a count as its number followed by "s", so 3 gives "3s"; the buffer holds any long.
std::string secondsText(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lds", seconds);
  return text;
}
}  // namespace

// Pages made here are owned by a shared_ptr, which the shared_from_this in takePhotoSelf needs
// once the shutter or the alert countdown is set up.
VEKOXUTakePhotoMainView::Ptr VEKOXUTakePhotoMainView::create(const gfx::Rect& frame) {
  return std::make_shared<VEKOXUTakePhotoMainView>(frame);
}

VEKOXUTakePhotoMainView::VEKOXUTakePhotoMainView(const gfx::Rect& frame) : VEKOXUScanMainView(frame) {}

// A countdown still running stops, and its alert goes with the page.
VEKOXUTakePhotoMainView::~VEKOXUTakePhotoMainView() { stopAlert(); }

// After the base class's own time-out handling, the view model leaves scan mode.
void VEKOXUTakePhotoMainView::detectionTimeout() {
  VEKOXUScanMainView::detectionTimeout();
  if (viewModel()) viewModel()->setScanMode(false);
}

// The base class sees each state first. Captured hands on the picture cropped to the viewfinder,
// and a scan time-out leads to the take-photo page. Any other state lays out the shutter and hint
// again, which only has an effect on the take-photo page.
void VEKOXUTakePhotoMainView::sdkStateDidChanged(long state) {
  VEKOXUScanMainView::sdkStateDidChanged(state);
  switch (state) {
    case VEKOXUSDKStateCaptured: {
      gfx::ImagePtr cropped;
      if (previewImg_) {
        const gfx::Size size = previewImg_->size();
        const gfx::Rect rect =
            VEKTrelisInternalConfig::shareConfig()->viewfinderRectOfPreviewRect({0, 0, size.width, size.height});
        cropped = VEKOXUImgUtil::cropImageRef(previewImg_, previewImg_->orientation(), size, rect);
      }
      // Without a captured picture, the callback still fires, with a null image.
      if (onTakePhotoDone) onTakePhotoDone(cropped, takePhotoSelf());
      break;
    }
    case VEKOXUSDKStateScanTimeout:
      // Both the camera view and the view model leave scan mode before the fallback starts.
      if (oxuView()) oxuView()->setScanMode(false);
      if (viewModel()) viewModel()->setScanMode(false);
      tryEnterTakePhotoPage();
      break;
    default:
      updateAdditionalViewsLayout(portraitFromSettings());
      break;
  }
}

// The host's alert interval is cut to whole seconds, so 2.7 gives 2 and 0.9 gives 0. With no host
// configuration or less than one second, the page moves to the take-photo state at once; otherwise
// an alert covering the page first counts down from that many seconds.
void VEKOXUTakePhotoMainView::tryEnterTakePhotoPage() {
  const auto host = VEKOXUScreenSettings::hostConfig();
  const long seconds = host ? static_cast<long>(host->takePhotoAlertViewTimeoutInterval()) : 0;
  if (seconds < 1) {
    if (viewModel()) viewModel()->setState(VEKOXUSDKStateTakePhoto);
    return;
  }
  // A countdown already shown is removed first, so a second time-out still leaves one alert and
  // one timer.
  stopAlert();
  alertView_ = std::make_shared<VEKOXUAlertView>();
  alertView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(alertView_);
  // Pinned to all four edges, the alert covers the whole page.
  ui::LayoutConstraint::activateConstraints({
      alertView_->topAnchor().constraintEqualToAnchor(topAnchor()),
      alertView_->leftAnchor().constraintEqualToAnchor(leftAnchor()),
      alertView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
      alertView_->rightAnchor().constraintEqualToAnchor(rightAnchor()),
  });
  alertView_->showWithAnimation();
  alertRemaining_ = seconds;
  alertView_->countLabel()->setText(secondsText(alertRemaining_));
  // Held weakly: the page's teardown stops the countdown instead of the countdown keeping the page.
  std::weak_ptr<VEKOXUTakePhotoMainView> weak = takePhotoSelf();
  alertTimer_ = VEKOXUTimer::create(kAlertStepSec, true, [weak](const auto&) {
    if (auto view = weak.lock()) view->alertTick();
  });
}

// Each tick shows one second less: from 3 the label reads 2s, 1s, then 0s. At 0 the alert goes and
// the page enters the take-photo state, three seconds after it showed 3s. A tick after stopAlert
// finds no alert and does nothing.
void VEKOXUTakePhotoMainView::alertTick() {
  if (!alertView_) return;
  alertRemaining_ -= 1;
  alertView_->countLabel()->setText(secondsText(alertRemaining_));
  if (alertRemaining_ > 0) return;
  stopAlert();
  if (viewModel()) viewModel()->setState(VEKOXUSDKStateTakePhoto);
}

// Each part is released only if present, so calling this again, or with no countdown, changes
// nothing.
void VEKOXUTakePhotoMainView::stopAlert() {
  if (alertTimer_) alertTimer_->invalidate();
  alertTimer_.reset();
  if (alertView_) alertView_->removeFromSuperview();
  alertView_.reset();
}

// Without a view model the tap does nothing and is not logged. Otherwise the state becomes
// capturing before the frame is requested, and then the click is logged.
void VEKOXUTakePhotoMainView::tapTakePhotoBtnAction() {
  if (!viewModel()) return;
  viewModel()->setState(VEKOXUSDKStateCapturing);
  // The page waits in the capturing state for its picture: before the camera's first frame (or
  // at once after a retake) the next frame is the one.
  oxuView()->captureCurrentOrNextFrame();
  VEKOXUEventLogManager::shared()->recordTakePhotoClickOfLog(eLogId());
}

// The picture, its scaled copy and the detection result are stored before the state moves to
// captured, because the captured case in sdkStateDidChanged crops previewImg_.
void VEKOXUTakePhotoMainView::takePhotoModeImgDidCaptured(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage,
                                                          const VEKOXUModelResultPtr& result) {
  VEKOXUScanMainView::takePhotoModeImgDidCaptured(image, scaledImage, result);
  previewImg_ = image;
  scaledImg_ = scaledImage;
  detectResultForTakePhotoMode_ = result;
  if (viewModel()) viewModel()->setState(VEKOXUSDKStateCaptured);
}

// The page finishes first. A detection result that yields an error code sends the failure callback
// with code -1 and that reason. A result without one, or no result at all, counts as a success,
// with an empty JSON value.
void VEKOXUTakePhotoMainView::tapContinueBtnAction() {
  if (!viewModel()) return;
  viewModel()->setState(VEKOXUSDKStateFinished);
  const auto reason = detectResultForTakePhotoMode_
                          ? VEKOXUFrameProcessor::errorCodeWithResult(detectResultForTakePhotoMode_)
                          : std::nullopt;
  if (reason) {
    if (onTakePhotoDetectionFaild) onTakePhotoDetectionFaild(previewImg_, scaledImg_, -1, *reason, takePhotoSelf());
  } else if (onDetectionSuccess) {
    onDetectionSuccess(previewImg_, scaledImg_, self(), json11::Json());
  }
}

// Values 1 and 2 lay out for portrait and 3 and 4 for landscape; any other value leaves the layout
// as it is.
void VEKOXUTakePhotoMainView::willTransitionToOrientation(long deviceOrientation) {
  VEKOXUScanMainView::willTransitionToOrientation(deviceOrientation);
  if (deviceOrientation == 1 || deviceOrientation == 2) updateAdditionalViewsLayout(true);
  if (deviceOrientation == 3 || deviceOrientation == 4) updateAdditionalViewsLayout(false);
}

// This acts only on the take-photo page. The shutter and the hint are each shown and laid out when
// the host's settings make them visible. The shutter keeps below the hint only in portrait with
// both visible. The camera view and the top description are shown in every case.
void VEKOXUTakePhotoMainView::updateAdditionalViewsLayout(bool portrait) {
  if (pageState() != VEKOXUSDKStateTakePhoto) return;
  const auto settings = VEKOXUScreenSettings::uiConfig();
  if (settings->takePhotoButtonVisible()) {
    if (takePhotoBtnView_) takePhotoBtnView_->setHidden(false);
    updateTakePhotoBtnViewLayout(portrait);
  }
  if (settings->takePhotoTipViewVisible()) {
    if (tpTipView_) tpTipView_->setHidden(false);
    updateTakePhotoTipViewLayout(portrait);
  }
  keepShutterBelowHint(portrait && settings->takePhotoButtonVisible() && settings->takePhotoTipViewVisible());
  oxuView()->setHidden(false);
  if (topDescView()) topDescView()->setHidden(false);
}

// The shutter is made once, with its tap held weakly, and added back if it was removed. Each
// orientation's constraints are built on first use and kept. The other orientation's set is turned
// off only when the orientation changed since the last call.
void VEKOXUTakePhotoMainView::updateTakePhotoBtnViewLayout(bool portrait) {
  if (!takePhotoBtnView_) {
    takePhotoBtnView_ = std::make_shared<VEKOXUTakePhotoButton>(portrait);
    takePhotoBtnView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::weak_ptr<VEKOXUTakePhotoMainView> weak = takePhotoSelf();
    takePhotoBtnView_->button()->addTarget(
        [weak](const auto&) {
          if (auto view = weak.lock()) view->tapTakePhotoBtnAction();
        },
        ui::kControlEventTouchUpInside);
  }
  if (!takePhotoBtnView_->superview()) addSubview(takePhotoBtnView_);
  // This is read before setPortrait, so it holds the last orientation, or the one the button was
  // made with.
  const bool wasPortrait = takePhotoBtnView_->isPortrait();
  takePhotoBtnView_->setPortrait(portrait);
  auto& box = *takePhotoBtnView_;
  if (portrait) {
    if (!wasPortrait) ui::LayoutConstraint::deactivateConstraints(tpBtnLanCons_);
    if (tpBtnPorCons_.empty()) {
      auto bottom = box.bottomAnchor().constraintEqualToAnchor(bottomAnchor());
      // At low priority the bottom pin gives way when the shutter is pushed down, while the
      // required less-or-equal pin still holds.
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      // The band never reaches past the page, so that the shutter's drop cannot push it off.
      tpBtnPorCons_ = {box.topAnchor().constraintEqualToAnchor(oxuView()->bottomAnchor()),
                       box.centerXAnchor().constraintEqualToAnchor(centerXAnchor()), bottom,
                       box.bottomAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor())};
    }
    ui::LayoutConstraint::activateConstraints(tpBtnPorCons_);
  } else {
    if (wasPortrait) ui::LayoutConstraint::deactivateConstraints(tpBtnPorCons_);
    if (tpBtnLanCons_.empty()) {
      // At low priority, the right pin gives way to the button's other constraints instead of
      // forcing it to the page's edge.
      auto right = box.rightAnchor().constraintEqualToAnchor(rightAnchor());
      right->setPriority(ui::kLayoutPriorityDefaultLow);
      tpBtnLanCons_ = {box.leftAnchor().constraintEqualToAnchor(oxuView()->rightAnchor()),
                       box.centerYAnchor().constraintEqualToAnchor(centerYAnchor()), right};
    }
    ui::LayoutConstraint::activateConstraints(tpBtnLanCons_);
  }
}

// The one constraint is made the first time it is needed and is then only switched on or off. It
// is off when not asked for or when the shutter or hint is missing. When on, it keeps the button's
// top at least 10 points under the hint.
void VEKOXUTakePhotoMainView::keepShutterBelowHint(bool below) {
  if (!below || !takePhotoBtnView_ || !tpTipView_) {
    if (shutterBelowHintCons_) shutterBelowHintCons_->setActive(false);
    return;
  }
  // A hint of three or four lines on a short screen reaches down to where the shutter sits in its
  // band: the shutter then moves down to keep below the hint.
  if (!shutterBelowHintCons_) {
    shutterBelowHintCons_ = takePhotoBtnView_->button()->topAnchor().constraintGreaterThanOrEqualToAnchor(
        tpTipView_->bottomAnchor(), kPorTipGap);
  }
  shutterBelowHintCons_->setActive(true);
}

// This works like the shutter: the hint is made once and added back if removed. Each orientation's
// constraints are built on first use and swapped only on a change. Portrait puts the hint 10
// points under the viewfinder, flush with its sides.
void VEKOXUTakePhotoMainView::updateTakePhotoTipViewLayout(bool portrait) {
  if (!tpTipView_) {
    tpTipView_ = VEKOXUTakePhotoTipView::tipWithIfPortrait(portrait);
    tpTipView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  if (!tpTipView_->superview()) addSubview(tpTipView_);
  const bool wasPortrait = tpTipView_->isPortrait();
  tpTipView_->setPortrait(portrait);
  auto& tip = *tpTipView_;
  if (portrait) {
    if (!wasPortrait) ui::LayoutConstraint::deactivateConstraints(tpTipViewLanCons_);
    if (tpTipViewPorCons_.empty()) {
      tpTipViewPorCons_ = {tip.topAnchor().constraintEqualToAnchor(oxuView()->bottomAnchor(), kPorTipGap),
                           tip.leftAnchor().constraintEqualToAnchor(oxuView()->leftAnchor()),
                           tip.rightAnchor().constraintEqualToAnchor(oxuView()->rightAnchor())};
    }
    ui::LayoutConstraint::activateConstraints(tpTipViewPorCons_);
  } else {
    if (wasPortrait) {
      ui::LayoutConstraint::deactivateConstraints(tpTipViewPorCons_);
      if (viewfinderView()) viewfinderView()->setNeedsDisplay();
    }
    if (tpTipViewLanCons_.empty()) {
      // Lying over the picture's lower edge, the hint stays inside the viewfinder's frame lines
      // (as far in as it is up); a text too long for that width takes a second line.
      tpTipViewLanCons_ = {
          tip.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
          tip.bottomAnchor().constraintEqualToAnchor(oxuView()->bottomAnchor(), -kLanTipInset),
          tip.leftAnchor().constraintGreaterThanOrEqualToAnchor(oxuView()->leftAnchor(), kLanTipInset),
          tip.rightAnchor().constraintLessThanOrEqualToAnchor(oxuView()->rightAnchor(), -kLanTipInset),
      };
    }
    ui::LayoutConstraint::activateConstraints(tpTipViewLanCons_);
  }
}
