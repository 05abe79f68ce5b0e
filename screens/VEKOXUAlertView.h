#pragma once

// The dimming layer with a small white card that the take-photo screen shows between a scan
// time-out and manual take-photo mode: an icon, the time-out explanation and a green seconds
// counter. The owner pins it to the page, writes the counter and removes it; it has no timer.

#include "platform/ui/label.h"
#include "platform/ui/view.h"

#include <memory>

class VEKOXUAlertView : public ui::View {
 public:
  static constexpr double kFadeSeconds = 0.3;
  static constexpr double kDimAlpha = 0.4;

  VEKOXUAlertView();

  // A new card; its counter becomes countLabel.
  ui::ViewPtr createContentView();
  // Adds a new card, centred, and fades the alert in.
  void showWithAnimation();

  const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
  void setCountLabel(std::shared_ptr<ui::Label> label) { countLabel_ = std::move(label); }

 private:
  std::shared_ptr<ui::Label> countLabel_;
};
