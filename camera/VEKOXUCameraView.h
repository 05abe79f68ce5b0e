#pragma once

#include "camera/VEKCameraView.h"
#include "camera/VEKOXUFramePictures.h"
#include "camera/VEKOXUFrameProcessor.h"
#include "platform/foundation/thread_annotations.h"

#include <json11.hpp>

#include <atomic>
#include <functional>
#include <memory>

// The camera view of the document capture. Every frame is converted from 4:2:0 full range to
// ARGB, turned upright for the preview's orientation, cropped to the viewfinder (with its unseen
// margins) and scaled so its shorter side is the model input size. In scan mode the frame
// processor judges it and the view forwards warn-code changes and the captured picture; in
// take-photo mode the view keeps the latest frame until the owner takes the picture. It enlarges
// its preview so the viewfinder margins lie outside the view, sets the preview orientation at each
// start and drives auto focus.
//
// Callback threads: begin, position, warn and scan capture on the main queue (asynchronously);
// resolution, per-frame and drop on the frame queue; will-focus on the thread that starts the
// focus; the take-photo capture synchronously on the thread that asks for it (the main thread).
class VEKOXUCameraView : public VEKCameraView, public VEKOXUInternalDetectionDelegate {
 public:
  using ViewPtr = std::shared_ptr<VEKOXUCameraView>;
  using CameraBeginRunningBlk = std::function<void(const ViewPtr& view, bool running)>;
  using CameraPositionDidChangedBlk = std::function<void(const ViewPtr& view, long position)>;
  using CameraResolutionDidChangedBlk = std::function<void(const ViewPtr& view, gfx::Size resolution)>;
  using OnDetectionWarnBlk = std::function<void(long warnCode)>;
  using OnFrameDetectedBlk = std::function<void(const VEKOXUModelResultPtr& result, const gfx::ImagePtr& scaled)>;
  using OnFrameDroppedBlk = std::function<void(bool scanMode)>;
  using OnCaptureCompleteBlk = std::function<void(const gfx::ImagePtr& viewfinderImg, const gfx::ImagePtr& scaledImg,
                                                  bool isScanMode, const VEKOXUModelResultPtr& result)>;
  using WillFocusBlk = std::function<void(const ViewPtr& view, long focusMode)>;

  explicit VEKOXUCameraView(const gfx::Rect& frame = {});

  void initCameraView() override;
  void layoutSubviews() override;

  // Analysis gate: a frame is analysed (or held in take-photo mode) only while shouldDetect is
  // on, autoStopDetect is off and the viewfinder area has a width and a height.
  bool shouldDetect() const { return shouldDetect_.load(); }
  void setShouldDetect(bool on) { shouldDetect_ = on; }
  bool autoStopDetect() const { return autoStopDetect_.load(); }
  void setAutoStopDetect(bool on) { autoStopDetect_ = on; }
  bool scanMode() const { return scanMode_.load(); }
  // Leaving scan mode also starts continuous focus at the centre.
  void setScanMode(bool scanMode);
  gfx::Rect viewfinderArea() const EXCLUDES(stateMutex_);
  void setViewfinderArea(const gfx::Rect& area) EXCLUDES(stateMutex_);
  gfx::Size cameraResolution() const EXCLUDES(stateMutex_);
  void setActualSessionPreset(const std::string& preset) override;

  json11::Json timeCostInfo() const EXCLUDES(stateMutex_);
  // Take-photo mode: judges the latest frame and hands it to onCaptureComplete on this (the main)
  // thread; does nothing when there is no frame to take (the camera just started, or the last one
  // was taken).
  void captureCurrentFrame() EXCLUDES(stateMutex_);
  // The same, except that with no frame to take the next frame is taken as it arrives and handed
  // over from the main queue: for a page that waits for its picture once the shutter was tapped.
  void captureCurrentOrNextFrame() EXCLUDES(stateMutex_);
  void resetState();
  void resetScanModeState();
  void resetTakePhotoModeState();

  const std::shared_ptr<VEKOXUFrameProcessor>& frameProcessor() const { return frameProcessor_; }
  // Why the models could not be loaded at the last start; nothing when they loaded.
  std::optional<std::string> modelLoadError() const { return frameProcessor_->modelLoadError(); }

  // The eight callbacks.
  void setCameraBeginRunningBlk(CameraBeginRunningBlk blk);
  void setCameraPositionDidChangedBlk(CameraPositionDidChangedBlk blk);
  void setCameraResolutionDidChangedBlk(CameraResolutionDidChangedBlk blk);
  void setOnDetectionWarnBlk(OnDetectionWarnBlk blk);
  void setOnFrameDetectedBlk(OnFrameDetectedBlk blk);
  void setOnFrameDroppedBlk(OnFrameDroppedBlk blk);
  void setOnCaptureCompleteBlk(OnCaptureCompleteBlk blk);
  void setWillFocusBlk(WillFocusBlk blk);

  void setCameraFocusing(bool focusing) override;

  // Frame-processor delegate (frame queue).
  void onDetectionWarn(long warnCode, const VEKOXUModelResultPtr& rawResult) override;
  void onCaptureComplete(const gfx::ImagePtr& rawImg, const gfx::ImagePtr& scaledRawImg) override;

  // The image orientation and oriented frame size for a preview orientation and a frame
  // connection's orientation; nothing for an orientation the frame path cannot turn.
  struct Orientation {
    gfx::ImageOrientation image;
    gfx::Size orientedSize;
  };
  static std::optional<Orientation> orientationForPreview(long previewOrientation, long frameOrientation, int lumaWidth,
                                                          int lumaHeight);
  // The preview bounds for a view size: the view enlarged by the viewfinder margins.
  static gfx::Size enlargedPreviewSize(gfx::Size viewSize, float lrPadding, float tbPadding);

 protected:
  void videoPreviewLayerDidLayout(const std::shared_ptr<media::CaptureVideoPreviewLayer>& layer) override;
  void beforeCameraBeginRunning() override;
  void cameraBeginRunning() override;
  void cameraStopedRunning() override;
  void cameraDidOutputFrame(const media::SampleBufferPtr& sample,
                            const std::shared_ptr<media::CaptureConnection>& connection) override;
  void cameraDidDropFrame(const media::SampleBufferPtr& sample) override;
  void cameraPositionDidChanged(long position) override;
  void cameraDidFailToOpen(const std::string& reason, bool atStart) override;

 private:
  void capture(bool orNext) EXCLUDES(stateMutex_);
  struct Callbacks {
    CameraBeginRunningBlk cameraBeginRunning;
    CameraPositionDidChangedBlk cameraPositionDidChanged;
    CameraResolutionDidChangedBlk cameraResolutionDidChanged;
    OnDetectionWarnBlk onDetectionWarn;
    OnFrameDetectedBlk onFrameDetected;
    OnFrameDroppedBlk onFrameDropped;
    OnCaptureCompleteBlk onCaptureComplete;
    WillFocusBlk willFocus;
  };
  // The callbacks as last set, shared: reading them on every frame copies no callable.
  std::shared_ptr<const Callbacks> callbacks() const EXCLUDES(callbacksMutex_);
  ViewPtr self();
  void imgFromYuv(const media::BiPlanarPixelBuffer& buffer, long frameOrientation);
  void tryFocus();
  void tryContinueFocus();
  void startCentreFocus();

  // Set once by initCameraView(), before the view is handed to any queue; constant after that.
  std::shared_ptr<VEKOXUFrameProcessor> frameProcessor_;

  // Frame queue only.
  VEKOXUFramePictures framePictures_;
  VEKOXUFrameCrop spareViewfinderCrop_;

  // Atomic: flipped on the main thread, read on the frame queue for every frame.
  std::atomic<double> lastAutoFocusFinishAbsTime_{0};
  std::atomic<bool> scanMode_{true};
  std::atomic<bool> autoStopDetect_{false};
  std::atomic<bool> shouldDetect_{true};

  // Guarded by stateMutex_: the frame queue writes them, the main thread and the op queue read
  // and reset them. Costs are in seconds of media time.
  mutable fnd::Mutex stateMutex_;
  unsigned long preRWidth_ GUARDED_BY(stateMutex_) = 0;
  unsigned long preRHeight_ GUARDED_BY(stateMutex_) = 0;
  gfx::Size frameSize_ GUARDED_BY(stateMutex_);
  VEKOXUFrameCrop currViewfinderCrop_ GUARDED_BY(stateMutex_);
  gfx::ImagePtr currScaledImg_ GUARDED_BY(stateMutex_);
  bool capturePending_ GUARDED_BY(stateMutex_) = false;
  double sumFrameCostSec_ GUARDED_BY(stateMutex_) = 0;
  double sumCompressCostSec_ GUARDED_BY(stateMutex_) = 0;
  double maxCompressCostSec_ GUARDED_BY(stateMutex_) = 0;
  double minCompressCostSec_ GUARDED_BY(stateMutex_) = 0;
  long allFrameCount_ GUARDED_BY(stateMutex_) = 0;
  long modelFrameCount_ GUARDED_BY(stateMutex_) = 0;
  gfx::Size cameraResolution_ GUARDED_BY(stateMutex_);
  gfx::Rect viewfinderArea_ GUARDED_BY(stateMutex_);

  // Guarded by callbacksMutex_.
  mutable fnd::Mutex callbacksMutex_;
  std::shared_ptr<const Callbacks> callbacks_ GUARDED_BY(callbacksMutex_) = std::make_shared<const Callbacks>();
};
