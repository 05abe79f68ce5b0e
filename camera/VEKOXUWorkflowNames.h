#pragma once

// The texts the camera component writes into its event log for the platform's numbers (camera
// position, torch mode, focus mode, device orientation; a number outside a table gives "") and
// for sizes.

#include <string>

struct VEKOXUWorkflowNames {
  static std::string cameraPosition(long position);
  static std::string torchMode(long torchMode);
  static std::string focusMode(long focusMode);
  static std::string deviceOrientation(long orientation);
  // "%.f*%.f": width and height rounded to whole numbers.
  static std::string size(double width, double height);
};
