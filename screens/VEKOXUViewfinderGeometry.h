#pragma once

// The portrait viewfinder's width on the capture and preview pages: the main view's width less the
// side margin ratio on each side. The ratio comes from the host's margin in points or from the
// service configuration, so it is kept in range here: a margin of half the screen or more would
// otherwise leave a viewfinder of no or negative width, and a negative one a viewfinder wider than
// the screen.

class VEKOXUViewfinderGeometry {
 public:
  // The largest side margin ratio kept: the viewfinder keeps at least a tenth of the width.
  static constexpr float kMaxLRPaddingRatio = 0.45f;

  // 1 − 2r, in single precision, with r the ratio clamped to [0, kMaxLRPaddingRatio] (0 when it is
  // not a number).
  static float portraitWidthMultiplier(float paddingRatio);
  // The same for the runtime configuration's finalLRPaddingRatio.
  static float portraitWidthMultiplier();
};
