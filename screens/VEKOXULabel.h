#pragma once

// A label with room around its text: its natural size grows by the padding and the text is drawn
// inside the padded rectangle. The scan screen's countdown uses one, boxed and rounded.

#include "platform/ui/label.h"

class VEKOXULabel : public ui::Label {
 public:
  explicit VEKOXULabel(const gfx::Rect& frame = {});

  // Points on each side; all 0 at first.
  const gfx::EdgeInsets& padding() const { return padding_; }
  void setPadding(const gfx::EdgeInsets& padding);

  gfx::Size intrinsicContentSize() const override;
  void drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 private:
  gfx::EdgeInsets padding_{};
};
