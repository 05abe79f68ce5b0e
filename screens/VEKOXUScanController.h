#pragma once

// The capture page: the root page of the built-in flow. It opens the session's event log, picks
// its main view by operating mode, asks for the camera permission, binds the session's view model
// and starts the camera (VEKOXUScanController.cpp); it uploads the kept picture, takes the user
// through the preview page, and delivers the session's one result to the host's delegate around
// the flow's dismissal (VEKOXUScanController_results.cpp); when it goes away it finishes and saves
// the session's event log (VEKOXUScanController_log.cpp).
//
// A host may register a subclass for module type 1 and override the layout hooks (what an override
// may leave out is said at loadSDKUI). Everything runs on the main thread.

#include <json11.hpp>

#include "platform/ui/layout_constraint.h"
#include "screens/VEKOXUBaseViewController.h"
#include "trelis/VEKOXUDetectionDelegate.h"
#include "trelis/VEKTrelisResult.h"

#include <memory>
#include <string>

// The page's parts are the component's own; a host subclass holds them but does not reach into them.
class VEKOXUCameraView;
class VEKOXUMainViewModel;
class VEKOXUNavBarView;
class VEKOXUScanMainView;
class VEKOXUTakePhotoMainView;

class VEKOXUScanController : public VEKOXUBaseViewController {
 public:
  VEKOXUScanController() = default;
  ~VEKOXUScanController() override;

  // ---- Hooks for a host subclass ----

  // A constraint that fixes the camera view's vertical position in portrait, in place of the
  // vertical centring; nullptr keeps the centring.
  virtual ui::LayoutConstraintPtr loadCameraViewPortCons(const ui::ViewPtr& cameraView);
  // Builds the page's views once, before the session's view model exists: loadCameraView, then
  // loadAdditionalUI. A subclass may override any of the three and leave out what it likes:
  //  - the camera view and its viewfinder: the page builds them itself right after loadSDKUI (a
  //    host cannot make them), below every other view, so cameraView() is set whatever the
  //    override did;
  //  - the additional views (navigation bar with its back, torch and camera-switch buttons,
  //    countdown label, top labels, scan tip): the page runs without them; without the bar the
  //    capture page has no back button.
  // It may add views of its own to the page's view, and call these base steps in any order; each
  // builds its views once. No step may replace the page's view: not loadView, these hooks or
  // loadCameraViewPortCons, nor any later one (appearing, a turn, going under the preview page).
  // A page whose capture screen is replaced ends its session with result 2 and a message that says
  // so:
  //  - replaced while the page is built: at the end of viewDidLoad, before the camera is asked for;
  //  - replaced later: as the view is replaced, before another frame or tap can act on the old
  //    screen, which stays in the window but stops filming and counting down.
  // The result is delivered once the flow's presentation has finished, as any other, and the whole
  // flow (a preview page included) is dismissed.
  virtual void loadSDKUI();
  // The camera view and the viewfinder; the page keeps the camera view as cameraView().
  virtual void loadCameraView();
  // The additional views above; the page keeps the bar as navBarView().
  virtual void loadAdditionalUI();

  // The torch wish of the session (YES while there is no view model yet); ignored without one.
  bool flashOff() const;
  void setFlashOff(bool off);
  // The same, except that it answers NO while there is no view model.
  bool flashButtonOff() const;
  void setFlashButtonOff(bool off);
  // The host's delegate of the scan screen (frame verdicts, countdown, time-outs, success); the
  // page never sets it itself. Nothing happens before the page's view has loaded.
  void setDetectionDelegate(const std::shared_ptr<VEKOXUDetectionDelegate>& delegate);

  // ---- Platform callbacks ----

  void loadView() override;
  void viewDidLoad() override;
  void viewWillTransitionToSize(gfx::Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;

  // ---- Session end (VEKOXUScanController_results.cpp) ----

  // Hands the result to the delegate and dismisses the flow: the delegate first, or from the
  // dismissal's completion when the configuration says callbackAfterPageDismissed. Only the first
  // result of a session is delivered; later ones are dropped. A result that comes while the flow
  // is still being presented waits until the presentation has finished.
  void callbackWithResult(const std::shared_ptr<VEKTrelisResult>& result, bool animated = true);
  // The user gives up on the capture page: result 1.
  void closePage(bool animated);
  // Pushes the preview page with the photo just taken.
  void showPreviewVC(const gfx::ImagePtr& croppedImage);
  // The wait panel over the page that started an upload, and its removal.
  void beginRequest(const std::shared_ptr<ui::ViewController>& page);
  void endRequest(const std::shared_ptr<ui::ViewController>& page);

  // ---- Properties ----

  const std::shared_ptr<VEKOXUNavBarView>& navBarView() const { return navBarView_; }
  const std::shared_ptr<VEKOXUCameraView>& cameraView() const { return cameraView_; }
  const std::shared_ptr<VEKOXUMainViewModel>& mainViewModel() const { return mainViewModel_; }
  void setMainViewModel(std::shared_ptr<VEKOXUMainViewModel> viewModel) { mainViewModel_ = std::move(viewModel); }
  const std::string& eLogId() const { return eLogId_; }
  long eOpMode() const { return eOpMode_; }
  double eStartTime() const { return eStartTime_; }
  const std::string& orientationHistory() const { return orientationHistory_; }
  // YES once the session's result has been handed on (or is waiting for the presentation).
  bool sessionEnded() const { return sessionEnded_; }

 protected:
  // The page's root view when it is one of the built-in main views; nullptr when a subclass put
  // another view there.
  std::shared_ptr<VEKOXUScanMainView> mainView() const;
  // Once the page is built, its capture screen replaced at any later step ends the session.
  void viewWasReplaced(const ui::ViewPtr& replaced) final;

 private:
  std::shared_ptr<VEKOXUScanController> self() {
    return std::static_pointer_cast<VEKOXUScanController>(shared_from_this());
  }
  std::weak_ptr<VEKOXUScanController> weakSelf() { return self(); }

  // Start-up (VEKOXUScanController.cpp).
  void installMainViewBlocks(const std::shared_ptr<VEKOXUScanMainView>& view, long operatingMode);
  void askCameraPermission();
  void cameraPermissionAnswered(bool granted, double askedAtMediaTime);
  // Result 2 with a message that says the capture screen is gone.
  void endWithoutCaptureScreen();
  void logRotation(long deviceOrientation);

  // Session end (VEKOXUScanController_results.cpp).
  // A local outcome: its result (which logs the session's end) is made only for the first one.
  // A message, when given, replaces the result's own.
  void finishWithErrorCode(long errorCode, bool animated = true, const char* message = nullptr);
  void uploadPicture(const gfx::ImagePtr& image, const json11::Json& info);
  void deliverAroundDismissal(const std::shared_ptr<VEKTrelisResult>& result, bool animated);
  void closePreviewPage();
  void retakeFromPreviewPage(const std::shared_ptr<ui::ViewController>& preview);

  // End-of-session log (VEKOXUScanController_log.cpp).
  void writeSessionEndToLog();

  double eStartTime_ = 0;
  long eOpMode_ = 0;
  std::string eLogId_;
  std::string orientationHistory_;
  std::shared_ptr<VEKOXUNavBarView> navBarView_;
  std::shared_ptr<VEKOXUCameraView> cameraView_;
  std::shared_ptr<VEKOXUMainViewModel> mainViewModel_;
  // The capture screen the page was built with, set once the build has kept it; from then on the
  // page's view must stay this one.
  std::weak_ptr<VEKOXUScanMainView> captureScreen_;
  bool sessionEnded_ = false;
  bool uploading_ = false;
};
