#pragma once

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/graphics/geometry.h"
#include "platform/media/capture_device.h"
#include "platform/media/capture_preview_layer.h"
#include "platform/media/capture_session.h"
#include "platform/ui/view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The generic camera view: owns a capture session with one camera input and one video-data
// output, shows the live picture in a preview layer behind its own content, and hands every frame
// to a subclass hook on a serial frame queue. It chooses the camera by position, caps the frame
// rate by the device model, switches the torch, focuses and meters on a point, watches whether
// the camera is focusing and asks for camera permission. It analyses nothing.
//
// Threads: the main thread creates it, lays it out and asks for positions, torch, start and stop;
// session changes, start, stop and focus run on the serial op queue; frames and drops arrive on
// the frame queue. Fields shared between them are atomics or sit under the view's lock.
//
// Make views with create<T>(), which runs initCameraView() once the object is complete.
class VEKCameraView : public ui::View, public media::CaptureVideoDataOutputSampleBufferDelegate {
 public:
  explicit VEKCameraView(const gfx::Rect& frame = {});
  ~VEKCameraView() override;

  template <class T = VEKCameraView>
  static std::shared_ptr<T> create(const gfx::Rect& frame = {}) {
    auto view = std::make_shared<T>(frame);
    view->initCameraView();
    return view;
  }

  // Set-up; subclasses call the base first.
  virtual void initCameraView();
  void layoutSubviews() override;

  std::shared_ptr<fnd::DispatchQueue> scanQueue() EXCLUDES(mutex_);
  std::string scanQueueName() const EXCLUDES(mutex_);
  // Only before the frame queue is first used.
  void setScanQueueName(std::string name) EXCLUDES(mutex_);
  const std::shared_ptr<fnd::DispatchQueue>& opQueue() const { return opQueue_; }

  // Session control: the work runs on the op queue; the caller returns at once.
  long currCameraPosition() const { return currCameraPosition_.load(); }
  void setCurrCameraPosition(long position);
  void startRunning();
  void stopRunning();
  bool isRunning() const;
  std::string actualSessionPreset() const EXCLUDES(mutex_);
  virtual void setActualSessionPreset(const std::string& preset);

  media::CaptureSessionPtr captureSession() const EXCLUDES(mutex_);
  std::shared_ptr<media::CaptureVideoPreviewLayer> videoPreviewLayer() const EXCLUDES(mutex_);
  media::CaptureDevicePtr currDevice() const EXCLUDES(mutex_);
  // Why the camera could not be opened the last time it was tried; nothing after a good start.
  std::optional<std::string> openFailureReason() const EXCLUDES(mutex_);

  // Devices.
  static media::CaptureDevicePtr captureDeviceWithPosition(long position);
  virtual std::string sessionPresetForDevice(const media::CaptureDevicePtr& device, long position);
  static long fpsCount();
  // The rate for a device model identifier such as "iPhone9,2".
  static long fpsCountForModel(const std::string& model);
  bool isFlashAvailable() const;
  long currTorchMode() const { return currTorchMode_.load(); }
  void setCameraFlashMode(long torchMode);
  bool isSupportFocus() const;
  void focusToPoint(gfx::Point point, long focusMode);
  bool cameraFocusing() const { return cameraFocusing_.load(); }
  virtual void setCameraFocusing(bool focusing);

  // Camera permission: callback (granted, justAsked) on the main queue; never called for an
  // unknown status.
  static void checkAVAuthorizationStatusWithBlk(std::function<void(bool granted, bool justAsked)> blk);
  // 1 when a rear camera exists, 2 when a front one does, in that order; nothing when none.
  static std::optional<std::vector<long>> avaliableCameraPositions();

  // Frames from the output (frame queue); they only forward to the hooks.
  void captureOutputDidOutputSampleBuffer(media::CaptureVideoDataOutput& output, const media::SampleBufferPtr& sample,
                                          const std::shared_ptr<media::CaptureConnection>& connection) override;
  void captureOutputDidDropSampleBuffer(media::CaptureVideoDataOutput& output, const media::SampleBufferPtr& sample,
                                        const std::shared_ptr<media::CaptureConnection>& connection) override;

 protected:
  // Hooks; the thread of each is in the comment.
  virtual void videoPreviewLayerDidCreated(const std::shared_ptr<media::CaptureVideoPreviewLayer>&) {}     // caller
  virtual void videoPreviewLayerDidLayout(const std::shared_ptr<media::CaptureVideoPreviewLayer>& layer);  // main
  virtual void beforeCameraBeginRunning() {}                                                               // op queue
  virtual void cameraBeginRunning() {}                                                                     // op queue
  virtual void cameraStopedRunning();                                                                      // op queue
  virtual void cameraDidOutputFrame(const media::SampleBufferPtr&, const std::shared_ptr<media::CaptureConnection>&) {
  }                                                                  // frame queue
  virtual void cameraDidDropFrame(const media::SampleBufferPtr&) {}  // frame queue
  virtual void cameraPositionDidChanged(long) {}                     // op queue
  // The camera could not be opened: no device at the position, an input that was refused, or a
  // start without a camera input (op queue). atStart tells a start from a position change. The
  // view has logged the failure once; a start that fails because the camera did not open passes
  // on the reason the opening gave.
  virtual void cameraDidFailToOpen(const std::string& reason, bool atStart);

 private:
  void createAndConfigPreviewLayer() EXCLUDES(mutex_);
  void configCaptureSessionForPosition(long position) EXCLUDES(mutex_);
  // Logs why the camera could not be opened, then tells the subclass.
  void reportOpenFailure(const std::string& reason, bool atStart) EXCLUDES(mutex_);
  void observeFocusMode(const media::CaptureDevicePtr& device) REQUIRES(mutex_);

  // Set once by initCameraView(), before the view is handed to any queue; constant after that.
  std::shared_ptr<fnd::DispatchQueue> opQueue_;

  // Atomic: read on every thread without the lock.
  std::atomic<long> currTorchMode_{0};
  std::atomic<bool> cameraFocusing_{false};
  std::atomic<long> currCameraPosition_{0};

  // Guarded by mutex_: written on the main thread and the op queue, read on the frame queue too.
  mutable fnd::Mutex mutex_;
  media::CaptureDevicePtr currDevice_ GUARDED_BY(mutex_);
  std::shared_ptr<media::CaptureDeviceInput> currInput_ GUARDED_BY(mutex_);
  bool hasAddedObserver_ GUARDED_BY(mutex_) = false;
  media::CaptureDevice::ObserverToken focusObserverToken_ GUARDED_BY(mutex_) = 0;
  std::shared_ptr<media::CaptureVideoPreviewLayer> videoPreviewLayer_ GUARDED_BY(mutex_);
  std::string scanQueueName_ GUARDED_BY(mutex_);
  std::shared_ptr<fnd::DispatchQueue> scanQueue_ GUARDED_BY(mutex_);
  std::string actualSessionPreset_ GUARDED_BY(mutex_);
  media::CaptureSessionPtr captureSession_ GUARDED_BY(mutex_);
  std::shared_ptr<media::CaptureVideoDataOutput> videoOutput_ GUARDED_BY(mutex_);
  std::optional<std::string> openFailure_ GUARDED_BY(mutex_);
};
