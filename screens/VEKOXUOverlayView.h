#pragma once

// The viewfinder: a 2-point band in the mask colour along the edges, a one-point frame and four
// thick corner marks in the host's viewfinder colour. The default class of both overlay roles; a
// host may register a subclass that draws differently.

#include "platform/ui/view.h"

#include <optional>

class VEKOXUOverlayView : public ui::View {
 public:
  static constexpr double kBandWidth = 2;
  static constexpr double kCornerLeg = 20;

  VEKOXUOverlayView() = default;

  const std::optional<gfx::Color>& maskColor() const { return maskColor_; }
  virtual void setMaskColor(std::optional<gfx::Color> color) { maskColor_ = color; }

  void draw(gfx::BitmapContext& context, const gfx::Rect& rect) override;

 private:
  std::optional<gfx::Color> maskColor_;
};
