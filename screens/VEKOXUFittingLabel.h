#pragma once

// A label that gives way before it cuts: when its text does not fit the room the layout leaves it
// on one line, the text is drawn in proportionally smaller fonts, down to a smallest share of its
// own size; a label of a few lines then wraps between words (shrinking again if it must), and
// only text that still does not fit ends in an ellipsis. Its natural width stays that of the full-size text on one
// line, so the layout gives it all the room there is; a label of several lines gives the height
// of the text as it will be drawn. The navigation bar's title, the card side's name and the
// description above a landscape viewfinder use one.

#include <optional>

#include "platform/ui/label.h"

class VEKOXUFittingLabel : public ui::Label {
 public:
  // The smallest share of the fonts' own sizes the text may be drawn at (0 < share <= 1).
  explicit VEKOXUFittingLabel(double minimumScaleFactor);

  double minimumScaleFactor() const { return minimumScaleFactor_; }
  // The share of the fonts' sizes the text is drawn at in a width: 1 when it fits or the label
  // may take any number of lines.
  double scaleForWidth(double width) const;
  // The shown text in the fonts it is drawn in at that width.
  gfx::AttributedText textFittedToWidth(double width) const;

  double intrinsicHeightForWidth(double width) const override;
  void drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 private:
  // Whether the text at that share of its size fits the width in the label's lines, no word
  // broken.
  bool fitsAtScale(const gfx::AttributedText& text, double width, double scale) const;

  struct Fitted {
    double width;
    long lines;
    gfx::AttributedText text;
    double scale;
  };

  double minimumScaleFactor_;
  // Finding the share of a wrapped text takes several measurements; the layout asks for the same
  // width more than once a pass.
  mutable std::optional<Fitted> lastFitted_;
};
