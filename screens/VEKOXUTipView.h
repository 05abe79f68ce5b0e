#pragma once

// The scan tip under the viewfinder: one child per orientation (the host's, from its tip data
// source, or the built-in icon-and-text and text-on-band views), the detection messages of the scan
// screen passed on to the child shown, and the last warn code remembered so that a child shown
// after a rotation starts with the right tip.

#include "screens/VEKOXUOrientedTipContainer.h"
#include "trelis/VEKOXUDetectionDelegate.h"

#include <memory>

class VEKOXUTipView : public VEKOXUOrientedTipContainer, public VEKOXUDetectionDelegate {
 public:
  static constexpr long kNoWarnCode = -1;

  static std::shared_ptr<VEKOXUTipView> tipWithIfPortrait(bool portrait);
  explicit VEKOXUTipView(bool portrait);

  // Also re-sends the remembered warn code to the child now shown.
  void setPortrait(bool portrait) override;

  // Remembers the code and passes it on.
  void oxuOnDetectionWarn(long warnCode) override;
  void oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr& contentView) override;
  // Forgets the warn code; the child hears of the success without the picture.
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override;

  long currWarnCode() const { return currWarnCode_; }

 protected:
  ui::ViewPtr makeChild(bool portrait) override;

 private:
  // The child shown, when it listens to detection messages.
  VEKOXUDetectionDelegate* listeningChild() const;

  long currWarnCode_ = kNoWarnCode;
};
