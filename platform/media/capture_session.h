#pragma once

// A capture session: camera inputs, outputs and the connection between them. While it runs with
// a device input and a video-data output, it takes a frame from the device's frame source once
// per frame duration of the device and hands it to the output. The frame ticks are a timer on the
// main run loop on the injectable clock, so whoever pumps that loop (a host, or a test advancing a
// manual clock) decides when frames come.
//
// Every method is safe from any thread; changes between beginConfiguration and
// commitConfiguration take effect together (no frame is taken meanwhile).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/capture_device.h"
#include "platform/media/sample_buffer.h"

namespace fnd {
class DispatchQueue;
class Timer;
}  // namespace fnd

namespace media {

// The link from an input to an output (or a preview): carries the video orientation.
class CaptureConnection {
 public:
  explicit CaptureConnection(bool orientationSupported = true, long orientation = 1)
      : orientationSupported_(orientationSupported), orientation_(orientation) {}
  bool isVideoOrientationSupported() const { return orientationSupported_; }
  // 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape left.
  long videoOrientation() const { return orientation_.load(); }
  // Ignored when orientation is not supported or the value is not 1 to 4.
  void setVideoOrientation(long orientation);

 private:
  const bool orientationSupported_;
  std::atomic<long> orientation_;
};

class CaptureInput {
 public:
  virtual ~CaptureInput() = default;
};

class CaptureDeviceInput final : public CaptureInput {
 public:
  // nullptr, with a reason in *error, when there is no device or the device refuses to open.
  static std::shared_ptr<CaptureDeviceInput> create(const CaptureDevicePtr& device, std::string* error = nullptr);
  const CaptureDevicePtr& device() const { return device_; }

 private:
  explicit CaptureDeviceInput(CaptureDevicePtr device) : device_(std::move(device)) {}
  CaptureDevicePtr device_;
};

class CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
};

class CaptureVideoDataOutput;

class CaptureVideoDataOutputSampleBufferDelegate {
 public:
  virtual ~CaptureVideoDataOutputSampleBufferDelegate() = default;
  virtual void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput& output, const SampleBufferPtr& sample,
                                                  const std::shared_ptr<CaptureConnection>& connection) = 0;
  virtual void captureOutputDidDropSampleBuffer(CaptureVideoDataOutput& output, const SampleBufferPtr& sample,
                                                const std::shared_ptr<CaptureConnection>& connection) = 0;
};

// Delivers frames to its delegate on the delegate's serial queue. With late frames discarded
// (the default), a frame that arrives while an earlier one is still queued or being handled is
// dropped and reported to the delegate's drop message instead.
class CaptureVideoDataOutput final : public CaptureOutput, public std::enable_shared_from_this<CaptureVideoDataOutput> {
 public:
  static std::shared_ptr<CaptureVideoDataOutput> create();

  bool alwaysDiscardsLateVideoFrames() const { return discardsLate_.load(); }
  void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLate_ = discards; }
  std::uint32_t pixelFormat() const { return pixelFormat_.load(); }
  // Only '420f' is produced; other formats are refused (false).
  bool setPixelFormat(std::uint32_t format);

  void setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                               std::shared_ptr<fnd::DispatchQueue> queue);
  std::shared_ptr<fnd::DispatchQueue> sampleBufferCallbackQueue() const;

  const std::shared_ptr<CaptureConnection>& connection() const { return connection_; }

  std::uint64_t deliveredFrameCount() const { return delivered_.load(); }
  std::uint64_t droppedFrameCount() const { return dropped_.load(); }

  // Called by the session for every frame it takes.
  void deliver(const SampleBufferPtr& sample);

 private:
  CaptureVideoDataOutput() = default;

  std::atomic<bool> discardsLate_{true};
  std::atomic<std::uint32_t> pixelFormat_{0x34323066};
  mutable std::mutex mutex_;
  std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate_;
  std::shared_ptr<fnd::DispatchQueue> queue_;
  // The frames come as the sensor lies: landscape with the home side on the right.
  std::shared_ptr<CaptureConnection> connection_ = std::make_shared<CaptureConnection>(true, 3);
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> create();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  void beginConfiguration();
  void commitConfiguration();

  std::vector<std::shared_ptr<CaptureInput>> inputs() const;
  std::vector<std::shared_ptr<CaptureOutput>> outputs() const;
  // One device input at a time; an input already in the session cannot be added again.
  bool canAddInput(const std::shared_ptr<CaptureInput>& input) const;
  bool addInput(const std::shared_ptr<CaptureInput>& input);
  void removeInput(const std::shared_ptr<CaptureInput>& input);
  // One video-data output at a time.
  bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
  bool addOutput(const std::shared_ptr<CaptureOutput>& output);

  std::string sessionPreset() const;
  bool canSetSessionPreset(const std::string& preset) const;
  void setSessionPreset(const std::string& preset);

  bool isRunning() const { return running_.load(); }
  void startRunning();
  void stopRunning();

  // Takes one frame now, as a tick does; false when nothing was delivered (not running, no
  // device input or output, in a configuration batch, or the source had no frame).
  bool deliverNextFrame();
  // The tick interval: the device's minimum frame duration (1/30 s without a device).
  double frameInterval() const;
  // Media time of the next tick while running (a test moves a manual clock exactly there to
  // get one frame), nothing while stopped.
  std::optional<double> nextFrameTime() const;
  // Seconds since the session started running, the time its frame source is asked for; nothing
  // while stopped.
  std::optional<double> secondsRunning() const;
  // The picture of the last frame taken, for a preview to show; it stays after the session
  // stops (the preview freezes on it), nullptr before the first frame.
  std::shared_ptr<const BiPlanarPixelBuffer> latestPicture() const;

 private:
  CaptureSession() = default;
  void scheduleTicks();

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<CaptureInput>> inputs_;
  std::vector<std::shared_ptr<CaptureOutput>> outputs_;
  std::string preset_ = kSessionPresetHigh;
  int configurationDepth_ = 0;
  std::atomic<bool> running_{false};
  double startMediaTime_ = 0.0;
  std::shared_ptr<fnd::Timer> timer_;
  std::shared_ptr<const BiPlanarPixelBuffer> latestPicture_;
};

using CaptureSessionPtr = std::shared_ptr<CaptureSession>;

}  // namespace media
