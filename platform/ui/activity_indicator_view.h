/*
 * Declares the indicator view: its style fixes the size and default color, and startAnimating and
 * stopAnimating drive the spin and visibility.
 */
#pragma once

// A spinning wait indicator: twelve spokes; hidden while stopped when hidesWhenStopped.

#include "platform/ui/view.h"

namespace ui {

// WhiteLarge is 37 points square, while White and Gray are 20.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::WhiteLarge);

  ActivityIndicatorViewStyle style() const { return style_; }
  gfx::Color color() const { return color_; }
  void setColor(gfx::Color color);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  gfx::Size intrinsicContentSize() const override;
  void draw(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 private:
  ActivityIndicatorViewStyle style_;
  gfx::Color color_;
  // True by default, so a new indicator stays hidden until it is started.
  bool hidesWhenStopped_ = true;
  // Tracks only the start and stop calls made on this view.
  bool animating_ = false;
};

}  // namespace ui
