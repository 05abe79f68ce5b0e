#pragma once

// The built-in portrait take-photo hint: an optional icon on the left and a bold text that wraps;
// its height follows from the text.

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

class VEKOXUTakePhotoPorTipView : public ui::View {
 public:
  VEKOXUTakePhotoPorTipView();

  // nullptr when the host hides the icon.
  const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

 private:
  std::shared_ptr<ui::ImageView> iconView_;
  std::shared_ptr<ui::Label> textLabel_;
};
