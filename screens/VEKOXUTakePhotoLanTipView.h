#pragma once

// The built-in landscape take-photo hint: an optional green "!" badge and a one-line text, inset
// in the banner.

#include "platform/ui/label.h"

class VEKOXUTakePhotoLanTipView : public ui::View {
 public:
  VEKOXUTakePhotoLanTipView();

  const ui::ViewPtr& contentView() const { return contentView_; }
  // nullptr when the host hides the icon.
  const std::shared_ptr<ui::Label>& badgeLabel() const { return badgeLabel_; }
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

 private:
  ui::ViewPtr contentView_;
  std::shared_ptr<ui::Label> badgeLabel_;
  std::shared_ptr<ui::Label> textLabel_;
};
