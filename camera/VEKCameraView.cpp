/*
 * Wraps a capture session in a view. Setting a camera position creates the session and its preview
 * layer on first use, then configures the output, the device input, the focus observer and the
 * frame rate as tasks on a serial op queue, where start and stop also run in the order they were
 * called. Frames arrive on a separate, lazily created serial scan queue and are passed to subclass
 * hooks. mutex_ guards the shared pointers, the queue name and the recorded open failure, which
 * are read from several queues. initCameraView must run first because it creates the op queue.
 */
#include "camera/VEKCameraView.h"

#include "platform/foundation/app_info.h"
#include "platform/foundation/log.h"
#include "platform/media/camera_permission.h"

#include <cctype>

namespace {
// The op queue's name adds ".op" to this, giving "com.vek.camera.op".
constexpr const char* kDefaultScanQueueName = "com.vek.camera";
}

VEKCameraView::VEKCameraView(const gfx::Rect& frame) : ui::View(frame) {}

VEKCameraView::~VEKCameraView() {
  // The device's observer list is safe from any thread, so nothing waits for the op queue here:
  // the last reference may well be dropped by a task running on it.
  fnd::MutexLock lock(mutex_);
  if (hasAddedObserver_ && currDevice_) currDevice_->removeFocusModeObserver(focusObserverToken_);
}

// Resets the camera state and creates the op queue from the current name; a later setScanQueueName
// does not rename the op queue, and only affects the scan queue if that queue has not been created
// yet.
void VEKCameraView::initCameraView() {
  fnd::MutexLock lock(mutex_);
  currDevice_.reset();
  currCameraPosition_ = 0;
  currTorchMode_ = 0;
  hasAddedObserver_ = false;
  cameraFocusing_ = false;
  captureSession_.reset();
  scanQueueName_ = kDefaultScanQueueName;
  opQueue_ = fnd::DispatchQueue::createSerial(scanQueueName_ + ".op");
}

void VEKCameraView::layoutSubviews() {
  ui::View::layoutSubviews();
  // Resizes the preview layer to the view on every layout pass, covering the case where the layer
  // was created while the view still had zero width.
  if (auto layer = videoPreviewLayer()) videoPreviewLayerDidLayout(layer);
}

std::shared_ptr<fnd::DispatchQueue> VEKCameraView::scanQueue() {
  fnd::MutexLock lock(mutex_);
  // Created on first use under the name set at that moment; later changes to the name do not
  // affect it.
  if (!scanQueue_) scanQueue_ = fnd::DispatchQueue::createSerial(scanQueueName_);
  return scanQueue_;
}

std::string VEKCameraView::scanQueueName() const {
  fnd::MutexLock lock(mutex_);
  return scanQueueName_;
}

void VEKCameraView::setScanQueueName(std::string name) {
  fnd::MutexLock lock(mutex_);
  scanQueueName_ = std::move(name);
}

media::CaptureSessionPtr VEKCameraView::captureSession() const {
  fnd::MutexLock lock(mutex_);
  return captureSession_;
}

std::shared_ptr<media::CaptureVideoPreviewLayer> VEKCameraView::videoPreviewLayer() const {
  fnd::MutexLock lock(mutex_);
  return videoPreviewLayer_;
}

media::CaptureDevicePtr VEKCameraView::currDevice() const {
  fnd::MutexLock lock(mutex_);
  return currDevice_;
}

std::optional<std::string> VEKCameraView::openFailureReason() const {
  fnd::MutexLock lock(mutex_);
  return openFailure_;
}

void VEKCameraView::setCurrCameraPosition(long position) {
  // Returns early when the requested position equals the one recorded after the last successful
  // configuration; a failed configuration leaves the old value, so retrying the same position is
  // not skipped.
  if (position == currCameraPosition_.load()) return;
  bool first = false;
  {
    fnd::MutexLock lock(mutex_);
    // Only the session's creation happens under the lock; the preview layer is built afterwards
    // because captureSession() and the layer assignment each take mutex_ themselves.
    if (!captureSession_) {
      captureSession_ = media::CaptureSession::create();
      first = true;
    }
  }
  if (first) createAndConfigPreviewLayer();
  auto self = std::static_pointer_cast<VEKCameraView>(shared_from_this());
  // The task holds a shared pointer, so the view stays alive until the configuration has run on
  // the op queue.
  opQueue_->async([self, position] { self->configCaptureSessionForPosition(position); });
}

void VEKCameraView::createAndConfigPreviewLayer() {
  auto layer = media::CaptureVideoPreviewLayer::create(captureSession());
  layer->setVideoGravity(media::kLayerVideoGravityResizeAspectFill);
  // The subclass hook sees the layer before it is stored and inserted.
  videoPreviewLayerDidCreated(layer);
  {
    fnd::MutexLock lock(mutex_);
    videoPreviewLayer_ = layer;
  }
  // Inserted at index 0 so the preview lies beneath every other sublayer of the view.
  this->layer()->insertSublayer(layer, 0);
  videoPreviewLayerDidLayout(layer);
}

void VEKCameraView::videoPreviewLayerDidLayout(const std::shared_ptr<media::CaptureVideoPreviewLayer>& layer) {
  const gfx::Rect viewBounds = bounds();
  // A view with zero width leaves the layer as it is; layoutSubviews sizes it once the view has
  // bounds.
  if (viewBounds.width() > 0) {
    layer->setBounds({0, 0, viewBounds.width(), viewBounds.height()});
    layer->setPosition({viewBounds.width() / 2, viewBounds.height() / 2});
  }
}

void VEKCameraView::observeFocusMode(const media::CaptureDevicePtr& device) {
  // A weak pointer keeps the device's observer from holding the view alive; any focus mode other
  // than locked counts as focusing.
  std::weak_ptr<VEKCameraView> weakSelf = std::static_pointer_cast<VEKCameraView>(shared_from_this());
  focusObserverToken_ = device->addFocusModeObserver([weakSelf](long mode) {
    if (auto self = weakSelf.lock()) self->setCameraFocusing(mode != media::kFocusModeLocked);
  });
  // Reached under mutex_ from configCaptureSessionForPosition, which keeps the token and the flag
  // consistent with the destructor's check.
  hasAddedObserver_ = true;
}

void VEKCameraView::configCaptureSessionForPosition(long position) {
  auto session = captureSession();
  if (!session) return;
  // Every return after this point calls commitConfiguration first, so begin and commit stay
  // paired.
  session->beginConfiguration();
  std::shared_ptr<media::CaptureVideoDataOutput> videoOutput;
  {
    fnd::MutexLock lock(mutex_);
    // The output is created once per view; if the session refuses it, videoOutput_ stays null and
    // the next configuration tries again.
    if (!videoOutput_) {
      auto output = media::CaptureVideoDataOutput::create();
      output->setAlwaysDiscardsLateVideoFrames(true);
      output->setPixelFormat(media::kPixelFormat420YpCbCr8BiPlanarFullRange);
      if (session->canAddOutput(output)) {
        session->addOutput(output);
        videoOutput_ = output;
      }
    }
    videoOutput = videoOutput_;
  }
  // A non-null callback queue means the delegate is already set, so it is set only once;
  // scanQueue() is called outside the lock because it takes mutex_ itself.
  if (videoOutput && !videoOutput->sampleBufferCallbackQueue()) {
    videoOutput->setSampleBufferDelegate(std::static_pointer_cast<VEKCameraView>(shared_from_this()), scanQueue());
  }
  {
    fnd::MutexLock lock(mutex_);
    // The old input is removed before the new device is looked up, so any failure below leaves the
    // session without an input, and startRunning then reports it.
    if (currInput_) {
      session->removeInput(currInput_);
      currInput_.reset();
    }
  }
  auto device = captureDeviceWithPosition(position);
  if (!device) {
    session->commitConfiguration();
    reportOpenFailure("no camera at position " + std::to_string(position), false);
    return;
  }
  {
    fnd::MutexLock lock(mutex_);
    // The focus observer moves only when the device changes; reconfiguring the same device keeps
    // the existing token.
    if (currDevice_ != device) {
      if (hasAddedObserver_ && currDevice_) currDevice_->removeFocusModeObserver(focusObserverToken_);
      hasAddedObserver_ = false;
      currDevice_ = device;
      observeFocusMode(device);
    }
  }
  session->setSessionPreset(sessionPresetForDevice(device, position));
  std::string error;
  auto input = media::CaptureDeviceInput::create(device, &error);
  if (!input || !session->canAddInput(input)) {
    session->commitConfiguration();
    // A failed create reports the error it filled in; an input that was created but refused gets a
    // fixed message instead.
    reportOpenFailure(input ? "the session refused the camera input" : error, false);
    return;
  }
  session->addInput(input);
  {
    fnd::MutexLock lock(mutex_);
    currInput_ = input;
    // A successful open clears any earlier failure so that startRunning does not report a stale
    // reason.
    openFailure_.reset();
  }
  currCameraPosition_ = position;

  // The frame duration is 1/fps, for example 1/30 s; it is applied only from the first range where
  // minFrameDuration ≤ 1/30 ≤ maxFrameDuration, and otherwise the device keeps its current
  // duration.
  const media::MediaTime frameDuration = media::makeMediaTime(1, static_cast<std::int32_t>(fpsCount()));
  for (const auto& range : device->videoSupportedFrameRateRanges()) {
    if (media::compareMediaTime(range.minFrameDuration, frameDuration) <= 0 &&
        media::compareMediaTime(frameDuration, range.maxFrameDuration) <= 0) {
      if (device->lockForConfiguration()) {
        device->setActiveVideoMinFrameDuration(frameDuration);
        device->unlockForConfiguration();
      }
      break;
    }
  }
  session->commitConfiguration();
  cameraPositionDidChanged(position);
}

void VEKCameraView::startRunning() {
  auto self = std::static_pointer_cast<VEKCameraView>(shared_from_this());
  opQueue_->async([self] {
    auto session = self->captureSession();
    // Position 0 is the value set by initCameraView and means no position has been configured yet.
    const bool notOpened = self->currCameraPosition() == 0 || !session;
    if (notOpened || session->inputs().empty()) {
      // A camera that failed to open was logged with its reason then: the start fails for that
      // same reason, told to the subclass but not logged a second time.
      if (const auto recorded = self->openFailureReason()) {
        self->cameraDidFailToOpen(*recorded, true);
      } else {
        self->reportOpenFailure(notOpened ? "no camera has been opened" : "the camera session has no camera input",
                                true);
      }
      return;
    }
    self->beforeCameraBeginRunning();
    // The session is started only if it is not already running, but both hooks are called in
    // either case.
    if (!session->isRunning()) session->startRunning();
    self->cameraBeginRunning();
  });
}

void VEKCameraView::stopRunning() {
  auto self = std::static_pointer_cast<VEKCameraView>(shared_from_this());
  opQueue_->async([self] {
    // The hook runs even when there is no session or the session was not running.
    if (auto session = self->captureSession(); session && session->isRunning()) session->stopRunning();
    self->cameraStopedRunning();
  });
}

bool VEKCameraView::isRunning() const {
  auto session = captureSession();
  return session && session->isRunning();
}

std::string VEKCameraView::actualSessionPreset() const {
  fnd::MutexLock lock(mutex_);
  return actualSessionPreset_;
}

void VEKCameraView::setActualSessionPreset(const std::string& preset) {
  media::CaptureSessionPtr session;
  {
    fnd::MutexLock lock(mutex_);
    actualSessionPreset_ = preset;
    session = captureSession_;
  }
  // The preset is applied outside the lock; the next configCaptureSessionForPosition sets the
  // preset from sessionPresetForDevice again.
  if (session) session->setSessionPreset(preset);
}

void VEKCameraView::cameraStopedRunning() { setCameraFocusing(false); }

void VEKCameraView::reportOpenFailure(const std::string& reason, bool atStart) {
  fnd::log("the camera could not be opened: %s", reason.c_str());
  cameraDidFailToOpen(reason, atStart);
}

// Records the reason that startRunning later passes to the hook instead of logging it again.
void VEKCameraView::cameraDidFailToOpen(const std::string& reason, bool) {
  fnd::MutexLock lock(mutex_);
  openFailure_ = reason;
}

media::CaptureDevicePtr VEKCameraView::captureDeviceWithPosition(long position) {
  // Discovery results are filtered again by position, and the first match is returned.
  for (const auto& device : media::CaptureDevice::discoverBuiltInWideAngleCameras(position)) {
    if (device->position() == position) return device;
  }
  return nullptr;
}

std::string VEKCameraView::sessionPresetForDevice(const media::CaptureDevicePtr&, long) {
  return media::kSessionPresetHigh;
}

long VEKCameraView::fpsCountForModel(const std::string& model) {
  const auto comma = model.find(',');
  // A model text with no comma or with more than one gives 30; otherwise leading non-digits are
  // skipped and the digit run that follows is read. For example "X6,1" gives 20, "X7,2" gives 25,
  // "X10,3" gives 30, and "X,1" reads 0 and gives 20.
  if (comma == std::string::npos || model.find(',', comma + 1) != std::string::npos) return 30;
  const std::string first = model.substr(0, comma);
  std::size_t i = 0;
  while (i < first.size() && !std::isdigit(static_cast<unsigned char>(first[i]))) ++i;
  long major = 0;
  // Reading stops once major reaches 100000, so a long run of digits cannot overflow and the later
  // digits are ignored.
  for (; i < first.size() && std::isdigit(static_cast<unsigned char>(first[i])) && major < 100000; ++i) {
    major = major * 10 + (first[i] - '0');
  }
  if (major < 7) return 20;
  return major == 7 ? 25 : 30;
}

long VEKCameraView::fpsCount() { return fpsCountForModel(fnd::appInfo().deviceModel); }

bool VEKCameraView::isFlashAvailable() const {
  auto device = currDevice();
  return device && device->isTorchAvailable();
}

void VEKCameraView::setCameraFlashMode(long torchMode) {
  auto session = captureSession();
  if (!session || !isFlashAvailable()) return;
  const auto inputs = session->inputs();
  if (inputs.empty()) return;
  auto input = std::dynamic_pointer_cast<media::CaptureDeviceInput>(inputs.front());
  // Only the session's first input is used; currTorchMode_ is recorded even if the device then
  // cannot be locked.
  if (!input || !input->device()->isTorchModeSupported(torchMode)) return;
  currTorchMode_ = torchMode;
  if (input->device()->lockForConfiguration()) {
    input->device()->setTorchMode(torchMode);
    input->device()->unlockForConfiguration();
  }
}

bool VEKCameraView::isSupportFocus() const {
  auto device = currDevice();
  if (!device) return false;
  return device->isFocusPointOfInterestSupported() || device->isFocusModeSupported(media::kFocusModeAutoFocus);
}

void VEKCameraView::focusToPoint(gfx::Point point, long focusMode) {
  auto device = currDevice();
  if (!device) return;
  // The task captures the device, not the view, so it works on the device chosen when the call was
  // made.
  opQueue_->async([device, point, focusMode] {
    if (!device->lockForConfiguration()) return;
    if (device->isFocusPointOfInterestSupported()) device->setFocusPointOfInterest(point);
    if (device->isFocusModeSupported(focusMode)) {
      device->setFocusMode(focusMode);
    } else if (focusMode != media::kFocusModeAutoFocus && device->isFocusModeSupported(media::kFocusModeAutoFocus)) {
      device->setFocusMode(media::kFocusModeAutoFocus);
    }
    if (device->isExposurePointOfInterestSupported()) device->setExposurePointOfInterest(point);
    if (device->isExposureModeSupported(media::kExposureModeContinuousAutoExposure)) {
      device->setExposureMode(media::kExposureModeContinuousAutoExposure);
    } else if (device->isExposureModeSupported(media::kExposureModeAutoExpose)) {
      device->setExposureMode(media::kExposureModeAutoExpose);
    }
    device->unlockForConfiguration();
  });
}

void VEKCameraView::setCameraFocusing(bool focusing) { cameraFocusing_ = focusing; }

void VEKCameraView::checkAVAuthorizationStatusWithBlk(std::function<void(bool granted, bool justAsked)> blk) {
  if (!blk) return;
  const long status = media::CameraPermission::authorizationStatus();
  auto main = fnd::DispatchQueue::main();
  // blk always runs on the main queue; justAsked is true only after the permission prompt, and an
  // unrecognised status never calls it.
  switch (status) {
    case media::kAuthorizationStatusAuthorized:
      main->async([blk] { blk(true, false); });
      break;
    case media::kAuthorizationStatusRestricted:
    case media::kAuthorizationStatusDenied:
      main->async([blk] { blk(false, false); });
      break;
    case media::kAuthorizationStatusNotDetermined:
      media::CameraPermission::requestAccess(
          [blk, main](bool granted) { main->async([blk, granted] { blk(granted, true); }); });
      break;
    default:
      break;
  }
}

std::optional<std::vector<long>> VEKCameraView::avaliableCameraPositions() {
  if (!media::CaptureDevice::isCameraSourceAvailable()) return std::nullopt;
  std::vector<long> positions;
  // Availability index 0 maps to the back position and 1 to the front; the result is nullopt
  // rather than an empty list when neither is available.
  if (media::CaptureDevice::isCameraDeviceAvailable(0)) positions.push_back(media::kCaptureDevicePositionBack);
  if (media::CaptureDevice::isCameraDeviceAvailable(1)) positions.push_back(media::kCaptureDevicePositionFront);
  if (positions.empty()) return std::nullopt;
  return positions;
}

void VEKCameraView::captureOutputDidOutputSampleBuffer(media::CaptureVideoDataOutput&,
                                                       const media::SampleBufferPtr& sample,
                                                       const std::shared_ptr<media::CaptureConnection>& connection) {
  // Runs on the scan queue that configCaptureSessionForPosition set as the output's callback
  // queue.
  cameraDidOutputFrame(sample, connection);
}

void VEKCameraView::captureOutputDidDropSampleBuffer(media::CaptureVideoDataOutput&,
                                                     const media::SampleBufferPtr& sample,
                                                     const std::shared_ptr<media::CaptureConnection>&) {
  cameraDidDropFrame(sample);
}
