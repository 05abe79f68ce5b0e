#pragma once

// Whether the pages lay out for a small screen: one whose longer side is under 667 points gets the
// tighter spacings (a lower shutter, a narrower landscape gap).

#include "common/VEKOXUCommUtil.h"

inline bool VEKOXUIsSmallScreen() {
  constexpr double kSmallScreenLongerSide = 667;
  return VEKOXUCommUtil::currScreenSize().height < kSmallScreenLongerSide;
}
