/*
 * Draws plain or attributed text and measures it through a small ring of remembered sizes keyed by
 * maximum width. Setters that can change a measurement clear the ring; all of them mark the label
 * for display. Intrinsic size, sizeThatFits and intrinsicHeightForWidth all go through measure().
 */
#include "platform/ui/label.h"

#include <cmath>
#include <limits>

namespace ui {

namespace {

// Rounds up but absorbs floating-point noise: 20.0000001 becomes 20, not 21, while 20.01 becomes
// 21.
double ceilSize(double v) { return std::ceil(v - 1.0e-6); }

}  // namespace

Label::Label() {
  setUserInteractionEnabled(false);
  setContentHuggingPriority(251.0f, LayoutAxis::Horizontal);
  setContentHuggingPriority(251.0f, LayoutAxis::Vertical);
}

Label::Label(const gfx::Rect& frame) : Label() { setFrame(frame); }

void Label::changed(bool forgetMeasurements) {
  if (forgetMeasurements) measured_.fill(MeasuredSize{});
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Label::setText(std::string text) {
  // Going from attributed to plain text with the same string still counts as a change, because
  // attributed_ was set.
  const bool same = !attributed_ && text == text_;
  text_ = std::move(text);
  attributed_.reset();
  changed(!same);
}

void Label::setFont(gfx::Font font) {
  const bool same = font == font_;
  font_ = std::move(font);
  changed(!same);
}

void Label::setTextColor(gfx::Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  // An alignment change clears measurements but does not invalidate the intrinsic size.
  if (alignment != alignment_) measured_.fill(MeasuredSize{});
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(long lines) {
  // A negative line count is stored as 0.
  const long clamped = lines < 0 ? 0 : lines;
  const bool same = clamped == lines_;
  lines_ = clamped;
  changed(!same);
}

void Label::setPreferredMaxLayoutWidth(double width) {
  // Non-finite, zero or negative widths all mean no preferred width.
  preferredMaxWidth_ = std::isfinite(width) && width > 0 ? width : 0.0;
  changed(false);  // the width is part of each kept measurement
}

void Label::setAttributedText(std::optional<gfx::AttributedText> text) {
  const bool same = text == attributed_;
  attributed_ = std::move(text);
  if (attributed_) text_ = attributed_->string();
  changed(!same);
}

gfx::AttributedText Label::displayedText() const {
  if (attributed_) return *attributed_;
  if (text_.empty()) return {};
  return gfx::AttributedText(text_, font_, textColor_);
}

gfx::Size Label::measure(double maxWidth) const {
  // NaN, 0 and negative widths all share the key 0, so one cached size serves them.
  if (!(maxWidth > 0)) maxWidth = 0;  // every width that does not wrap is one measurement
  for (const MeasuredSize& m : measured_)
    if (m.maxWidth == maxWidth) return m.size;
  gfx::Size size{0, 0};
  gfx::AttributedText t = displayedText();
  if (!t.empty()) {
    gfx::TextLayoutOptions options;
    // Key 0 is measured at infinite width, meaning no wrapping.
    options.maxWidth = maxWidth > 0 ? maxWidth : std::numeric_limits<double>::infinity();
    options.numberOfLines = lines_;
    options.alignment = alignment_;
    gfx::Size s = gfx::measureText(t, options);
    size = {ceilSize(s.width), ceilSize(s.height)};
  }
  // The new size overwrites the slot after the last one written, wrapping modulo the ring size, so
  // the oldest entry is dropped.
  measured_[nextMeasured_] = MeasuredSize{maxWidth, size};
  nextMeasured_ = (nextMeasured_ + 1) % measured_.size();
  return size;
}

gfx::Size Label::intrinsicContentSize() const {
  // Single-line labels always measure unwrapped and ignore the preferred width.
  if (lines_ == 1) return measure(0);
  return measure(preferredMaxWidth_);
}

double Label::intrinsicHeightForWidth(double width) const {
  if (lines_ == 1) return measure(0).height;
  if (preferredMaxWidth_ > 0) return measure(preferredMaxWidth_).height;
  // Without a preferred width, the given width is used, at least 1, so a zero width still wraps.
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
  // Drawing wraps at the rect's own width, not at the preferred width used for measuring.
  options.maxWidth = rect.width();
  options.numberOfLines = lines_;
  options.alignment = alignment_;
  gfx::drawText(context, t, rect, options);
}

void Label::draw(gfx::BitmapContext& context, const gfx::Rect&) {
  drawTextInRect(context, textRectForBounds(bounds(), lines_));
}

}  // namespace ui
