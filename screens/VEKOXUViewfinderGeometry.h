#pragma once

// The viewfinder's place on the capture and preview pages, which must agree so that the photo fits
// the viewfinder it was taken in.
//
// Portrait: the main view's width less the side margin ratio on each side. The ratio comes from
// the host's margin in points or from the service configuration, so it is kept in range here: a
// margin of half the screen or more would otherwise leave a viewfinder of no or negative width,
// and a negative one a viewfinder wider than the screen.
//
// Landscape: the page's height less a band for the bars above and the hint below, a card's aspect
// wide, centred across and a little below the middle.

#include <vector>

#include "platform/ui/layout_constraint.h"
#include "platform/ui/view.h"

class VEKOXUViewfinderGeometry {
 public:
  // Height to width in portrait, and width to height in landscape.
  static constexpr double kPortraitAspect = 0.625;
  static constexpr double kLandscapeAspect = 1.55;
  // Landscape: the page's height less this is the viewfinder's height; its centre lies this far
  // below the page's.
  static constexpr double kLandscapeHeightLess = 106;
  static constexpr double kLandscapeCentreBelow = 20;

  // The largest side margin ratio kept: the viewfinder keeps at least a tenth of the width.
  static constexpr float kMaxLRPaddingRatio = 0.45f;

  // 1 − 2r, in single precision, with r the ratio clamped to [0, kMaxLRPaddingRatio] (0 when it is
  // not a number).
  static float portraitWidthMultiplier(float paddingRatio);
  // The same for the runtime configuration's finalLRPaddingRatio.
  static float portraitWidthMultiplier();

  // The four landscape constraints of the viewfinder (the camera view, or the photo) in the page;
  // not activated.
  static std::vector<ui::LayoutConstraintPtr> landscapeConstraints(ui::View& viewfinder, ui::View& page);
};
