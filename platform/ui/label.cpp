#include "platform/ui/label.h"

#include <cmath>
#include <limits>

namespace ui {

namespace {

double ceilSize(double v) { return std::ceil(v - 1.0e-6); }

}  // namespace

Label::Label() {
  setUserInteractionEnabled(false);
  setContentHuggingPriority(251.0f, LayoutAxis::Horizontal);
  setContentHuggingPriority(251.0f, LayoutAxis::Vertical);
}

Label::Label(const gfx::Rect& frame) : Label() { setFrame(frame); }

void Label::changed() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  text_ = std::move(text);
  attributed_.reset();
  changed();
}

void Label::setFont(gfx::Font font) {
  font_ = std::move(font);
  changed();
}

void Label::setTextColor(gfx::Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(long lines) {
  lines_ = lines < 0 ? 0 : lines;
  changed();
}

void Label::setPreferredMaxLayoutWidth(double width) {
  preferredMaxWidth_ = std::isfinite(width) && width > 0 ? width : 0.0;
  changed();
}

void Label::setAttributedText(std::optional<gfx::AttributedText> text) {
  attributed_ = std::move(text);
  if (attributed_) text_ = attributed_->string();
  changed();
}

gfx::AttributedText Label::displayedText() const {
  if (attributed_) return *attributed_;
  if (text_.empty()) return {};
  return gfx::AttributedText(text_, font_, textColor_);
}

gfx::Size Label::measure(double maxWidth) const {
  gfx::AttributedText t = displayedText();
  if (t.empty()) return {0, 0};
  gfx::TextLayoutOptions options;
  options.maxWidth = maxWidth > 0 ? maxWidth : std::numeric_limits<double>::infinity();
  options.numberOfLines = lines_;
  options.alignment = alignment_;
  gfx::Size s = gfx::measureText(t, options);
  return {ceilSize(s.width), ceilSize(s.height)};
}

gfx::Size Label::intrinsicContentSize() const {
  if (lines_ == 1) return measure(0);
  return measure(preferredMaxWidth_);
}

double Label::intrinsicHeightForWidth(double width) const {
  if (lines_ == 1) return measure(0).height;
  if (preferredMaxWidth_ > 0) return measure(preferredMaxWidth_).height;
  return measure(std::max(width, 1.0)).height;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
  double width = lines_ == 1 ? 0 : (size.width > 0 ? size.width : preferredMaxWidth_);
  gfx::Size s = measure(width);
  return s;
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds, long) const { return bounds; }

void Label::drawTextInRect(gfx::BitmapContext& context, const gfx::Rect& rect) {
  gfx::AttributedText t = displayedText();
  if (t.empty() || rect.isEmpty()) return;
  gfx::TextLayoutOptions options;
  options.maxWidth = rect.width();
  options.numberOfLines = lines_;
  options.alignment = alignment_;
  gfx::drawText(context, t, rect, options);
}

void Label::draw(gfx::BitmapContext& context, const gfx::Rect&) {
  drawTextInRect(context, textRectForBounds(bounds(), lines_));
}

}  // namespace ui
