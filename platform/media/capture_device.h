#pragma once

// Camera devices: what each one can do (torch, focus and exposure points and modes, frame-rate
// ranges), its current settings, and what it films. Settings change only while the device is
// locked for configuration; the lock can be made to fail.
//
// A device is fixed to the phone, as a real camera is. Its frame source is the scene in front of
// the phone as the screen shows it upright (a synthetic scene, or photographs as they were taken);
// the sensor's frame is that scene turned by the way the simulated phone is held (ui::Device). The
// sensor lies as a landscape phone with the home side on the right holds it (video orientation
// 3): held so, the sensor's frame is the scene itself; held upright, the scene turned a quarter
// anticlockwise, which the preview turns back. So a card keeps lying as it lies in the world
// whichever way the phone is turned.
// The focus mode is observable: observers run on the thread that changes it, as the camera
// framework reports from its own threads.
//
// The process's cameras are a list the host (or a test) installs; discovery reads that list.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/media/camera_types.h"
#include "platform/media/frame_source.h"

namespace media {

class CaptureDevice : public std::enable_shared_from_this<CaptureDevice> {
 public:
  struct Description {
    std::string uniqueID;
    long position = kCaptureDevicePositionBack;
    bool hasTorch = false;
    std::vector<long> torchModes;
    bool focusPointOfInterestSupported = false;
    std::vector<long> focusModes;
    bool exposurePointOfInterestSupported = false;
    std::vector<long> exposureModes;
    std::vector<FrameRateRange> frameRateRanges;
    // A device the system refuses to open as an input (in use by another process, say).
    bool refusesInput = false;
  };

  // A back camera with torch, focus and exposure points, every mode and 1 to 30 frames per second.
  static Description fullFeaturedDescription(long position);

  static std::shared_ptr<CaptureDevice> create(Description description, std::shared_ptr<FrameSource> source);

  // Discovery over the installed cameras.
  static std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType();
  static std::vector<std::shared_ptr<CaptureDevice>> discoverBuiltInWideAngleCameras(long position);
  static void setSystemDevices(std::vector<std::shared_ptr<CaptureDevice>> devices);
  // Whether the device has a camera at all, and one at the rear (0) or front (1).
  static bool isCameraSourceAvailable();
  static bool isCameraDeviceAvailable(long pickerDevice);

  const std::string& uniqueID() const { return description_.uniqueID; }
  long position() const { return description_.position; }
  bool refusesInput() const { return description_.refusesInput; }
  // The scene the device films (upright, as the screen shows it).
  const std::shared_ptr<FrameSource>& frameSource() const { return source_; }
  // The sensor's frame at the time: the scene turned by the phone's orientation. Face up, face
  // down and unknown keep the way the phone was last held (upright at first). nullptr when the
  // source has nothing to show.
  std::shared_ptr<BiPlanarPixelBuffer> sensorFrameAtTime(double secondsSinceStart);

  // Configuration lock.
  [[nodiscard]] bool lockForConfiguration(std::string* error = nullptr);
  void unlockForConfiguration();
  void setLockFailsForTesting(bool fails);

  // Torch.
  bool hasTorch() const { return description_.hasTorch; }
  bool isTorchAvailable() const { return description_.hasTorch; }
  bool isTorchModeSupported(long mode) const;
  long torchMode() const;
  // Ignored (false) unless locked and supported.
  bool setTorchMode(long mode);
  // The torch lights only while its device feeds a session: the session puts it out when it lets
  // the device go (no configuration lock needed).
  void torchOutOfSession();

  // Focus.
  bool isFocusPointOfInterestSupported() const { return description_.focusPointOfInterestSupported; }
  bool isFocusModeSupported(long mode) const;
  gfx::Point focusPointOfInterest() const;
  bool setFocusPointOfInterest(gfx::Point point);
  long focusMode() const;
  bool setFocusMode(long mode);
  // The lens settled: the device goes back to the locked focus mode by itself.
  void finishFocusing();

  using FocusModeObserver = std::function<void(long newMode)>;
  using ObserverToken = std::uint64_t;
  ObserverToken addFocusModeObserver(FocusModeObserver observer);
  void removeFocusModeObserver(ObserverToken token);
  std::size_t focusModeObserverCount() const;

  // Exposure.
  bool isExposurePointOfInterestSupported() const { return description_.exposurePointOfInterestSupported; }
  bool isExposureModeSupported(long mode) const;
  gfx::Point exposurePointOfInterest() const;
  bool setExposurePointOfInterest(gfx::Point point);
  long exposureMode() const;
  bool setExposureMode(long mode);

  // Frame rate of the active format.
  const std::vector<FrameRateRange>& videoSupportedFrameRateRanges() const { return description_.frameRateRanges; }
  MediaTime activeVideoMinFrameDuration() const;
  bool setActiveVideoMinFrameDuration(MediaTime duration);

 private:
  CaptureDevice(Description description, std::shared_ptr<FrameSource> source);
  void changeFocusMode(long mode);

  const Description description_;
  const std::shared_ptr<FrameSource> source_;
  mutable std::mutex mutex_;
  bool locked_ = false;
  bool lockFails_ = false;
  long torchMode_ = kTorchModeOff;
  long focusMode_ = kFocusModeLocked;
  long exposureMode_ = kExposureModeLocked;
  gfx::Point focusPoint_{0.5, 0.5};
  gfx::Point exposurePoint_{0.5, 0.5};
  MediaTime minFrameDuration_{1, 30};
  // The phone's last upright or landscape orientation, and the last frame turned for it (a source
  // hands out the same buffer while its picture stays, so most frames are turned once).
  long heldOrientation_ = 1;
  struct SensorFrame {
    std::shared_ptr<BiPlanarPixelBuffer> scene;
    int clockwiseDegrees = 0;
    std::shared_ptr<BiPlanarPixelBuffer> sensor;
  };
  SensorFrame lastSensorFrame_;
  struct Observer {
    ObserverToken token;
    std::shared_ptr<FocusModeObserver> observer;
  };
  std::vector<Observer> observers_;
  ObserverToken nextToken_ = 1;
};

using CaptureDevicePtr = std::shared_ptr<CaptureDevice>;

}  // namespace media
