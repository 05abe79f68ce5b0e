#include "screens/VEKOXUFittingLabel.h"

#include <algorithm>
#include <cmath>

namespace {

// Text measurement is unhinted, so a text at a share of its size is that share as wide, give or
// take rounding inside the font machinery; a line that comes out a hair too wide loses its end to
// an ellipsis, so one line is fitted to a little less than the room.
constexpr double kOneLineRoomKept = 0.5;
// Halving the interval this often finds the share to within a thousandth.
constexpr int kSearchSteps = 10;

gfx::AttributedText scaled(const gfx::AttributedText& text, double scale) {
  if (scale >= 1.0) return text;
  gfx::AttributedText smaller;
  for (gfx::TextRun run : text.runs()) {
    run.font.size *= scale;
    smaller.append(std::move(run));
  }
  return smaller;
}

}  // namespace

VEKOXUFittingLabel::VEKOXUFittingLabel(double minimumScaleFactor)
    : minimumScaleFactor_(std::isfinite(minimumScaleFactor) ? std::clamp(minimumScaleFactor, 0.1, 1.0) : 1.0) {}

bool VEKOXUFittingLabel::fitsAtScale(const gfx::AttributedText& text, double width, double scale) const {
  const gfx::AttributedText shown = scaled(text, scale);
  gfx::TextLayoutOptions all;
  all.maxWidth = width;
  all.numberOfLines = 0;
  all.breakWords = false;
  const gfx::Size needed = gfx::measureText(shown, all);
  gfx::TextLayoutOptions allowed = all;
  allowed.numberOfLines = numberOfLines();
  return needed.width <= width && needed.height <= gfx::measureText(shown, allowed).height;
}

double VEKOXUFittingLabel::scaleForWidth(double width) const {
  const long lines = numberOfLines();
  if (lines == 0 || !(width > 0)) return 1.0;
  const gfx::AttributedText text = displayedText();
  // One line: its width is proportional to the fonts' size. A text that may wrap still keeps to
  // one line while shrinking that far is enough.
  const double natural = gfx::measureText(text, {}).width;
  if (!(natural > width)) return 1.0;
  const double oneLine = std::max(width - kOneLineRoomKept, 0.0) / natural;
  if (lines == 1 || oneLine >= minimumScaleFactor_) return std::max(minimumScaleFactor_, oneLine);
  if (lastFitted_ && lastFitted_->width == width && lastFitted_->lines == lines && lastFitted_->text == text) {
    return lastFitted_->scale;
  }
  double scale = 1.0;
  if (!fitsAtScale(text, width, 1.0)) {
    // Where the words break moves with the size, so the largest share that fits is searched for.
    double fits = minimumScaleFactor_, tooLarge = 1.0;
    for (int step = 0; step < kSearchSteps; ++step) {
      const double middle = (fits + tooLarge) / 2;
      (fitsAtScale(text, width, middle) ? fits : tooLarge) = middle;
    }
    scale = fits;
  }
  lastFitted_ = Fitted{width, lines, text, scale};
  return scale;
}

gfx::AttributedText VEKOXUFittingLabel::textFittedToWidth(double width) const {
  return scaled(displayedText(), scaleForWidth(width));
}

double VEKOXUFittingLabel::intrinsicHeightForWidth(double width) const {
  const long lines = numberOfLines();
  if (lines == 0 || lines == 1 || !(width > 0)) return ui::Label::intrinsicHeightForWidth(width);
  gfx::TextLayoutOptions options;
  options.maxWidth = width;
  options.numberOfLines = lines;
  return std::ceil(gfx::measureText(textFittedToWidth(width), options).height - 1.0e-6);
}

void VEKOXUFittingLabel::drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) {
  const double scale = scaleForWidth(rect.width());
  if (scale >= 1.0) {
    ui::Label::drawTextInRect(context, rect);
    return;
  }
  gfx::TextLayoutOptions options;
  options.maxWidth = rect.width();
  options.numberOfLines = numberOfLines();
  options.alignment = textAlignment();
  gfx::drawText(context, scaled(displayedText(), scale), rect, options);
}
