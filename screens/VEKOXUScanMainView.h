#pragma once

// The capture page's root view: it owns the camera view and the viewfinder, binds itself to the
// session's view model, reacts to every page state, runs the detection countdown with its
// retries and time-outs, passes frame verdicts to the scan tip, the host's detection delegate and
// the voice prompt, and hands every outcome to the capture page through its callbacks.
//
// The countdown, retries and page-state reactions live in VEKOXUScanMainView.cpp, the binding to
// the view model and the camera in VEKOXUScanMainView_binding.cpp, the views and their layout in
// VEKOXUScanMainView_layout.cpp. Everything runs on the main thread; the frame-queue callbacks of
// the camera only feed the event log.

#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUTimer.h"
#include "platform/ui/stack_view.h"
#include "screens/VEKOXUExtButton.h"
#include "screens/VEKOXUFittingLabel.h"
#include "screens/VEKOXULabel.h"
#include "screens/VEKOXUMaskView.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUTipView.h"
#include "trelis/VEKOXUDetectionDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VEKOXUScanMainView : public ui::View {
 public:
  using Ptr = std::shared_ptr<VEKOXUScanMainView>;
  using ViewBlk = std::function<void(const Ptr& view)>;
  using OnDetectionSuccessBlk = std::function<void(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage,
                                                   const Ptr& view, const json11::Json& info)>;
  using OnScanTimeoutBlk = std::function<void(const Ptr& view, long remainingRetryTimes)>;
  using LoadCameraViewPortConsBlk =
      std::function<ui::LayoutConstraintPtr(const Ptr& view, const ui::ViewPtr& cameraView)>;

  static constexpr const char* kVoicePromptFile = "trelis_voice.mp3";

  static Ptr create(const gfx::Rect& frame = {});
  explicit VEKOXUScanMainView(const gfx::Rect& frame = {});
  ~VEKOXUScanMainView() override;

  // ---- Views and layout (VEKOXUScanMainView_layout.cpp) ----

  // The camera view and the viewfinder; built once, later calls do nothing.
  void loadCameraView();
  // The bar, countdown, top labels and scan tip, once; builds the camera view first when it is
  // missing.
  void loadAdditionalUI();
  // The device orientation before a size transition; 1 to 4 re-lay the screen, others nothing.
  virtual void willTransitionToOrientation(long deviceOrientation);
  // Built on the first read and the same afterwards.
  const std::vector<ui::LayoutConstraintPtr>& oxuViewPorCons();
  const std::vector<ui::LayoutConstraintPtr>& oxuViewLanCons();
  void updateTopStackViewLayout(bool portrait);
  void updateTipViewLayout(bool portrait);
  void setBackgroundColor(std::optional<gfx::Color> color) override;
  void layoutSubviews() override;
  // The portrait flag from the UI settings' orientation.
  static bool portraitFromSettings();

  // ---- Binding and camera (VEKOXUScanMainView_binding.cpp) ----

  void bindViewModel(const std::shared_ptr<VEKOXUMainViewModel>& viewModel);
  void startRunning();
  void stopRunning();
  void tapFlashBtn();
  void tapCycleCameraBtnBtn();
  // What the camera's main-thread callbacks do.
  void cameraBeganRunning(bool running);
  void cameraPositionDidChange(long position);
  void detectionWarn(long warnCode, const VEKOXUModelResultPtr& rawResult);
  void captureCompleted(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage, bool isScan,
                        const VEKOXUModelResultPtr& result);

  // ---- Countdown, retries and page states (VEKOXUScanMainView.cpp) ----

  void detectionStart();
  void startTimer();
  void stopTimer();
  bool countdownRunning() const;
  void detectionRemainTimeChanged();
  long getRemainingRetryTimes() const;
  long retryTimes() const;
  void retryScanIfAvailable();
  void execDispositionAfterTimeout(long disposition);
  virtual void detectionTimeout();
  void detectionModeImgDidCaptured(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage);
  virtual void takePhotoModeImgDidCaptured(const gfx::ImagePtr& image, const gfx::ImagePtr& scaledImage,
                                           const VEKOXUModelResultPtr& result);
  virtual void sdkStateDidChanged(long state);

  // ---- Properties ----

  const std::shared_ptr<VEKOXUMainViewModel>& viewModel() const { return viewModel_; }
  const std::string& eLogId() const { return eLogId_; }
  void setELogId(std::string logId) { eLogId_ = std::move(logId); }
  std::shared_ptr<VEKOXUDetectionDelegate> detectionDelegate() const { return detectionDelegate_.lock(); }
  void setDetectionDelegate(const std::shared_ptr<VEKOXUDetectionDelegate>& delegate) { detectionDelegate_ = delegate; }
  unsigned long remainingTime() const { return remainingTime_; }
  long consumeTimes() const { return consumeTimes_; }
  bool hasAddedObserver() const { return hasAddedObserver_; }
  const std::shared_ptr<VEKOXUTimer>& watchDogTimer() const { return watchDogTimer_; }
  const std::shared_ptr<VEKOXUCommUtil>& util() const { return util_; }
  void setUtil(std::shared_ptr<VEKOXUCommUtil> util) { util_ = std::move(util); }

  const std::shared_ptr<VEKOXUCameraView>& oxuView() const { return oxuView_; }
  const std::shared_ptr<VEKOXUMaskView>& viewfinderView() const { return viewfinderView_; }
  const std::shared_ptr<VEKOXUTipView>& tipView() const { return tipView_; }
  const std::shared_ptr<VEKOXUNavBarView>& navView() const { return navView_; }
  const std::shared_ptr<VEKOXULabel>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<VEKOXUExtButton>& flashBtn() const { return flashBtn_; }
  const std::shared_ptr<VEKOXUExtButton>& cycleCameraBtn() const { return cycleCameraBtn_; }
  const std::shared_ptr<ui::StackView>& topDescView() const { return topStackView_; }
  const std::shared_ptr<VEKOXUFittingLabel>& cardSideLabel() const { return cardSideLabel_; }
  const std::shared_ptr<VEKOXUFittingLabel>& descLabel() const { return descLabel_; }

  ViewBlk tapNavBackBtnBlk;
  ViewBlk cameraOpenFailedBlk;
  OnDetectionSuccessBlk onDetectionSuccess;
  OnScanTimeoutBlk onScanTimeout;
  LoadCameraViewPortConsBlk loadCameraViewPortCons;
  ViewBlk deviceNotSupportBlk;

 protected:
  Ptr self() { return std::static_pointer_cast<VEKOXUScanMainView>(shared_from_this()); }
  std::weak_ptr<VEKOXUScanMainView> weakSelf() { return self(); }
  // The current page state; idle before binding.
  long pageState() const { return viewModel_ ? viewModel_->state() : VEKOXUSDKStateIdle; }
  // The title of the navigation bar from the UI settings or the view model.
  void updateNavTitle();

 private:
  void addNavBarView();
  void addCameraView();
  void addTimeView();
  void addTopLabelView();
  void addTipView();
  void registerCameraCallbacks();
  void addObservers();
  void removeObservers();
  void observedValueChanged(VEKOXUMainViewModel::Key key, long value);
  // A time-out answer counts once, and only while the expiry it answers is still the last event.
  void answerTimeout(long expiry, long disposition);

  std::shared_ptr<VEKOXUMainViewModel> viewModel_;
  bool hasAddedObserver_ = false;
  std::vector<std::pair<VEKOXUMainViewModel::Key, VEKOXUMainViewModel::Token>> observerTokens_;
  std::shared_ptr<VEKOXUTimer> watchDogTimer_;
  unsigned long remainingTime_ = 0;
  long consumeTimes_ = 0;
  // Counts started countdowns, so that an answer to an older expiry is recognised as late.
  long countdownSerial_ = 0;
  long pendingTimeoutSerial_ = -1;
  std::shared_ptr<VEKOXUCommUtil> util_;
  std::weak_ptr<VEKOXUDetectionDelegate> detectionDelegate_;
  std::string eLogId_;

  std::shared_ptr<VEKOXUCameraView> oxuView_;
  bool additionalUILoaded_ = false;
  std::vector<ui::LayoutConstraintPtr> oxuViewPorCons_;
  std::vector<ui::LayoutConstraintPtr> oxuViewLanCons_;
  std::shared_ptr<VEKOXUMaskView> viewfinderView_;
  std::shared_ptr<VEKOXUNavBarView> navView_;
  std::shared_ptr<VEKOXUExtButton> cycleCameraBtn_;
  std::shared_ptr<VEKOXUExtButton> flashBtn_;
  std::shared_ptr<VEKOXULabel> timeLabel_;
  std::shared_ptr<ui::StackView> topStackView_;
  std::shared_ptr<VEKOXUFittingLabel> cardSideLabel_;
  std::shared_ptr<VEKOXUFittingLabel> descLabel_;
  ui::LayoutConstraintPtr topStackViewBottomPorCons_;
  ui::LayoutConstraintPtr topStackViewBottomLanCons_;
  std::vector<ui::LayoutConstraintPtr> topStackViewSidePorCons_;
  std::vector<ui::LayoutConstraintPtr> topStackViewSideLanCons_;
  std::shared_ptr<VEKOXUTipView> tipView_;
  std::vector<ui::LayoutConstraintPtr> tipViewPorCons_;
  std::vector<ui::LayoutConstraintPtr> tipViewLanCons_;
};
