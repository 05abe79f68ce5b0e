#pragma once

// A one-line label that gives way before it cuts: when its text is wider than the room the layout
// leaves it, the text is drawn in proportionally smaller fonts, down to a smallest share of its
// own size, and only text that still does not fit ends in an ellipsis. Its natural size stays that
// of the full-size text, so the layout gives it all the room there is. The navigation bar's title
// and the description above a landscape viewfinder use one.

#include "platform/ui/label.h"

class VEKOXUFittingLabel : public ui::Label {
 public:
  // The smallest share of the fonts' own sizes the text may be drawn at (0 < share <= 1).
  explicit VEKOXUFittingLabel(double minimumScaleFactor);

  double minimumScaleFactor() const { return minimumScaleFactor_; }
  // The share of the fonts' sizes the text is drawn at in a width; 1 when it fits or the label
  // may wrap.
  double scaleForWidth(double width) const;

  void drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 private:
  double minimumScaleFactor_;
};
