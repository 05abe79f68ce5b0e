/*
 * Receives each camera frame on the frame queue and records its resolution. While the analysis
 * gate is open, it turns the luma and chroma planes into an upright picture, cropped to the
 * viewfinder and scaled for the model. In scan mode that picture goes to the frame processor and
 * its verdict to onFrameDetected, with timing sums kept for timeCostInfo. In take-photo mode the
 * latest crop and scaled picture are held under stateMutex_ until capture() consumes them, and
 * capturePending_ carries a request that found nothing over to the next frame. Callbacks are read
 * as an immutable shared snapshot that each setter replaces, and focus requests from warnings are
 * throttled by the time the last focus finished.
 */
#include "camera/VEKOXUCameraView.h"

#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUImgUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKTrelisUIConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/application.h"

#include <cmath>
#include <utility>

namespace {
constexpr const char* kFrameQueueName = "com.vek.oxu";
}

VEKOXUCameraView::VEKOXUCameraView(const gfx::Rect& frame) : VEKCameraView(frame) {}

VEKOXUCameraView::ViewPtr VEKOXUCameraView::self() {
  return std::static_pointer_cast<VEKOXUCameraView>(shared_from_this());
}

void VEKOXUCameraView::initCameraView() {
  VEKCameraView::initCameraView();
  setScanQueueName(kFrameQueueName);
  {
    fnd::MutexLock lock(stateMutex_);
    // Zeroing the last seen size makes the first frame of any nonzero size count as a resolution
    // change, so cameraResolutionDidChanged fires for it.
    preRWidth_ = 0;
    preRHeight_ = 0;
    frameSize_ = {};
  }
  // Created before resetScanModeState below, which calls frameProcessor_->resetState() and would
  // otherwise dereference an empty pointer.
  frameProcessor_ = std::make_shared<VEKOXUFrameProcessor>();
  // self() uses shared_from_this, so the view must already be owned by a shared_ptr when this
  // runs.
  frameProcessor_->setDelegate(std::static_pointer_cast<VEKOXUInternalDetectionDelegate>(self()));
  // The 4:2:0 conversion needs no preparation that could fail.
  resetScanModeState();
  resetTakePhotoModeState();
}

void VEKOXUCameraView::layoutSubviews() {
  VEKCameraView::layoutSubviews();
  fnd::MutexLock lock(stateMutex_);
  // Copied under the lock because imgFromYuv reads it on the frame queue to map the viewfinder
  // onto the frame.
  frameSize_ = bounds().size;
}

gfx::Size VEKOXUCameraView::enlargedPreviewSize(gfx::Size viewSize, float lrPadding, float tbPadding) {
  // Margins of half the side or more would leave nothing to show; such a side is not enlarged.
  auto enlarged = [](double side, float padding) {
    const float visible = 1.0f - 2.0f * padding;
    // A negative padding (visible above 1) or a NaN one also fails this test and leaves the side
    // as it is.
    if (!(visible > 0.0f) || !(visible <= 1.0f)) return side;
    return std::floor(static_cast<double>(static_cast<float>(side / static_cast<double>(visible))));
  };
  return {enlarged(viewSize.width, lrPadding), enlarged(viewSize.height, tbPadding)};
}

void VEKOXUCameraView::videoPreviewLayerDidLayout(const std::shared_ptr<media::CaptureVideoPreviewLayer>& layer) {
  const gfx::Size size = bounds().size;
  // A view with no width yet, or a NaN one, leaves the layer untouched until a later layout.
  if (!(size.width > 0)) return;
  auto config = VEKTrelisInternalConfig::shareConfig();
  const gfx::Size preview = enlargedPreviewSize(size, config->edgeLRPaddingRatio(), config->edgeTBPaddingRatio());
  layer->setBounds({0, 0, preview.width, preview.height});
  layer->setPosition({size.width / 2, size.height / 2});
}

void VEKOXUCameraView::setScanMode(bool scanMode) {
  scanMode_ = scanMode;
  if (!scanMode) tryContinueFocus();
}

gfx::Rect VEKOXUCameraView::viewfinderArea() const {
  fnd::MutexLock lock(stateMutex_);
  return viewfinderArea_;
}

void VEKOXUCameraView::setViewfinderArea(const gfx::Rect& area) {
  fnd::MutexLock lock(stateMutex_);
  viewfinderArea_ = area;
}

gfx::Size VEKOXUCameraView::cameraResolution() const {
  fnd::MutexLock lock(stateMutex_);
  return cameraResolution_;
}

void VEKOXUCameraView::setActualSessionPreset(const std::string& preset) {
  gfx::Size resolution;
  // Sizes are stored short side first. An unlisted preset stores a zero size, which the next frame
  // replaces with its luma plane's width and height.
  if (preset == media::kSessionPreset640x480)
    resolution = {480, 640};
  else if (preset == media::kSessionPreset1280x720)
    resolution = {720, 1280};
  else if (preset == media::kSessionPreset1920x1080)
    resolution = {1080, 1920};
  else if (preset == media::kSessionPreset3840x2160)
    resolution = {2160, 3840};
  {
    fnd::MutexLock lock(stateMutex_);
    cameraResolution_ = resolution;
  }
  VEKCameraView::setActualSessionPreset(preset);
}

json11::Json VEKOXUCameraView::timeCostInfo() const {
  fnd::MutexLock lock(stateMutex_);
  // Returns an empty object until at least one frame and one scaled frame were counted, which also
  // keeps the averages from dividing by zero. For example, 0.5 s summed over 20 frames gives an
  // avgFrameCost of 25.
  if (allFrameCount_ <= 0 || modelFrameCount_ <= 0) return json11::Json::object{};
  auto wholeMs = [](double seconds) {
    return static_cast<int>(static_cast<long>(fnd::Milliseconds(fnd::Seconds(seconds)).count()));
  };
  return json11::Json::object{
      {"avgFrameCost", wholeMs(sumFrameCostSec_ / allFrameCount_)},
      {"avgCompressCost", wholeMs(sumCompressCostSec_ / modelFrameCount_)},
      {"maxCompressCost", wholeMs(maxCompressCostSec_)},
      {"minCompressCost", wholeMs(minCompressCostSec_)},
  };
}

void VEKOXUCameraView::resetState() {
  if (scanMode()) {
    resetScanModeState();
  } else {
    resetTakePhotoModeState();
  }
}

void VEKOXUCameraView::resetScanModeState() {
  shouldDetect_ = true;
  autoStopDetect_ = false;
  // Also forces scan mode back on.
  scanMode_ = true;
  lastAutoFocusFinishAbsTime_ = 0;
  {
    fnd::MutexLock lock(stateMutex_);
    // A pending take-photo request is dropped as well.
    capturePending_ = false;
    sumFrameCostSec_ = 0;
    sumCompressCostSec_ = 0;
    allFrameCount_ = 0;
    modelFrameCount_ = 0;
  }
  frameProcessor_->resetState();
}

void VEKOXUCameraView::resetTakePhotoModeState() {
  shouldDetect_ = true;
  fnd::MutexLock lock(stateMutex_);
  // Drops the held frame, so a capture after this finds nothing until the next frame arrives.
  currViewfinderCrop_ = {};
  currScaledImg_.reset();
}

// The caller holds its own reference to the snapshot, so callbacks run without callbacksMutex_
// held and stay alive even if a setter replaces them meanwhile.
std::shared_ptr<const VEKOXUCameraView::Callbacks> VEKOXUCameraView::callbacks() const {
  fnd::MutexLock lock(callbacksMutex_);
  return callbacks_;
}

// Copy-on-write: each setter copies all the callbacks, replaces one and publishes the new
// snapshot, leaving snapshots already handed out unchanged.
#define VEK_CALLBACK_SETTER(Setter, Type, member)            \
  void VEKOXUCameraView::Setter(Type blk) {                  \
    fnd::MutexLock lock(callbacksMutex_);                    \
    auto changed = std::make_shared<Callbacks>(*callbacks_); \
    changed->member = std::move(blk);                        \
    callbacks_ = std::move(changed);                         \
  }
VEK_CALLBACK_SETTER(setCameraBeginRunningBlk, CameraBeginRunningBlk, cameraBeginRunning)
VEK_CALLBACK_SETTER(setCameraPositionDidChangedBlk, CameraPositionDidChangedBlk, cameraPositionDidChanged)
VEK_CALLBACK_SETTER(setCameraResolutionDidChangedBlk, CameraResolutionDidChangedBlk, cameraResolutionDidChanged)
VEK_CALLBACK_SETTER(setOnDetectionWarnBlk, OnDetectionWarnBlk, onDetectionWarn)
VEK_CALLBACK_SETTER(setOnFrameDetectedBlk, OnFrameDetectedBlk, onFrameDetected)
VEK_CALLBACK_SETTER(setOnFrameDroppedBlk, OnFrameDroppedBlk, onFrameDropped)
VEK_CALLBACK_SETTER(setOnCaptureCompleteBlk, OnCaptureCompleteBlk, onCaptureComplete)
VEK_CALLBACK_SETTER(setWillFocusBlk, WillFocusBlk, willFocus)
#undef VEK_CALLBACK_SETTER

void VEKOXUCameraView::cameraDidOutputFrame(const media::SampleBufferPtr& sample,
                                            const std::shared_ptr<media::CaptureConnection>& connection) {
  const auto& buffer = sample ? sample->imageBuffer() : nullptr;
  if (!buffer) return;
  // Every path past a successful lock reaches unlockBaseAddress at the end, and the plane pointers
  // read later are valid only until then.
  if (!buffer->lockBaseAddress()) return;
  const auto w = static_cast<unsigned long>(buffer->widthOfPlane(0));
  const auto h = static_cast<unsigned long>(buffer->heightOfPlane(0));
  bool changed = false;
  {
    fnd::MutexLock lock(stateMutex_);
    cameraResolution_ = {static_cast<double>(w), static_cast<double>(h)};
    changed = w != preRWidth_ || h != preRHeight_;
    preRWidth_ = w;
    preRHeight_ = h;
  }
  if (changed) {
    // Called on the frame queue, after the lock is released.
    if (const auto cb = callbacks(); cb->cameraResolutionDidChanged) {
      cb->cameraResolutionDidChanged(self(), {static_cast<double>(w), static_cast<double>(h)});
    }
  }
  const gfx::Rect area = viewfinderArea();
  // A zero-sized viewfinder, as before the owner's first layout, skips analysis.
  if (shouldDetect() && !autoStopDetect() && area.width() != 0 && area.height() != 0) {
    const double t = fnd::mediaTime();
    // Without a connection the frame orientation passed is 0, which never selects Down.
    imgFromYuv(*buffer, connection ? connection->videoOrientation() : 0);
    // Frame cost covers the whole of imgFromYuv, model work included, and is counted only in scan
    // mode.
    if (scanMode()) {
      fnd::MutexLock lock(stateMutex_);
      sumFrameCostSec_ += fnd::mediaTime() - t;
      allFrameCount_ += 1;
    }
  }
  buffer->unlockBaseAddress();
}

// Example: a 1920x1080 luma plane with preview orientation 1 gives Right and an oriented size of
// 1080x1920. Orientations 3 and 4 keep the landscape size and turn the picture Down only when the
// frame connection reports the other of the two. Any other value yields nothing, and the frame is
// skipped.
std::optional<VEKOXUCameraView::Orientation> VEKOXUCameraView::orientationForPreview(long previewOrientation,
                                                                                     long frameOrientation,
                                                                                     int lumaWidth, int lumaHeight) {
  const gfx::Size landscape{static_cast<double>(lumaWidth), static_cast<double>(lumaHeight)};
  const gfx::Size portrait{static_cast<double>(lumaHeight), static_cast<double>(lumaWidth)};
  switch (previewOrientation) {
    case 1:
      return Orientation{gfx::ImageOrientation::Right, portrait};
    // Held upside down the picture turns the other way; analysis goes on.
    case 2:
      return Orientation{gfx::ImageOrientation::Left, portrait};
    case 4:
      return Orientation{frameOrientation == 3 ? gfx::ImageOrientation::Down : gfx::ImageOrientation::Up, landscape};
    case 3:
      return Orientation{frameOrientation == 4 ? gfx::ImageOrientation::Down : gfx::ImageOrientation::Up, landscape};
    default:
      return std::nullopt;
  }
}

void VEKOXUCameraView::imgFromYuv(const media::BiPlanarPixelBuffer& buffer, long frameOrientation) {
  gfx::BiPlanarFrame frame;
  frame.width = buffer.widthOfPlane(0);
  frame.height = buffer.heightOfPlane(0);
  const std::uint8_t* luma = buffer.baseAddressOfPlane(0);
  const std::uint8_t* chroma = buffer.baseAddressOfPlane(1);
  if (!luma || !chroma || frame.width <= 0 || frame.height <= 0) return;
  frame.lumaStride = buffer.bytesPerRowOfPlane(0);
  // Each plane's span covers its stride times its own row count, so padding bytes at row ends are
  // included.
  frame.luma = {luma, static_cast<std::size_t>(frame.lumaStride) * frame.height};
  frame.chromaStride = buffer.bytesPerRowOfPlane(1);
  frame.chroma = {chroma, static_cast<std::size_t>(frame.chromaStride) * buffer.heightOfPlane(1)};

  auto preview = videoPreviewLayer();
  auto previewConnection = preview ? preview->connection() : nullptr;
  // Without the preview's orientation the crop cannot be placed, so the frame is skipped.
  if (!previewConnection) return;
  const auto orientation =
      orientationForPreview(previewConnection->videoOrientation(), frameOrientation, frame.width, frame.height);
  if (!orientation) return;

  gfx::Size viewSize;
  gfx::Rect area;
  {
    // Both are copied under one lock so the view size and the viewfinder belong to the same
    // layout.
    fnd::MutexLock lock(stateMutex_);
    viewSize = frameSize_;
    area = viewfinderArea_;
  }
  // A view not laid out yet, or a viewfinder outside the picture, gives nothing to analyse.
  const gfx::Rect crop = VEKOXUImgUtil::aspectToFillThenClip(viewSize, orientation->orientedSize, area);
  if (crop.isNull() || crop.isEmpty()) return;
  const gfx::Rect stored =
      VEKOXUFramePictures::storedRectOfShownRect(crop, orientation->image, frame.width, frame.height);
  if (stored.isNull()) return;
  // One pointer in the capture keeps the maker inside std::function's own storage (no allocation).
  const struct {
    const gfx::BiPlanarFrame& frame;
    const gfx::Rect& stored;
    gfx::ImageOrientation image;
  } cut{frame, stored, orientation->image};
  auto makeViewfinderImg = [cutPtr = &cut] {
    return VEKOXUFramePictures::viewfinderImage(cutPtr->frame, cutPtr->stored, cutPtr->image);
  };

  const double t = fnd::mediaTime();
  auto config = VEKTrelisInternalConfig::shareConfig();
  const gfx::Size scaledSize = config->scaledSizeOfRawSize(crop.size, VEKOXUScaleTypeModel);
  // Builds only the scaled picture; the full-resolution viewfinder picture is made later through
  // the maker, if at all.
  auto scaledImg = framePictures_.scaledImage(frame, stored, orientation->image, scaledSize);
  if (!scaledImg) return;

  if (scanMode()) {
    const double dt = fnd::mediaTime() - t;
    {
      fnd::MutexLock lock(stateMutex_);
      sumCompressCostSec_ += dt;
      modelFrameCount_ += 1;
      // A maximum that is not positive means no sample yet, so the first duration seeds both
      // extremes.
      if (!(maxCompressCostSec_ > 0)) {
        maxCompressCostSec_ = minCompressCostSec_ = dt;
      } else {
        if (dt > maxCompressCostSec_) maxCompressCostSec_ = dt;
        if (dt < minCompressCostSec_) minCompressCostSec_ = dt;
      }
    }
    // Checked again because the main thread may have left scan mode while the picture was scaled.
    // The frame then falls through and is held as a take-photo frame.
    if (scanMode()) {
      // processRawImg must use the maker before it returns, since the maker points into this
      // call's stack.
      auto verdict =
          frameProcessor_->processRawImg(VEKOXUFrameProcessor::RawImgMaker(makeViewfinderImg), scaledImg, true);
      // Called on the frame queue for every scan frame that reached the processor.
      if (const auto cb = callbacks(); cb->onFrameDetected) cb->onFrameDetected(verdict, scaledImg);
      return;
    }
  }
  // Take-photo mode keeps the latest frame's crop; its picture is made only if it is taken.
  if (!spareViewfinderCrop_.copy(frame, stored, orientation->image)) return;
  bool takeNow = false;
  {
    fnd::MutexLock lock(stateMutex_);
    // Swapping hands the old held crop back as the spare, so its storage is reused for the next
    // frame and the lock covers only the swap.
    std::swap(currViewfinderCrop_, spareViewfinderCrop_);
    currScaledImg_ = std::move(scaledImg);
    // Reads and clears the pending flag together, so only one frame answers a request.
    takeNow = std::exchange(capturePending_, false);
  }
  if (takeNow) {
    fnd::DispatchQueue::main()->async([weakSelf = std::weak_ptr<VEKOXUCameraView>(self())] {
      // Runs as a capture asked for with orNext, so if another capture took this frame first, the
      // request is armed again.
      if (auto view = weakSelf.lock()) view->captureCurrentOrNextFrame();
    });
  }
}

void VEKOXUCameraView::onDetectionWarn(long warnCode, const VEKOXUModelResultPtr& rawResult) {
  // A blurred result or one without a card asks for a throttled refocus in either mode. The
  // warning itself reaches the owner only in scan mode, which is checked again on the main queue.
  if (rawResult && (rawResult->isBlur() || rawResult->cardNotExists())) tryFocus();
  if (!scanMode()) return;
  std::weak_ptr<VEKOXUCameraView> weakSelf = self();
  fnd::DispatchQueue::main()->async([weakSelf, warnCode] {
    auto view = weakSelf.lock();
    if (!view || !view->scanMode()) return;
    if (const auto cb = view->callbacks(); cb->onDetectionWarn) cb->onDetectionWarn(warnCode);
  });
}

void VEKOXUCameraView::onCaptureComplete(const gfx::ImagePtr& rawImg, const gfx::ImagePtr& scaledRawImg) {
  // Closes the analysis gate, so no further frame is judged until a focus finishes or the owner
  // reopens it.
  autoStopDetect_ = true;
  std::weak_ptr<VEKOXUCameraView> weakSelf = self();
  fnd::DispatchQueue::main()->async([weakSelf, rawImg, scaledRawImg] {
    auto view = weakSelf.lock();
    if (!view) return;
    if (const auto cb = view->callbacks(); cb->onCaptureComplete) {
      // The scan path always reports isScanMode as true and no verdict.
      cb->onCaptureComplete(rawImg, scaledRawImg, true, nullptr);
    }
  });
}

void VEKOXUCameraView::captureCurrentFrame() { capture(false); }

void VEKOXUCameraView::captureCurrentOrNextFrame() { capture(true); }

void VEKOXUCameraView::capture(bool orNext) {
  if (scanMode()) return;
  VEKOXUFrameCrop crop;
  gfx::ImagePtr scaledImg;
  {
    fnd::MutexLock lock(stateMutex_);
    // Set before the emptiness check, so an orNext request that finds no frame stays pending for
    // the next one; any other call clears an earlier pending request.
    capturePending_ = orNext && !currScaledImg_;
    if (!currScaledImg_) return;
    // The crop is moved out and the slot emptied, so the same crop cannot be taken twice.
    crop = std::move(currViewfinderCrop_);
    currViewfinderCrop_ = {};
    scaledImg = currScaledImg_;
  }
  // Built outside the lock, so frames keep arriving meanwhile.
  auto viewfinderImg = crop.viewfinderImage();
  if (!viewfinderImg) {
    fnd::MutexLock lock(stateMutex_);
    // A crop that yields no picture discards the scaled picture too, and an orNext request waits
    // for the next frame instead.
    currScaledImg_.reset();
    capturePending_ = orNext;
    return;
  }
  // Judged synchronously on the calling thread.
  auto verdict = frameProcessor_->detectImage(scaledImg);
  if (const auto cb = callbacks(); cb->onCaptureComplete) {
    cb->onCaptureComplete(viewfinderImg, scaledImg, false, verdict);
  }
  // Empties the held frame, so the next capture needs a new frame.
  resetTakePhotoModeState();
}

void VEKOXUCameraView::startCentreFocus() {
  VEKCameraView::setCameraFocusing(true);
  if (const auto cb = callbacks(); cb->willFocus) cb->willFocus(self(), media::kFocusModeContinuousAutoFocus);
  focusToPoint({0.5, 0.5}, media::kFocusModeContinuousAutoFocus);
}

void VEKOXUCameraView::tryFocus() {
  if (!isSupportFocus() || cameraFocusing()) return;
  // Example: with an interval of 2000 ms and the last focus finished 1.5 s ago, elapsed is 1500 ms
  // and no focus starts. With no focus yet the stored time is 0, so the first request passes.
  const fnd::Milliseconds elapsed = fnd::Seconds(fnd::absoluteTime() - lastAutoFocusFinishAbsTime_.load());
  const fnd::Milliseconds interval(static_cast<double>(VEKTrelisInternalConfig::shareConfig()->autoFocusInterval()));
  if (!(elapsed > interval)) return;
  startCentreFocus();
}

void VEKOXUCameraView::tryContinueFocus() {
  // Unlike tryFocus, this is neither throttled nor held back by a focus in progress.
  if (!isSupportFocus()) return;
  startCentreFocus();
}

void VEKOXUCameraView::setCameraFocusing(bool focusing) {
  VEKCameraView::setCameraFocusing(focusing);
  if (!focusing) {
    // Stamps the finish time that tryFocus throttles against, and reopens the analysis gate closed
    // by a scan capture.
    lastAutoFocusFinishAbsTime_ = fnd::absoluteTime();
    autoStopDetect_ = false;
  }
}

void VEKOXUCameraView::beforeCameraBeginRunning() {
  resetState();
  const bool wasDetecting = shouldDetect();
  // While frames are already flowing, analysis is paused so that none reaches the processor while
  // its model loads.
  if (wasDetecting && isRunning()) shouldDetect_ = false;
  auto processor = frameProcessor_;
  // sync blocks this thread until initModel has run on the scan queue.
  scanQueue()->sync([processor] { processor->initModel(); });
  // Only a gate that was open before is reopened; one closed by the owner stays closed.
  if (wasDetecting) shouldDetect_ = true;
}

void VEKOXUCameraView::cameraBeginRunning() {
  // With no begin callback set, the preview orientation is not set either.
  if (!callbacks()->cameraBeginRunning) return;
  // Whether the camera runs is read now, not when the main queue gets to it.
  const bool running = isRunning();
  std::weak_ptr<VEKOXUCameraView> weakSelf = self();
  fnd::DispatchQueue::main()->async([weakSelf, running] {
    auto view = weakSelf.lock();
    if (!view) return;
    auto preview = view->videoPreviewLayer();
    auto connection = preview ? preview->connection() : nullptr;
    if (connection && connection->isVideoOrientationSupported()) {
      const long setting = VEKTrelisInternalConfig::shareConfig()->orientationSetting();
      // Settings other than auto and landscape use orientation 1. Landscape uses 4 when the status
      // bar reports 4, otherwise 3.
      long orientation = 1;
      if (setting == VEKTrelisOrientationAuto) {
        orientation = VEKOXUCommUtil::videoOrientation();
      } else if (setting == VEKTrelisOrientationLandscape) {
        orientation = ui::Application::shared().statusBarOrientation() == 4 ? 4 : 3;
      }
      connection->setVideoOrientation(orientation);
    }
    if (const auto cb = view->callbacks(); cb->cameraBeginRunning) cb->cameraBeginRunning(view, running);
  });
}

void VEKOXUCameraView::cameraStopedRunning() {
  VEKCameraView::cameraStopedRunning();
  auto processor = frameProcessor_;
  // Blocks until releaseResource has run on the scan queue.
  scanQueue()->sync([processor] { processor->releaseResource(); });
}

void VEKOXUCameraView::cameraDidDropFrame(const media::SampleBufferPtr&) {
  if (const auto cb = callbacks(); cb->onFrameDropped) cb->onFrameDropped(scanMode());
}

void VEKOXUCameraView::cameraPositionDidChanged(long position) {
  // In take-photo mode a new camera position starts continuous centre focus.
  if (!scanMode()) tryContinueFocus();
  std::weak_ptr<VEKOXUCameraView> weakSelf = self();
  fnd::DispatchQueue::main()->async([weakSelf, position] {
    auto view = weakSelf.lock();
    if (!view) return;
    if (const auto cb = view->callbacks(); cb->cameraPositionDidChanged) {
      cb->cameraPositionDidChanged(view, position);
    }
  });
}

void VEKOXUCameraView::cameraDidFailToOpen(const std::string& reason, bool atStart) {
  VEKCameraView::cameraDidFailToOpen(reason, atStart);
  if (!atStart) return;
  // The owner waits for the begin callback to show the camera; tell it the camera is not
  // running rather than leave it waiting.
  std::weak_ptr<VEKOXUCameraView> weakSelf = self();
  fnd::DispatchQueue::main()->async([weakSelf] {
    auto view = weakSelf.lock();
    if (!view) return;
    if (const auto cb = view->callbacks(); cb->cameraBeginRunning) cb->cameraBeginRunning(view, false);
  });
}
