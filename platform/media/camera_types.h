#pragma once

// Numbers of the camera framework that the capture code keys on, in the platform's numbering, and
// the small time value the framework measures frame durations in.

#include <cstdint>

namespace media {

// Camera position.
inline constexpr long kCaptureDevicePositionUnspecified = 0;
inline constexpr long kCaptureDevicePositionBack = 1;
inline constexpr long kCaptureDevicePositionFront = 2;

// Torch mode.
inline constexpr long kTorchModeOff = 0;
inline constexpr long kTorchModeOn = 1;
inline constexpr long kTorchModeAuto = 2;

// Focus mode.
inline constexpr long kFocusModeLocked = 0;
inline constexpr long kFocusModeAutoFocus = 1;
inline constexpr long kFocusModeContinuousAutoFocus = 2;

// Exposure mode.
inline constexpr long kExposureModeLocked = 0;
inline constexpr long kExposureModeAutoExpose = 1;
inline constexpr long kExposureModeContinuousAutoExposure = 2;

// Camera authorisation status.
inline constexpr long kAuthorizationStatusNotDetermined = 0;
inline constexpr long kAuthorizationStatusRestricted = 1;
inline constexpr long kAuthorizationStatusDenied = 2;
inline constexpr long kAuthorizationStatusAuthorized = 3;

// Pixel format '420f': a luma plane, then one plane of interleaved Cb, Cr at half resolution,
// full range.
inline constexpr std::uint32_t kPixelFormat420YpCbCr8BiPlanarFullRange = 0x34323066;

// Session presets.
inline constexpr const char* kSessionPresetHigh = "AVCaptureSessionPresetHigh";
inline constexpr const char* kSessionPreset640x480 = "AVCaptureSessionPreset640x480";
inline constexpr const char* kSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
inline constexpr const char* kSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
inline constexpr const char* kSessionPreset3840x2160 = "AVCaptureSessionPreset3840x2160";

// A rational time: value / timescale seconds.
struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 1;

  double seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
};

inline MediaTime makeMediaTime(std::int64_t value, std::int32_t timescale) { return {value, timescale}; }

// -1, 0 or 1 as a is shorter than, equal to or longer than b (compared exactly, without rounding).
inline int compareMediaTime(const MediaTime& a, const MediaTime& b) {
  const long double left = static_cast<long double>(a.value) * b.timescale;
  const long double right = static_cast<long double>(b.value) * a.timescale;
  return left < right ? -1 : (left > right ? 1 : 0);
}

// A range of frame durations a device format supports.
struct FrameRateRange {
  MediaTime minFrameDuration;  // the fastest rate
  MediaTime maxFrameDuration;  // the slowest rate
};

}  // namespace media
