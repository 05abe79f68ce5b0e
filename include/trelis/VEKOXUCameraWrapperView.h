#pragma once

// The camera component for hosts with screens of their own. Embed it in a view of yours, start
// scan mode or photo mode with a small configuration and a delegate, and follow the capture
// through the delegate's messages; every session ends with exactly one VEKTrelisResult.
//
//   auto camera = VEKOXUCameraWrapperView::create({0, 0, 360, 640});
//   hostView->addSubview(camera);
//   std::string logId = camera->startScanModeWithConfig(scanConfig, myScanDelegate);
//
// Scan mode judges every camera frame, counts down the configuration's detection time-out and
// uploads the first good card held still. Photo mode waits for capturePhoto, shows the photo over
// the camera picture, and uploads it on useCapturedPhoto (or drops it on discardCapturedPhoto).
// The component draws nothing else: tips, buttons and the countdown display are the host's.
// Each start is one capture session with its own event log, saved and queued for upload when the
// session ends (or when the component is released while a session runs).
//
// Call it on the main thread only; delegate messages arrive there too. Delegates and
// configurations are the host's: delegates are held weakly, configurations by reference (a
// change after the start shows at the next countdown restart and in the upload's request).
// Starting a mode while a session runs closes the running session's log as forced closed; the
// old session's delegate hears nothing more from it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"
#include "trelis/VEKOXUCameraWrapperViewPhotoConfig.h"
#include "trelis/VEKOXUCameraWrapperViewPhotoModeDelegate.h"
#include "trelis/VEKOXUCameraWrapperViewScanConfig.h"
#include "trelis/VEKOXUCameraWrapperViewScanModeDelegate.h"
#include "trelis/VEKOXUReqConfig.h"  // the card type and side values of the configurations

class VEKOXUCameraView;
class VEKOXUMainViewModel;
class VEKOXUModelResult;
class VEKOXUTimer;
class VEKTrelisResult;

class VEKOXUCameraWrapperView : public ui::View {
 public:
  using ScanConfigPtr = std::shared_ptr<VEKOXUCameraWrapperViewScanConfig>;
  using PhotoConfigPtr = std::shared_ptr<VEKOXUCameraWrapperViewPhotoConfig>;
  using ScanDelegatePtr = std::shared_ptr<VEKOXUCameraWrapperViewScanModeDelegate>;
  using PhotoDelegatePtr = std::shared_ptr<VEKOXUCameraWrapperViewPhotoModeDelegate>;

  // The component with its camera view filling it; nothing runs until a start.
  static std::shared_ptr<VEKOXUCameraWrapperView> create(const gfx::Rect& frame = {});
  explicit VEKOXUCameraWrapperView(const gfx::Rect& frame = {});
  // Released during a session: the session's log is closed as forced closed and saved, the
  // camera and the countdown stop, and no delegate hears anything more.
  ~VEKOXUCameraWrapperView() override;

  // ---- Sessions ----

  // Starts a scan-mode session and returns its event-log id. A configuration of nullptr means
  // the defaults.
  std::string startScanModeWithConfig(ScanConfigPtr config, const ScanDelegatePtr& delegate);
  // Starts a photo-mode session and returns its event-log id.
  std::string startPhotoModeWithConfig(PhotoConfigPtr config, const PhotoDelegatePtr& delegate);
  // Stops the camera only: a running countdown goes on and ends the session at zero.
  void stopRunning();
  bool isRunning() const;
  // Whether the camera is judging frames (scan mode) rather than waiting for a photo.
  bool scanMode() const;

  // ---- Photo mode ----

  // Takes the current camera picture; oxuOnCapturePhotoDone follows at once when there is one.
  // A second photo replaces the first.
  void capturePhoto();
  // Hides and drops the photo; the camera goes on, and the next capturePhoto takes a new one.
  void discardCapturedPhoto();
  // Uploads the photo; the session ends with the service's verdict. Nothing without a photo,
  // and nothing more until the next start once the upload has begun.
  void useCapturedPhoto();
  // Drops the photo and its copy; the preview is left as it is.
  void reset();

  // ---- Camera ----

  // 1 back, 2 front; nothing when the device has no camera.
  static std::optional<std::vector<long>> avaliableCameraPositions();
  long currCameraPosition() const;
  void setCurrCameraPosition(long position);
  // Torch mode: 0 off, 1 on, 2 auto.
  long flashMode() const;
  void setFlashMode(long torchMode);
  bool isFlashAvailable() const;
  // The host forwards device rotations (1 portrait, 2 upside down, 3 and 4 landscape; other
  // values are only logged). While scanning, the countdown restarts from the full time-out.
  void willTransitionToOrientation(long deviceOrientation);

  // ---- Properties ----

  std::shared_ptr<VEKOXUCameraWrapperViewScanModeDelegate> scanModeDelegate() const { return scanModeDelegate_.lock(); }
  void setScanModeDelegate(const ScanDelegatePtr& delegate) { scanModeDelegate_ = delegate; }
  std::shared_ptr<VEKOXUCameraWrapperViewPhotoModeDelegate> photoModeDelegate() const {
    return photoModeDelegate_.lock();
  }
  void setPhotoModeDelegate(const PhotoDelegatePtr& delegate) { photoModeDelegate_ = delegate; }
  const ScanConfigPtr& scanConfig() const { return scanConfig_; }
  void setScanConfig(ScanConfigPtr config) { scanConfig_ = std::move(config); }
  const PhotoConfigPtr& photoConfig() const { return photoConfig_; }
  void setPhotoConfig(PhotoConfigPtr config) { photoConfig_ = std::move(config); }
  // The camera view inside the component.
  const std::shared_ptr<VEKOXUCameraView>& oxuView() const { return oxuView_; }
  // The event-log id of the current (or last) session; empty before the first start.
  const std::string& eLogId() const { return eLogId_; }
  // Kept for the host; the component itself does not read them.
  bool autoStopDetect() const { return autoStopDetect_; }
  void setAutoStopDetect(bool on) { autoStopDetect_ = on; }
  gfx::Rect viewfinderArea() const { return viewfinderArea_; }
  void setViewfinderArea(const gfx::Rect& area) { viewfinderArea_ = area; }

  // The session state shared with the built-in screens (camera/VEKOXUMainViewModel.h); nullptr
  // before the first start.
  const std::shared_ptr<VEKOXUMainViewModel>& viewModel() const { return viewModel_; }
  // The photo shown over the camera picture in photo mode (nullptr before the first photo).
  const std::shared_ptr<ui::ImageView>& previewImgView() const { return previewImgView_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<VEKOXUCameraWrapperView> self();
  std::weak_ptr<VEKOXUCameraWrapperView> weakSelf();

  // Session start and end (VEKOXUCameraWrapperView.cpp).
  void addCameraView();
  void startRunning(long operatingMode);
  void askPermissionAndStartCamera(std::uint64_t session);
  void uploadExistingEventLog(bool scanConfigGiven);

  // Event log of the running session (VEKOXUCameraWrapperView_log.cpp).
  void generateEventLog();
  void addWorkFlowEvent(const std::string& name, const json11::Json& additionalInfo = json11::Json());
  void logEvent(const json11::Json& value, const std::string& key);
  void writeSessionEndToLog();
  void sdkStateDidChanged(long state);

  // Camera callbacks and view-model observations (VEKOXUCameraWrapperView_callbacks.cpp).
  void configCallback();
  void removeObservers();
  void cameraDidBeginRunning(bool running);

  // Scan mode (VEKOXUCameraWrapperView_scan.cpp).
  void detectionStart();
  void startTimer();
  void stopTimer();
  void detectionRemainTimeChanged();
  void detectionTimeout();
  void detectionWarn(long warnCode);
  void detectionModeImgDidCaptured(const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg);

  // Photo mode (VEKOXUCameraWrapperView_photo.cpp).
  void takePhotoModeImgDidCaptured(const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg);
  void resetCapturedPhoto();

  // Upload and result (VEKOXUCameraWrapperView_upload.cpp).
  void callbackWhenDetectionSuccess(const gfx::ImagePtr& img, const gfx::ImagePtr& scaledImg,
                                    const json11::Json& addInfo, bool isScanMode);
  void callbackWithResult(const std::shared_ptr<VEKTrelisResult>& result);

  // Constant after construction.
  std::shared_ptr<VEKOXUCameraView> oxuView_;
  std::string eViewLifeId_;

  // Main thread only. The camera's frame-queue callbacks read the log id through the view
  // model, which guards it.
  std::shared_ptr<VEKOXUMainViewModel> viewModel_;
  std::vector<std::pair<int, std::uint64_t>> observerTokens_;
  std::shared_ptr<VEKOXUTimer> watchDogTimer_;
  unsigned long remainingTime_ = 0;
  long opMode_ = 1;
  std::string eLogId_;
  double eStartTime_ = 0;  // seconds since 1970
  // Each start opens a new session; answers that belong to an older one are dropped.
  std::uint64_t sessionSerial_ = 0;
  bool sessionOpen_ = false;
  // The session asked the camera to start and waits for its begin callback.
  bool awaitingCameraBegin_ = false;
  // The camera judges frames as soon as it runs, so a verdict can reach the main thread before the
  // begin callback does; the frame processor reports each verdict once, so it is kept and told
  // right after the start instead of being lost.
  std::optional<long> warnBeforeBegin_;
  // The kept picture is on its way to the service; the session takes no further picture.
  bool uploadStarted_ = false;
  gfx::ImagePtr rawCapturedImg_;
  gfx::ImagePtr rawCapturedImgScaled_;
  std::shared_ptr<ui::ImageView> previewImgView_;
  ScanConfigPtr scanConfig_;
  PhotoConfigPtr photoConfig_;
  std::weak_ptr<VEKOXUCameraWrapperViewScanModeDelegate> scanModeDelegate_;
  std::weak_ptr<VEKOXUCameraWrapperViewPhotoModeDelegate> photoModeDelegate_;
  bool hasAddedObserver_ = false;
  bool autoStopDetect_ = false;
  gfx::Rect viewfinderArea_;
};
