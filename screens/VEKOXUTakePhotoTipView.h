#pragma once

// The take-photo hint: one child per orientation, the host's (from its take-photo tip data
// source) or the built-in banner, in a container with slightly rounded, clipping corners.

#include "screens/VEKOXUOrientedTipContainer.h"

#include <memory>

class VEKOXUTakePhotoTipView : public VEKOXUOrientedTipContainer {
 public:
  static std::shared_ptr<VEKOXUTakePhotoTipView> tipWithIfPortrait(bool portrait);
  explicit VEKOXUTakePhotoTipView(bool portrait);

 protected:
  ui::ViewPtr makeChild(bool portrait) override;
};
