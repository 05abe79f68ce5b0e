/*
 * Keeps the process-wide list of installed cameras behind one mutex and filters it for discovery,
 * and gives each device its own settings behind a per-device mutex. Setters for torch, focus,
 * exposure and frame duration succeed only between a successful lockForConfiguration and
 * unlockForConfiguration, and only for what the description supports. Sensor frames come from the
 * frame source, turned by the phone's held orientation and cached so an unchanged scene buffer is
 * turned once per angle. Focus-mode changes, from setFocusMode or finishFocusing, reach observers
 * after the mutex is released.
 */
#include "platform/media/capture_device.h"

#include <algorithm>

#include "platform/ui/device.h"

namespace media {

namespace {

// Function-local statics are built on first use, and that first use is thread-safe, so discovery
// can run from any thread before any list is installed.
std::mutex& systemDevicesMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read or replaced only while systemDevicesMutex is held.
std::vector<CaptureDevicePtr>& systemDevices() {
  static std::vector<CaptureDevicePtr> devices;
  return devices;
}

bool contains(const std::vector<long>& values, long value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// How far the sensor's frame is turned (clockwise) from the scene for a way of holding the phone:
// the inverse of the turn the preview gives the frame for the same orientation.
int sensorTurnForOrientation(long orientation) {
  // Held upright (1) gives 270, held as the sensor lies (3) gives 0, so that frame is returned
  // untouched; values outside 1 to 4 never reach here from sensorFrameAtTime.
  switch (orientation) {
    case 1:
      return 270;
    case 2:
      return 90;
    case 4:
      return 180;
    default:
      return 0;
  }
}

}  // namespace

CaptureDevice::Description CaptureDevice::fullFeaturedDescription(long position) {
  Description description;
  // Any position other than front, unspecified included, gets the back identifier; the position
  // itself is stored as given.
  description.uniqueID = position == kCaptureDevicePositionFront ? "camera.front" : "camera.back";
  description.position = position;
  description.hasTorch = true;
  description.torchModes = {kTorchModeOff, kTorchModeOn, kTorchModeAuto};
  description.focusPointOfInterestSupported = true;
  description.focusModes = {kFocusModeLocked, kFocusModeAutoFocus, kFocusModeContinuousAutoFocus};
  description.exposurePointOfInterestSupported = true;
  description.exposureModes = {kExposureModeLocked, kExposureModeAutoExpose, kExposureModeContinuousAutoExposure};
  // Minimum duration 1/30 s and maximum 1 s, that is 30 down to 1 frames per second.
  description.frameRateRanges = {{makeMediaTime(1, 30), makeMediaTime(1, 1)}};
  return description;
}

CaptureDevice::CaptureDevice(Description description, std::shared_ptr<FrameSource> source)
    : description_(std::move(description)), source_(std::move(source)) {}

std::shared_ptr<CaptureDevice> CaptureDevice::create(Description description, std::shared_ptr<FrameSource> source) {
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<CaptureDevice>(new CaptureDevice(std::move(description), std::move(source)));
}

std::vector<CaptureDevicePtr> CaptureDevice::devicesWithMediaType() {
  std::lock_guard lock(systemDevicesMutex());
  // Returns a copy, so callers iterate without the lock and a later setSystemDevices does not
  // change what they hold.
  return systemDevices();
}

std::vector<CaptureDevicePtr> CaptureDevice::discoverBuiltInWideAngleCameras(long position) {
  std::vector<CaptureDevicePtr> found;
  for (const auto& device : devicesWithMediaType()) {
    // Unspecified matches every device.
    if (position == kCaptureDevicePositionUnspecified || device->position() == position) found.push_back(device);
  }
  return found;
}

void CaptureDevice::setSystemDevices(std::vector<CaptureDevicePtr> devices) {
  std::lock_guard lock(systemDevicesMutex());
  systemDevices() = std::move(devices);
}

bool CaptureDevice::isCameraSourceAvailable() { return !devicesWithMediaType().empty(); }

bool CaptureDevice::isCameraDeviceAvailable(long pickerDevice) {
  // Picker 0 maps to back (1), 1 to front (2), anything else to -1.
  const long position = pickerDevice == 0   ? kCaptureDevicePositionBack
                        : pickerDevice == 1 ? kCaptureDevicePositionFront
                                            : -1;
  // The position check turns the -1 case into false even if some device carried position -1;
  // picker 5 gives false.
  return !discoverBuiltInWideAngleCameras(position).empty() && position > 0;
}

std::shared_ptr<BiPlanarPixelBuffer> CaptureDevice::sensorFrameAtTime(double secondsSinceStart) {
  auto scene = source_ ? source_->frameAtTime(secondsSinceStart) : nullptr;
  if (!scene) return nullptr;
  // Read before taking mutex_, so the device's lock is not held while asking ui::Device.
  const long orientation = ui::Device::current().orientation();
  std::lock_guard lock(mutex_);
  // Face up, face down and unknown leave the last held orientation in place.
  if (orientation >= 1 && orientation <= 4) heldOrientation_ = orientation;
  const int degrees = sensorTurnForOrientation(heldOrientation_);
  // The scene buffer itself is returned and the cache is left alone.
  if (degrees == 0) return scene;
  // Keyed by buffer identity and angle: the same scene after turning the phone from upright (270)
  // to 4 (180) is turned again.
  if (lastSensorFrame_.scene != scene || lastSensorFrame_.clockwiseDegrees != degrees) {
    lastSensorFrame_ = {scene, degrees, scene->turned(degrees)};
  }
  return lastSensorFrame_.sensor;
}

bool CaptureDevice::lockForConfiguration(std::string* error) {
  std::lock_guard lock(mutex_);
  // Not reentrant: a second lock while locked fails just as a forced failure does.
  if (lockFails_ || locked_) {
    if (error) *error = "the device could not be locked for configuration";
    return false;
  }
  locked_ = true;
  return true;
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  // Unlocking an unlocked device does nothing harmful.
  locked_ = false;
}

void CaptureDevice::setLockFailsForTesting(bool fails) {
  std::lock_guard lock(mutex_);
  lockFails_ = fails;
}

bool CaptureDevice::isTorchModeSupported(long mode) const {
  // A mode listed in torchModes is still unsupported when hasTorch is false.
  return description_.hasTorch && contains(description_.torchModes, mode);
}

long CaptureDevice::torchMode() const {
  std::lock_guard lock(mutex_);
  return torchMode_;
}

bool CaptureDevice::setTorchMode(long mode) {
  std::lock_guard lock(mutex_);
  // isTorchModeSupported reads only the constant description and takes no lock, so calling it
  // under mutex_ cannot deadlock.
  if (!locked_ || !isTorchModeSupported(mode)) return false;
  torchMode_ = mode;
  return true;
}

void CaptureDevice::torchOutOfSession() {
  std::lock_guard lock(mutex_);
  torchMode_ = kTorchModeOff;
}

bool CaptureDevice::isFocusModeSupported(long mode) const { return contains(description_.focusModes, mode); }

gfx::Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}

bool CaptureDevice::setFocusPointOfInterest(gfx::Point point) {
  std::lock_guard lock(mutex_);
  if (!locked_ || !description_.focusPointOfInterestSupported) return false;
  focusPoint_ = point;
  return true;
}

long CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focusMode_;
}

// The check runs under the lock, which is released before changeFocusMode takes the non-recursive
// mutex again.
bool CaptureDevice::setFocusMode(long mode) {
  {
    std::lock_guard lock(mutex_);
    if (!locked_ || !isFocusModeSupported(mode)) return false;
  }
  changeFocusMode(mode);
  return true;
}

// Skips both the configuration lock and the supported-mode check.
void CaptureDevice::finishFocusing() { changeFocusMode(kFocusModeLocked); }

void CaptureDevice::changeFocusMode(long mode) {
  std::vector<std::shared_ptr<FocusModeObserver>> snapshot;
  {
    std::lock_guard lock(mutex_);
    focusMode_ = mode;
    // Copying the shared pointers lets an observer remove itself mid-loop; observers removed or
    // added during this round do not change who is called in it.
    for (const auto& entry : observers_) snapshot.push_back(entry.observer);
  }
  // Outside the lock: an observer may read the device or remove itself.
  for (const auto& observer : snapshot) (*observer)(mode);
}

CaptureDevice::ObserverToken CaptureDevice::addFocusModeObserver(FocusModeObserver observer) {
  std::lock_guard lock(mutex_);
  // Kept behind a shared pointer so a snapshot keeps the function alive after removal.
  observers_.push_back({nextToken_, std::make_shared<FocusModeObserver>(std::move(observer))});
  // Tokens start at 1 and only grow, so a removed token is never handed out again.
  return nextToken_++;
}

void CaptureDevice::removeFocusModeObserver(ObserverToken token) {
  std::lock_guard lock(mutex_);
  // An unknown or already removed token removes nothing.
  std::erase_if(observers_, [token](const Observer& entry) { return entry.token == token; });
}

std::size_t CaptureDevice::focusModeObserverCount() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

bool CaptureDevice::isExposureModeSupported(long mode) const { return contains(description_.exposureModes, mode); }

gfx::Point CaptureDevice::exposurePointOfInterest() const {
  std::lock_guard lock(mutex_);
  return exposurePoint_;
}

bool CaptureDevice::setExposurePointOfInterest(gfx::Point point) {
  std::lock_guard lock(mutex_);
  if (!locked_ || !description_.exposurePointOfInterestSupported) return false;
  exposurePoint_ = point;
  return true;
}

long CaptureDevice::exposureMode() const {
  std::lock_guard lock(mutex_);
  return exposureMode_;
}

bool CaptureDevice::setExposureMode(long mode) {
  std::lock_guard lock(mutex_);
  if (!locked_ || !isExposureModeSupported(mode)) return false;
  exposureMode_ = mode;
  return true;
}

MediaTime CaptureDevice::activeVideoMinFrameDuration() const {
  std::lock_guard lock(mutex_);
  return minFrameDuration_;
}

bool CaptureDevice::setActiveVideoMinFrameDuration(MediaTime duration) {
  std::lock_guard lock(mutex_);
  // Only the signs are checked: (1, 15) is accepted and makes the session tick every 1/15 s after
  // its next reschedule, while (0, 30) or (1, 0) is refused.
  if (!locked_ || duration.timescale <= 0 || duration.value <= 0) return false;
  minFrameDuration_ = duration;
  return true;
}

}  // namespace media
