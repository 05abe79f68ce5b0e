#pragma once

// What the scan tip shows for each frame verdict: the portrait icon, the text key and the
// landscape band colour; and the image and text key of a successful scan.

#include <optional>

struct VEKOXUScanTip {
  const char* iconName;
  const char* textKey;
  long bandRGB;  // shown at alpha kBandAlpha
};

class VEKOXUScanTipTable {
 public:
  static constexpr double kBandAlpha = 0.6;
  static constexpr const char* kSuccessName = "oxu_scan_successfully";

  // The tip of a warn code 0 to 4; nothing for any other code.
  static std::optional<VEKOXUScanTip> tipForWarnCode(long warnCode);
};
