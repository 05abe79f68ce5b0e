/*
 * Draws the viewfinder in three passes: an even-odd fill between the view's rect and a rect inset
 * by the band width, a one-point frame along that inset rect, then four four-point L-shaped marks
 * at its corners.
 */
#include "screens/VEKOXUOverlayView.h"

#include "screens/VEKOXUScreenSettings.h"

void VEKOXUOverlayView::draw(gfx::BitmapContext& context, const gfx::Rect& rect) {
  if (rect.isEmpty()) {
    return;
  }
  // For example, a 300 by 200 rect gives a 296 by 196 frame, which leaves 2 points of band on
  // every side.
  const gfx::Rect frame = rect.insetBy(kBandWidth, kBandWidth);
  // A viewfinder too small for its band is all band: no frame or marks that would turn inside out.
  const bool hasFrame = !frame.isNull() && !frame.isEmpty();

  context.saveState();
  if (maskColor_) {
    context.setFillColor(*maskColor_);
    gfx::Path band;
    band.addRect(rect);
    if (hasFrame) {
      band.addRect(frame);
    }
    context.fillPath(band, gfx::FillRule::EvenOdd);
  }
  context.restoreState();
  if (!hasFrame) {
    return;
  }

  context.setStrokeColor(VEKOXUScreenSettings::uiConfig()->viewfinderColor());
  context.setLineCap(gfx::LineCap::Square);
  context.setLineWidth(1);
  context.strokeRect(frame);

  const double l = frame.minX(), t = frame.minY(), r = frame.maxX(), b = frame.maxY();
  const double leg = kCornerLeg;
  gfx::Path marks;
  // Each mark runs one leg along a side, turns at the corner and runs one leg along the top or
  // bottom.
  marks.moveTo({l, t + leg}).lineTo({l, t}).lineTo({l + leg, t});
  marks.moveTo({l, b - leg}).lineTo({l, b}).lineTo({l + leg, b});
  marks.moveTo({r - leg, b}).lineTo({r, b}).lineTo({r, b - leg});
  marks.moveTo({r, t + leg}).lineTo({r, t}).lineTo({r - leg, t});
  context.setLineWidth(4);
  context.strokePath(marks);
}
