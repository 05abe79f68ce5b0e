#include "screens/VEKOXUFittingLabel.h"

#include <algorithm>
#include <cmath>

VEKOXUFittingLabel::VEKOXUFittingLabel(double minimumScaleFactor)
    : minimumScaleFactor_(std::isfinite(minimumScaleFactor) ? std::clamp(minimumScaleFactor, 0.1, 1.0) : 1.0) {}

double VEKOXUFittingLabel::scaleForWidth(double width) const {
  if (numberOfLines() != 1) return 1.0;
  const double natural = measure(0).width;
  if (!(natural > width) || !(width > 0)) return 1.0;
  return std::max(minimumScaleFactor_, width / natural);
}

void VEKOXUFittingLabel::drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) {
  const double scale = scaleForWidth(rect.width());
  if (scale >= 1.0) {
    ui::Label::drawTextInRect(context, rect);
    return;
  }
  const gfx::AttributedText shown = displayedText();
  gfx::AttributedText smaller;
  for (gfx::TextRun run : shown.runs()) {
    run.font.size *= scale;
    smaller.append(std::move(run));
  }
  gfx::TextLayoutOptions options;
  options.maxWidth = rect.width();
  options.numberOfLines = 1;
  options.alignment = textAlignment();
  gfx::drawText(context, smaller, rect, options);
}
