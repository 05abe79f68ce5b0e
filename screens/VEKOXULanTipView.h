#pragma once

// The built-in landscape scan tip: the text on a coloured band (red for a problem, green for a
// good card), with rounded corners.

#include "trelis/VEKOXUDetectionDelegate.h"

#include "platform/ui/label.h"

class VEKOXULanTipView : public ui::View, public VEKOXUDetectionDelegate {
 public:
  VEKOXULanTipView();

  // A warn code 0 to 4 sets the band colour and text; any other code clears only the text.
  void oxuOnDetectionWarn(long warnCode) override;
  // The success text on the band the last warn code left.
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override;

  const std::shared_ptr<ui::Label>& label() const { return label_; }

 protected:
  void createSubviews();

 private:
  std::shared_ptr<ui::Label> label_;
};
