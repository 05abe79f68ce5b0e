#pragma once

#include "platform/ui/view.h"

// The host's maker of the take-photo hint, held weakly by its configuration
// (takePhotoTipViewDataSource). The hint asks it at most once per orientation.
class VEKOXUTakePhotoTipViewDataSource {
 public:
  virtual ~VEKOXUTakePhotoTipViewDataSource() = default;

  // The hint view for portrait (YES) or landscape (NO); nullptr keeps the built-in one.
  virtual ui::ViewPtr oxuCreateTakePhotoTipView(bool isPortrait) {
    (void)isPortrait;
    return nullptr;
  }
};
