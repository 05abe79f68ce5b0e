#pragma once

// Orientation numbers shared by the device, the interface and the camera's video: the same
// number always names the same physical pose.

namespace ui {

// Device orientation 0..6; interface orientation 0..4 (no face up/down).
inline constexpr long kOrientationUnknown = 0;
inline constexpr long kOrientationPortrait = 1;
inline constexpr long kOrientationPortraitUpsideDown = 2;
inline constexpr long kOrientationLandscapeHomeRight = 3;
inline constexpr long kOrientationLandscapeHomeLeft = 4;
inline constexpr long kDeviceOrientationFaceUp = 5;
inline constexpr long kDeviceOrientationFaceDown = 6;

// Interface orientation masks: bit (1 << orientation).
inline constexpr unsigned long kOrientationMaskPortrait = 1ul << 1;            // 2
inline constexpr unsigned long kOrientationMaskPortraitUpsideDown = 1ul << 2;  // 4
inline constexpr unsigned long kOrientationMaskLandscapeHomeRight = 1ul << 3;  // 8
inline constexpr unsigned long kOrientationMaskLandscapeHomeLeft = 1ul << 4;   // 16
inline constexpr unsigned long kOrientationMaskLandscape = 24;
inline constexpr unsigned long kOrientationMaskAll = 30;
inline constexpr unsigned long kOrientationMaskAllButUpsideDown = 26;

inline constexpr bool isPortraitOrientation(long o) { return o == 1 || o == 2; }
inline constexpr bool isLandscapeOrientation(long o) { return o == 3 || o == 4; }
inline constexpr bool isValidInterfaceOrientation(long o) { return o >= 1 && o <= 4; }
inline constexpr unsigned long orientationMaskFor(long o) { return isValidInterfaceOrientation(o) ? (1ul << o) : 0ul; }

}  // namespace ui
