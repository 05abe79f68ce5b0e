/*
 * Pads a label by adding the insets to its natural size and shrinking the drawing rectangle by
 * them.
 */
#include "screens/VEKOXULabel.h"

VEKOXULabel::VEKOXULabel(const gfx::Rect& frame) : ui::Label(frame) {}

void VEKOXULabel::setPadding(const gfx::EdgeInsets& padding) {
  padding_ = padding;
  // The natural size depends on the padding, so the layout must measure again, and the text moves,
  // so it is redrawn.
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

gfx::Size VEKOXULabel::intrinsicContentSize() const {
  const gfx::Size size = ui::Label::intrinsicContentSize();
  return {size.width + padding_.left + padding_.right, size.height + padding_.top + padding_.bottom};
}

void VEKOXULabel::drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) {
  ui::Label::drawTextInRect(context, rect.insetBy(padding_));
}
