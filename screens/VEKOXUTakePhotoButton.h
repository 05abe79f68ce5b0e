#pragma once

// The shutter's container: in portrait as wide as the shutter image and filling the band below
// the viewfinder, in landscape as tall as the image and filling the band to its right; the
// shutter sits centred in it (in portrait on small screens 20 points lower), or, where its owner
// keeps it below something else, as near that place as the band allows.

#include "platform/ui/button.h"
#include "platform/ui/view.h"

#include <memory>
#include <vector>

class VEKOXUTakePhotoButton : public ui::View {
 public:
  explicit VEKOXUTakePhotoButton(bool portrait);

  void setPortrait(bool portrait);
  bool isPortrait() const { return portrait_; }
  const std::shared_ptr<ui::Button>& button() const { return button_; }
  void setButton(std::shared_ptr<ui::Button> button) { button_ = std::move(button); }

 private:
  std::shared_ptr<ui::Button> button_;
  bool portrait_ = false;
  std::vector<ui::LayoutConstraintPtr> porCons_;
  std::vector<ui::LayoutConstraintPtr> lanCons_;
};
