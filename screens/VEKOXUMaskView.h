#pragma once

// The capture page's viewfinder: the overlay of the class registered for the scan-overlay role,
// and behind it a scan line that sweeps from left to right every 2 seconds while scanning. The
// sweep is a keyed, endlessly repeating layer animation under "txa"; it is installed once the
// view has a width and renewed when the width changes by more than 0.1 point (a rotation).

#include "screens/VEKOXUOverlayView.h"

#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"

#include <memory>
#include <optional>

class VEKOXUMaskView : public ui::View {
 public:
  static constexpr const char* kSweepKey = "txa";
  static constexpr double kSweepSeconds = 2.0;

  explicit VEKOXUMaskView(const gfx::Rect& frame = {});

  void layoutSubviews() override;

  const std::optional<gfx::Color>& maskColor() const { return maskColor_; }
  // Also hands the colour to the overlay.
  void setMaskColor(std::optional<gfx::Color> color);

  // Shows the line and starts the sweep (at once, or at the first layout with a width).
  void startAnimation();
  // Takes the sweep off and hides the line. A later layout may install the sweep again on the
  // hidden line; the next startAnimation only shows it.
  void stopAnimation();
  // Places the line just left of the view and installs or renews the sweep.
  void updateScanAnimation();
  // The sweep between two offsets along x.
  static ui::BasicAnimation moveFrom(double from, double to);

  const std::shared_ptr<VEKOXUOverlayView>& vfView() const { return vfView_; }
  const std::shared_ptr<ui::ImageView>& scanImgView() const { return scanImgView_; }
  bool beginAnimating() const { return beginAnimating_; }
  bool isAnimating() const { return isAnimating_; }
  double preWidth() const { return preWidth_; }

 private:
  void installSweep(double width);

  std::shared_ptr<VEKOXUOverlayView> vfView_;
  std::shared_ptr<ui::ImageView> scanImgView_;
  bool beginAnimating_ = false;
  bool isAnimating_ = false;
  double preWidth_ = 0;
  std::optional<gfx::Color> maskColor_;
};
