#pragma once

// Host preview pages that leave parts of the page out of their build, or hide them: the page with
// nothing, with every button hidden, with only the toolbar, and with only the bar to leave by.

#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUPreviewImgController.h"
#include "screens/VEKOXURetakeToolbar.h"

namespace screens_testing {

class EmptyPreviewPage : public VEKOXUPreviewImgController {
 public:
  void loadSDKUI() override {}
};
class ButtonsHiddenPreviewPage : public VEKOXUPreviewImgController {
 public:
  void loadSDKUI() override {
    VEKOXUPreviewImgController::loadSDKUI();
    navBarView()->backBtn()->setHidden(true);
    retakeToolbar()->setHidden(true);
  }
};
class ToolbarOnlyPreviewPage : public VEKOXUPreviewImgController {
 public:
  void loadSDKUI() override { updateTakePhotoToolBarLayout(portraitFromSettings()); }
};
class BarOnlyPreviewPage : public VEKOXUPreviewImgController {
 public:
  void loadSDKUI() override {
    VEKOXUPreviewImgController::loadSDKUI();
    retakeToolbar()->setHidden(true);
  }
};

}  // namespace screens_testing
