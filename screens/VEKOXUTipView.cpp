/*
 * Makes the scan tip's child for each orientation. The host's tip data source comes first, and the
 * built-in views are used when it gives none. The container relays the detection messages to the
 * child shown. Only the warn code is remembered and sent again after a swap: remaining-time
 * updates are not kept, so a new child sees none until the next one arrives.
 */
#include "screens/VEKOXUTipView.h"

#include "screens/VEKOXULanTipView.h"
#include "screens/VEKOXUPorTipView.h"
#include "screens/VEKOXUScreenSettings.h"
#include "trelis/VEKOXUTipViewDataSource.h"

std::shared_ptr<VEKOXUTipView> VEKOXUTipView::tipWithIfPortrait(bool portrait) {
  return std::make_shared<VEKOXUTipView>(portrait);
}

VEKOXUTipView::VEKOXUTipView(bool portrait) { setPortrait(portrait); }

ui::ViewPtr VEKOXUTipView::makeChild(bool portrait) {
  ui::ViewPtr child;
  auto config = VEKOXUScreenSettings::hostConfig();
  if (auto dataSource = config ? config->tipViewDataSource() : nullptr) {
    child = dataSource->oxuCreateTipView(portrait);
  }
  if (!child) {
    child = portrait ? ui::ViewPtr(std::make_shared<VEKOXUPorTipView>())
                     : ui::ViewPtr(std::make_shared<VEKOXULanTipView>());
  }
  return child;
}

// This is null when the child shown does not take detection messages; each relay then drops the
// message.
VEKOXUDetectionDelegate* VEKOXUTipView::listeningChild() const {
  return dynamic_cast<VEKOXUDetectionDelegate*>(currentChild().get());
}

void VEKOXUTipView::setPortrait(bool portrait) {
  // The base class sets the new orientation first, so the remembered code reaches the child now in
  // place.
  VEKOXUOrientedTipContainer::setPortrait(portrait);
  if (currWarnCode_ != kNoWarnCode) {
    if (auto* child = listeningChild()) {
      child->oxuOnDetectionWarn(currWarnCode_);
    }
  }
}

void VEKOXUTipView::oxuOnDetectionWarn(long warnCode) {
  currWarnCode_ = warnCode;
  if (auto* child = listeningChild()) {
    child->oxuOnDetectionWarn(warnCode);
  }
}

void VEKOXUTipView::oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr& contentView) {
  if (auto* child = listeningChild()) {
    child->oxuOnDetectionRemainTimeChanged(remainTime, totalTime, contentView);
  }
}

// The code goes back to none, so a rotation after success sends no stale warning.
void VEKOXUTipView::oxuOnDetectionSucceed(const gfx::ImagePtr& /*image*/) {
  currWarnCode_ = kNoWarnCode;
  if (auto* child = listeningChild()) {
    child->oxuOnDetectionSucceed(nullptr);
  }
}
