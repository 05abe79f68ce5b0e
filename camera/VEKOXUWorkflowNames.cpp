/*
 * Turns the platform's numeric camera, torch, focus and orientation values into log names by
 * indexing fixed tables, and formats sizes as rounded "width*height" text.
 */
#include "camera/VEKOXUWorkflowNames.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace {

template <std::size_t N>
std::string nameAt(const std::array<std::string_view, N>& names, long value) {
  // Negative or too large values give "": for the three-entry tables, -1 and 3 both do.
  if (value < 0 || static_cast<std::size_t>(value) >= N) return "";
  return std::string(names[static_cast<std::size_t>(value)]);
}

constexpr std::array<std::string_view, 3> kCameraPositions{"unspecified", "back", "front"};
constexpr std::array<std::string_view, 3> kTorchModes{"off", "on", "auto"};
constexpr std::array<std::string_view, 3> kFocusModes{"locked", "autoFocus", "continuousAutoFocus"};
constexpr std::array<std::string_view, 7> kDeviceOrientations{
    "unknown", "portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight", "faceUp", "faceDown"};

}  // namespace

std::string VEKOXUWorkflowNames::cameraPosition(long position) { return nameAt(kCameraPositions, position); }
std::string VEKOXUWorkflowNames::torchMode(long torchMode) { return nameAt(kTorchModes, torchMode); }
std::string VEKOXUWorkflowNames::focusMode(long focusMode) { return nameAt(kFocusModes, focusMode); }
std::string VEKOXUWorkflowNames::deviceOrientation(long orientation) {
  return nameAt(kDeviceOrientations, orientation);
}

std::string VEKOXUWorkflowNames::size(double width, double height) {
  char text[64];
  // Zero precision rounds each side, so 1919.6 by 1080.2 gives "1920*1080".
  std::snprintf(text, sizeof text, "%.f*%.f", width, height);
  return text;
}
