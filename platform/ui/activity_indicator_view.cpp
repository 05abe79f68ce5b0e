/*
 * Draws and spins a wait indicator. The view paints twelve fading spokes, and a layer animation
 * rotates the layer. startAnimating and stopAnimating keep animating_ and visibility in step, and
 * hidesWhenStopped decides visibility only while stopped.
 */
#include "platform/ui/activity_indicator_view.h"

#include <cmath>
#include <numbers>

namespace ui {

// The Gray style draws in gray and both white styles in white. The frame takes the intrinsic size,
// and the view starts hidden because it is not yet animating.
ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : style_(style), color_(style == ActivityIndicatorViewStyle::Gray ? gfx::Color::gray() : gfx::Color::white()) {
  gfx::Size s = intrinsicContentSize();
  setFrame({0, 0, s.width, s.height});
  setUserInteractionEnabled(false);
  setHidden(true);
}

void ActivityIndicatorView::setColor(gfx::Color color) {
  color_ = color;
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating, the view stays shown; the new setting takes effect at the next stopAnimating.
  if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
  BasicAnimation spin;
  spin.keyPath = "transform.rotation.z";
  spin.fromValue = 0.0;
  spin.toValue = 2.0 * std::numbers::pi;
  spin.duration = 1.0;
  // One full turn per second at even speed, repeating until stopAnimating removes it by its key.
  spin.repeatCount = kRepeatForever;
  spin.timing = TimingFunction::Linear;
  layer()->addAnimation(spin, "spin");
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  layer()->removeAnimationForKey("spin");
  if (hidesWhenStopped_) setHidden(true);
}

gfx::Size ActivityIndicatorView::intrinsicContentSize() const {
  return style_ == ActivityIndicatorViewStyle::WhiteLarge ? gfx::Size{37, 37} : gfx::Size{20, 20};
}

void ActivityIndicatorView::draw(gfx::BitmapContext& context, const gfx::Rect&) {
  gfx::Size s = bounds().size;
  // Example: a 37 by 37 view gives r = 18.5, a line width of 2.96 and spokes from about 8.3 to
  // 16.65 points out from the centre. A 20 by 20 view gives r = 10 and a width of 1.6; below r =
  // 9.375 the 1.5 minimum applies.
  double r = std::min(s.width, s.height) / 2.0;
  if (r <= 0) return;
  gfx::Point c{s.width / 2.0, s.height / 2.0};
  // Saved and restored so the width, cap and stroke color do not leak into later drawing on the
  // context.
  context.saveState();
  context.setLineWidth(std::max(1.5, r * 0.16));
  context.setLineCap(gfx::LineCap::Round);
  for (int i = 0; i < 12; ++i) {
    // Spokes sit 30 degrees apart, and opacity rises from 0.25 to 1 times the color's own alpha,
    // so spoke 11 is the most opaque.
    double a = i * std::numbers::pi / 6.0;
    double fade = 0.25 + 0.75 * (i / 11.0);
    context.setStrokeColor(color_.withAlpha(color_.alpha * fade));
    context.strokeLine({c.x + std::cos(a) * r * 0.45, c.y + std::sin(a) * r * 0.45},
                       {c.x + std::cos(a) * r * 0.9, c.y + std::sin(a) * r * 0.9});
  }
  context.restoreState();
}

}  // namespace ui
