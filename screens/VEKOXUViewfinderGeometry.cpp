/*
 * Works out the viewfinder's size and place on the page.
 */
#include "screens/VEKOXUViewfinderGeometry.h"

#include "common/VEKTrelisInternalConfig.h"

#include <algorithm>
#include <cmath>

float VEKOXUViewfinderGeometry::portraitWidthMultiplier(float paddingRatio) {
  // The NaN case is checked apart because std::clamp with NaN gives NaN back. For example, 0.1
  // gives 0.8, 0.6 is cut to 0.45 and gives 0.1, and −0.2 gives 1.
  const float ratio = std::isnan(paddingRatio) ? 0.0f : std::clamp(paddingRatio, 0.0f, kMaxLRPaddingRatio);
  return 1.0f - 2.0f * ratio;
}

float VEKOXUViewfinderGeometry::portraitWidthMultiplier() {
  return portraitWidthMultiplier(VEKTrelisInternalConfig::shareConfig()->finalLRPaddingRatio());
}

std::vector<ui::LayoutConstraintPtr> VEKOXUViewfinderGeometry::landscapeConstraints(ui::View& viewfinder,
                                                                                    ui::View& page) {
  // For a page 390 points high, the viewfinder is 284 high and 440.2 wide, with its centre 20
  // points below the page's.
  return {
      viewfinder.heightAnchor().constraintEqualToAnchor(page.heightAnchor(), 1.0, -kLandscapeHeightLess),
      viewfinder.widthAnchor().constraintEqualToAnchor(viewfinder.heightAnchor(), kLandscapeAspect, 0),
      viewfinder.centerYAnchor().constraintEqualToAnchor(page.centerYAnchor(), kLandscapeCentreBelow),
      viewfinder.centerXAnchor().constraintEqualToAnchor(page.centerXAnchor()),
  };
}
