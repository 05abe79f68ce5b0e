/*
 * Lays a scan-line image over a viewfinder overlay that fills the view and sweeps the line from
 * left to right across it. The overlay is the one the screen classes give for the scan-overlay
 * module, or else a plain VEKOXUOverlayView. startAnimation arms the sweep, layoutSubviews
 * installs it once there is a width and reinstalls it when the width moves by more than 0.1 point,
 * and stopAnimation removes it and hides the line.
 */
#include "screens/VEKOXUMaskView.h"

#include "screens/VEKOXUScreenClasses.h"

#include "common/VEKOXUCommUtil.h"

#include <cmath>

namespace {

constexpr double kWidthChangeThreshold = 0.1;

}  // namespace

VEKOXUMaskView::VEKOXUMaskView(const gfx::Rect& frame) : ui::View(frame) {
  scanImgView_ = std::make_shared<ui::ImageView>(VEKOXUCommUtil::imgWithName("torvane_oxu_scan"));
  scanImgView_->setContentMode(ui::ContentMode::ScaleToFill);
  scanImgView_->setFrame({});
  addSubview(scanImgView_);

  vfView_ = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypeScanOverlay);
  if (!vfView_) {
    vfView_ = std::make_shared<VEKOXUOverlayView>();
  }
  vfView_->setBackgroundColor(gfx::Color::clear());
  vfView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(vfView_);
  ui::LayoutConstraint::activateConstraints({
      vfView_->topAnchor().constraintEqualToAnchor(topAnchor()),
      vfView_->leftAnchor().constraintEqualToAnchor(leftAnchor()),
      vfView_->rightAnchor().constraintEqualToAnchor(rightAnchor()),
      vfView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
  });
}

void VEKOXUMaskView::layoutSubviews() {
  ui::View::layoutSubviews();
  vfView_->setNeedsDisplay();
  updateScanAnimation();
}

void VEKOXUMaskView::setMaskColor(std::optional<gfx::Color> color) {
  maskColor_ = color;
  vfView_->setMaskColor(color);
  vfView_->setNeedsDisplay();
}

void VEKOXUMaskView::startAnimation() {
  beginAnimating_ = true;
  scanImgView_->setHidden(false);
  updateScanAnimation();
}

void VEKOXUMaskView::stopAnimation() {
  scanImgView_->layer()->removeAnimationForKey(kSweepKey);
  scanImgView_->setHidden(true);
  isAnimating_ = false;
}

void VEKOXUMaskView::updateScanAnimation() {
  const gfx::Rect box = bounds();
  const double width = box.size.width;
  if (!(width > 0)) {
    return;
  }
  const auto image = scanImgView_->image();
  const double lineWidth = image ? image->size().width : 0;
  // The x uses the line's previous frame width: on the first layout that is still 0, so the line
  // starts at the box's left edge; later layouts start it one line width to the left, outside the
  // box.
  scanImgView_->setFrame({box.origin.x - scanImgView_->frame().size.width, 0, lineWidth, box.size.height});
  if (!beginAnimating_) {
    return;
  }
  if (isAnimating_) {
    // Example: a width going from 320 to 320.05 keeps the running sweep, while 320 to 375 restarts
    // it over the new distance.
    if (std::fabs(preWidth_ - width) > kWidthChangeThreshold) {
      scanImgView_->layer()->removeAnimationForKey(kSweepKey);
      installSweep(width);
    }
    return;
  }
  installSweep(width);
  isAnimating_ = true;
}

void VEKOXUMaskView::installSweep(double width) {
  // The line travels the width plus its own width, for example 375 + 6 = 381 for a 6-point image;
  // the width is kept for the change check.
  scanImgView_->layer()->addAnimation(moveFrom(0, width + scanImgView_->frame().size.width), kSweepKey);
  preWidth_ = width;
}

ui::BasicAnimation VEKOXUMaskView::moveFrom(double from, double to) {
  ui::BasicAnimation sweep;
  sweep.keyPath = "transform.translation.x";
  sweep.fromValue = from;
  sweep.toValue = to;
  sweep.duration = kSweepSeconds;
  // The sweep repeats forever and is not removed when a run ends, so only a removal by its key
  // stops it.
  sweep.repeatCount = ui::kRepeatForever;
  sweep.fillMode = ui::FillMode::Forwards;
  sweep.removedOnCompletion = false;
  sweep.timing = ui::TimingFunction::Linear;
  return sweep;
}
