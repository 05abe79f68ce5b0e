#pragma once

// A button whose touch area can be larger than its drawn size, so that small icons stay easy to
// hit: the area grows evenly on both sides up to touchExtSize where that is larger than the bounds.

#include "platform/ui/button.h"

class VEKOXUExtButton : public ui::Button {
 public:
  VEKOXUExtButton() : ui::Button(ui::ButtonType::Custom) {}

  gfx::Size touchExtSize() const { return touchExtSize_; }
  void setTouchExtSize(gfx::Size size) { touchExtSize_ = size; }

  // The point (button coordinates) lies in the bounds grown to touchExtSize.
  bool pointInside(gfx::Point point) const override;

 private:
  gfx::Size touchExtSize_{0, 0};
};
