/*
 * Implements the connection, device input, video-data output and session. A running session holds
 * at most one input and one output, and a repeating timer on the main run loop calls
 * deliverNextFrame, which asks the device for its sensor frame at the seconds since start, stores
 * it as the latest picture and hands it to the output. The output copies its delegate and queue
 * under its mutex and posts the frame, or a drop report when late frames are discarded and one is
 * still in flight, onto that queue. The tick period follows the device's minimum frame duration
 * and is rebuilt on start and on an outermost commit while running.
 */
#include "platform/media/capture_session.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"

namespace media {

void CaptureConnection::setVideoOrientation(long orientation) {
  // A value such as 5 is ignored; values given to the constructor are not range-checked.
  if (orientationSupported_ && orientation >= 1 && orientation <= 4) orientation_ = orientation;
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::create(const CaptureDevicePtr& device, std::string* error) {
  if (!device) {
    if (error) *error = "no capture device";
    return nullptr;
  }
  // The device's description decides this refusal.
  if (device->refusesInput()) {
    if (error) *error = "the capture device " + device->uniqueID() + " cannot be opened";
    return nullptr;
  }
  return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

std::shared_ptr<CaptureVideoDataOutput> CaptureVideoDataOutput::create() {
  return std::shared_ptr<CaptureVideoDataOutput>(new CaptureVideoDataOutput());
}

bool CaptureVideoDataOutput::setPixelFormat(std::uint32_t format) {
  // Any other format returns false and keeps the previous one.
  if (format != kPixelFormat420YpCbCr8BiPlanarFullRange) return false;
  pixelFormat_ = format;
  return true;
}

void CaptureVideoDataOutput::setSampleBufferDelegate(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                                     std::shared_ptr<fnd::DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

std::shared_ptr<fnd::DispatchQueue> CaptureVideoDataOutput::sampleBufferCallbackQueue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void CaptureVideoDataOutput::deliver(const SampleBufferPtr& sample) {
  std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate;
  std::shared_ptr<fnd::DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    queue = queue_;
  }
  // With no queue or a vanished delegate the frame is counted neither delivered nor dropped.
  if (!queue || delegate.expired()) return;
  // The block keeps the output alive until it runs; create guarantees shared ownership, which
  // shared_from_this needs.
  auto self = shared_from_this();
  auto connection = connection_;
  // inFlight_ counts posted blocks not yet finished: if frame 2 arrives while frame 1 is still
  // queued or being handled, frame 2 is dropped and dropped_ goes from 0 to 1.
  if (discardsLate_.load() && inFlight_->load() > 0) {
    ++dropped_;
    queue->async([self, delegate, sample, connection] {
      if (auto target = delegate.lock()) target->captureOutputDidDropSampleBuffer(*self, sample, connection);
    });
    return;
  }
  // Raised before posting so a frame arriving before the block runs already sees it.
  ++*inFlight_;
  ++delivered_;
  queue->async([self, delegate, sample, connection, inFlight = inFlight_] {
    if (auto target = delegate.lock()) target->captureOutputDidOutputSampleBuffer(*self, sample, connection);
    // Lowered even if the delegate died meanwhile, so later frames are not dropped forever.
    --*inFlight;
  });
}

std::shared_ptr<CaptureSession> CaptureSession::create() {
  return std::shared_ptr<CaptureSession>(new CaptureSession());
}

CaptureSession::~CaptureSession() {
  // The timer's closure holds only a weak pointer, so it never keeps the session alive;
  // invalidating stops further ticks.
  if (timer_) timer_->invalidate();
}

void CaptureSession::beginConfiguration() {
  std::lock_guard lock(mutex_);
  ++configurationDepth_;
}

void CaptureSession::commitConfiguration() {
  bool reschedule = false;
  {
    std::lock_guard lock(mutex_);
    // A commit without a matching begin is clamped at zero.
    if (configurationDepth_ > 0) --configurationDepth_;
    // Begin, begin, commit leaves depth 1 and no reschedule; the second commit reaches 0 and
    // reschedules if running.
    reschedule = configurationDepth_ == 0 && running_.load();
  }
  // A new device may run at another rate.
  if (reschedule) scheduleTicks();
}

std::vector<std::shared_ptr<CaptureInput>> CaptureSession::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureInput>& input) const {
  std::lock_guard lock(mutex_);
  // A second input, even the same one, fails because the list is no longer empty.
  return input && inputs_.empty();
}

bool CaptureSession::addInput(const std::shared_ptr<CaptureInput>& input) {
  std::lock_guard lock(mutex_);
  if (!input || !inputs_.empty()) return false;
  inputs_.push_back(input);
  return true;
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureInput>& input) {
  {
    std::lock_guard lock(mutex_);
    // An input not in the session changes nothing, torch included.
    if (std::erase(inputs_, input) == 0) return;
  }
  // Runs after the session mutex is released, taking only the device's own mutex.
  if (auto deviceInput = std::dynamic_pointer_cast<CaptureDeviceInput>(input); deviceInput && deviceInput->device()) {
    deviceInput->device()->torchOutOfSession();
  }
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
  std::lock_guard lock(mutex_);
  return output && outputs_.empty();
}

bool CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
  std::lock_guard lock(mutex_);
  if (!output || !outputs_.empty()) return false;
  outputs_.push_back(output);
  return true;
}

std::string CaptureSession::sessionPreset() const {
  std::lock_guard lock(mutex_);
  return preset_;
}

bool CaptureSession::canSetSessionPreset(const std::string& preset) const {
  for (const char* known : {kSessionPresetHigh, kSessionPreset640x480, kSessionPreset1280x720, kSessionPreset1920x1080,
                            kSessionPreset3840x2160}) {
    if (preset == known) return true;
  }
  return false;
}

void CaptureSession::setSessionPreset(const std::string& preset) {
  // An unknown preset is silently ignored.
  if (!canSetSessionPreset(preset)) return;
  std::lock_guard lock(mutex_);
  preset_ = preset;
}

double CaptureSession::frameInterval() const {
  std::lock_guard lock(mutex_);
  for (const auto& input : inputs_) {
    if (auto deviceInput = std::dynamic_pointer_cast<CaptureDeviceInput>(input)) {
      // A device at (1, 15) gives 0.0667 s; the first device input with a positive duration wins.
      const double seconds = deviceInput->device()->activeVideoMinFrameDuration().seconds();
      if (seconds > 0) return seconds;
    }
  }
  return 1.0 / 30.0;
}

std::optional<double> CaptureSession::nextFrameTime() const {
  std::lock_guard lock(mutex_);
  // timer_ can still be empty just after startRunning sets running_ and before scheduleTicks
  // installs it.
  if (!running_.load() || !timer_) return std::nullopt;
  return timer_->fireDate();
}

std::optional<double> CaptureSession::secondsRunning() const {
  std::lock_guard lock(mutex_);
  if (!running_.load()) return std::nullopt;
  return fnd::mediaTime() - startMediaTime_;
}

void CaptureSession::startRunning() {
  {
    std::lock_guard lock(mutex_);
    // A second start keeps the original start time.
    if (running_.load()) return;
    running_ = true;
    startMediaTime_ = fnd::mediaTime();
  }
  scheduleTicks();
}

void CaptureSession::stopRunning() {
  std::shared_ptr<fnd::Timer> timer;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    // Taken out under the lock and invalidated outside it; the latest picture is kept.
    timer = std::exchange(timer_, nullptr);
  }
  if (timer) timer->invalidate();
}

void CaptureSession::scheduleTicks() {
  // frameInterval takes mutex_ itself, so it is read before locking here.
  const double interval = frameInterval();
  std::weak_ptr<CaptureSession> weakSelf = weak_from_this();
  auto timer = fnd::Timer::create(interval, true, [weakSelf](const std::shared_ptr<fnd::Timer>&) {
    if (auto self = weakSelf.lock()) self->deliverNextFrame();
  });
  std::shared_ptr<fnd::Timer> previous;
  {
    std::lock_guard lock(mutex_);
    // If stopRunning ran meanwhile, the new timer is dropped without reaching the run loop.
    if (!running_.load()) return;
    previous = std::exchange(timer_, timer);
  }
  // The old timer is invalidated so only one tick source feeds the session.
  if (previous) previous->invalidate();
  fnd::RunLoop::main().addTimer(timer);
}

std::shared_ptr<const BiPlanarPixelBuffer> CaptureSession::latestPicture() const {
  std::lock_guard lock(mutex_);
  return latestPicture_;
}

bool CaptureSession::deliverNextFrame() {
  CaptureDevicePtr device;
  std::shared_ptr<CaptureVideoDataOutput> output;
  double started = 0.0;
  {
    std::lock_guard lock(mutex_);
    if (!running_.load() || configurationDepth_ > 0) return false;
    for (const auto& input : inputs_) {
      if (auto deviceInput = std::dynamic_pointer_cast<CaptureDeviceInput>(input)) device = deviceInput->device();
    }
    for (const auto& candidate : outputs_) {
      if (auto video = std::dynamic_pointer_cast<CaptureVideoDataOutput>(candidate)) output = video;
    }
    // Copied so the clock is read and the device asked without holding the session mutex.
    started = startMediaTime_;
  }
  if (!device || !output) return false;
  const double time = fnd::mediaTime() - started;
  auto pixels = device->sensorFrameAtTime(time);
  if (!pixels) return false;
  {
    std::lock_guard lock(mutex_);
    // Stored before delivery, so the preview shows it even when the output drops the frame.
    latestPicture_ = pixels;
  }
  output->deliver(std::make_shared<const SampleBuffer>(std::move(pixels), time));
  return true;
}

}  // namespace media
