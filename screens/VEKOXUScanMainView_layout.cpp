// The scan screen's views and their constraints in portrait and landscape: the camera view that
// is the viewfinder, the overlay in it, the navigation bar with torch and camera-switch buttons,
// the countdown label, the top labels and the scan tip, and the re-layout when the device turns.
#include "screens/VEKOXUScanMainView.h"

#include "common/VEKTrelisInternalConfig.h"
#include "platform/ui/application.h"
#include "platform/ui/orientation.h"
#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUSmallScreen.h"
#include "screens/VEKOXUViewfinderGeometry.h"

namespace {
constexpr double kLanTipSideInset = 10;
constexpr double kDescSideInset = 10;
// A description too long for one landscape line, or a side's name too long for a portrait one,
// shrinks to this share of its size.
constexpr double kDescMinimumScale = 0.75;

void useAutoLayout(const ui::ViewPtr& view) { view->setTranslatesAutoresizingMaskIntoConstraints(false); }
}  // namespace

bool VEKOXUScanMainView::portraitFromSettings() {
  switch (VEKTrelisInternalConfig::shareConfig()->orientationSetting()) {
    case VEKTrelisOrientationAuto: {
      // The interface, once it has an orientation, is what the screen is laid out in: a device
      // held sideways under a portrait-only interface must still give the portrait layout.
      const long interface = ui::Application::shared().statusBarOrientation();
      if (interface >= 1 && interface <= 4) return interface == 1 || interface == 2;
      return VEKOXUCommUtil::isPortraitOrientation();
    }
    case VEKTrelisOrientationLandscape:
      return false;
    default:
      return true;
  }
}

void VEKOXUScanMainView::loadCameraView() {
  // Asked for again by a page that makes sure it has one: a second camera view would film twice.
  if (!oxuView_) addCameraView();
}

void VEKOXUScanMainView::addCameraView() {
  oxuView_ = VEKCameraView::create<VEKOXUCameraView>();
  useAutoLayout(oxuView_);
  // The picture lies below everything, also below views a host's page added before it was built.
  insertSubview(oxuView_, 0);
  ui::LayoutConstraint::activateConstraints(portraitFromSettings() ? oxuViewPorCons() : oxuViewLanCons());
  viewfinderView_ = std::make_shared<VEKOXUMaskView>();
  viewfinderView_->setBackgroundColor(gfx::Color::clear());
  if (backgroundColor()) viewfinderView_->setMaskColor(*backgroundColor());
  oxuView_->setClipsToBounds(true);
  useAutoLayout(viewfinderView_);
  oxuView_->addSubview(viewfinderView_);
  ui::LayoutConstraint::activateConstraints({
      viewfinderView_->topAnchor().constraintEqualToAnchor(oxuView_->topAnchor()),
      viewfinderView_->leftAnchor().constraintEqualToAnchor(oxuView_->leftAnchor()),
      viewfinderView_->bottomAnchor().constraintEqualToAnchor(oxuView_->bottomAnchor()),
      viewfinderView_->rightAnchor().constraintEqualToAnchor(oxuView_->rightAnchor()),
  });
}

const std::vector<ui::LayoutConstraintPtr>& VEKOXUScanMainView::oxuViewPorCons() {
  if (!oxuViewPorCons_.empty()) return oxuViewPorCons_;
  const float multiplier = VEKOXUViewfinderGeometry::portraitWidthMultiplier();
  auto& camera = *oxuView_;
  oxuViewPorCons_ = {
      camera.widthAnchor().constraintEqualToAnchor(widthAnchor(), multiplier, 0),
      camera.heightAnchor().constraintEqualToAnchor(camera.widthAnchor(), VEKOXUViewfinderGeometry::kPortraitAspect, 0),
      camera.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
  };
  ui::LayoutConstraintPtr vertical;
  if (loadCameraViewPortCons) vertical = loadCameraViewPortCons(self(), oxuView_);
  if (!vertical) vertical = camera.centerYAnchor().constraintEqualToAnchor(centerYAnchor());
  oxuViewPorCons_.push_back(vertical);
  return oxuViewPorCons_;
}

const std::vector<ui::LayoutConstraintPtr>& VEKOXUScanMainView::oxuViewLanCons() {
  if (!oxuViewLanCons_.empty()) return oxuViewLanCons_;
  oxuViewLanCons_ = VEKOXUViewfinderGeometry::landscapeConstraints(*oxuView_, *this);
  return oxuViewLanCons_;
}

void VEKOXUScanMainView::loadAdditionalUI() {
  if (additionalUILoaded_) return;
  additionalUILoaded_ = true;
  // The other views are placed against the camera view, and lie above it.
  loadCameraView();
  const auto settings = VEKOXUScreenSettings::uiConfig();
  const auto host = VEKOXUScreenSettings::hostConfig();
  if (settings->navBarVisible()) addNavBarView();
  if ((!host || host->operatingMode() != 3) && settings->timerLabelVisible() && navView_) addTimeView();
  if (settings->topDescViewVisible()) addTopLabelView();
  addTipView();
}

void VEKOXUScanMainView::addNavBarView() {
  const auto settings = VEKOXUScreenSettings::uiConfig();
  navView_ = VEKOXUNavBarView::create();
  useAutoLayout(navView_);
  addSubview(navView_);
  ui::LayoutConstraint::activateConstraints({
      navView_->topAnchor().constraintEqualToAnchor(topAnchor()),
      navView_->leftAnchor().constraintEqualToAnchor(leftAnchor()),
      navView_->rightAnchor().constraintEqualToAnchor(rightAnchor()),
  });
  auto makeButton = [](const char* normal, const char* selected) {
    auto button = std::make_shared<VEKOXUExtButton>();
    button->setTouchExtSize({40, 40});
    auto image = VEKOXUCommUtil::imgWithName(normal);
    button->setImage(image, ui::kControlStateNormal);
    if (selected) button->setImage(VEKOXUCommUtil::imgWithName(selected), ui::kControlStateSelected);
    useAutoLayout(button);
    const gfx::Size size = image ? image->size() : gfx::Size{24, 24};
    ui::LayoutConstraint::activateConstraints({
        button->widthAnchor().constraintEqualToConstant(size.width),
        button->heightAnchor().constraintEqualToConstant(size.height),
    });
    return button;
  };
  cycleCameraBtn_ = makeButton("oxu_transform_camera", nullptr);
  navView_->pushBarItem(cycleCameraBtn_, 0);
  flashBtn_ = makeButton("oxu_light_off", "oxu_light_on");
  navView_->pushBarItem(flashBtn_, 0);
  flashBtn_->setHidden(!settings->lightBtnVisible());
  cycleCameraBtn_->setHidden(!settings->flipCameraBtnVisible());
  if (!settings->navBarAttrTitle()) navView_->titleLabel()->setTextColor(settings->navBarTitleTextColor());
  navView_->setBackgroundColor(settings->navBarBackgroundColor());
  const auto weak = weakSelf();
  flashBtn_->addTarget(
      [weak](const auto&) {
        if (auto view = weak.lock()) view->tapFlashBtn();
      },
      ui::kControlEventTouchUpInside);
  cycleCameraBtn_->addTarget(
      [weak](const auto&) {
        if (auto view = weak.lock()) view->tapCycleCameraBtnBtn();
      },
      ui::kControlEventTouchUpInside);
}

void VEKOXUScanMainView::addTimeView() {
  const auto settings = VEKOXUScreenSettings::uiConfig();
  timeLabel_ = std::make_shared<VEKOXULabel>();
  timeLabel_->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  timeLabel_->setTextColor(settings->primaryTextColor());
  timeLabel_->setTextAlignment(ui::TextAlignment::Center);
  timeLabel_->layer()->setCornerRadius(12);
  timeLabel_->layer()->setBorderWidth(1);
  timeLabel_->layer()->setBorderColor(settings->primaryTextColor());
  timeLabel_->setPadding({0, 8, 0, 8});
  useAutoLayout(timeLabel_);
  addSubview(timeLabel_);
  ui::LayoutConstraint::activateConstraints({
      timeLabel_->topAnchor().constraintEqualToAnchor(navView_->bottomAnchor(), 12),
      VEKOXUCommUtil::rightContraintOf(timeLabel_.get(), this, -12),
      timeLabel_->widthAnchor().constraintGreaterThanOrEqualToConstant(40),
      timeLabel_->heightAnchor().constraintEqualToConstant(24),
  });
}

void VEKOXUScanMainView::addTopLabelView() {
  const auto settings = VEKOXUScreenSettings::uiConfig();
  const long side = VEKTrelisInternalConfig::shareConfig()->cardSide();
  std::string sideText;
  if (side == 0) sideText = VEKOXUCommUtil::localStrForKey("oxu_front_side_of_document").value_or("");
  if (side == 1) sideText = VEKOXUCommUtil::localStrForKey("oxu_back_side_of_document").value_or("");
  // Above a narrow portrait viewfinder the side's name may be wider than the viewfinder: it
  // shrinks a little rather than lose its end.
  cardSideLabel_ = std::make_shared<VEKOXUFittingLabel>(kDescMinimumScale);
  cardSideLabel_->setFont(VEKOXUCommUtil::fontWithSize(16, true));
  cardSideLabel_->setText(sideText);
  cardSideLabel_->setTextColor(settings->primaryTextColor());
  descLabel_ = std::make_shared<VEKOXUFittingLabel>(kDescMinimumScale);
  descLabel_->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  descLabel_->setText(VEKOXUCommUtil::localStrForKey("oxu_top_desc").value_or(""));
  descLabel_->setNumberOfLines(0);
  descLabel_->setTextAlignment(ui::TextAlignment::Center);
  descLabel_->setTextColor(settings->primaryTextColor());
  // Where its one landscape line runs short of room, the description shrinks, not the countdown.
  descLabel_->setContentCompressionResistancePriority(ui::kLayoutPriorityDefaultLow, ui::LayoutAxis::Horizontal);
  topStackView_ = std::make_shared<ui::StackView>();
  topStackView_->addArrangedSubview(cardSideLabel_);
  topStackView_->addArrangedSubview(descLabel_);
  topStackView_->setAxis(ui::LayoutAxis::Vertical);
  topStackView_->setAlignment(ui::StackViewAlignment::Center);
  topStackView_->setSpacing(12);
  useAutoLayout(topStackView_);
  addSubview(topStackView_);
  auto& stack = *topStackView_;
  topStackViewBottomPorCons_ = stack.bottomAnchor().constraintEqualToAnchor(oxuView_->topAnchor(), -12);
  const double lanGap = VEKOXUIsSmallScreen() ? -6 : -12;
  topStackViewBottomLanCons_ = stack.bottomAnchor().constraintEqualToAnchor(oxuView_->topAnchor(), lanGap);
  topStackViewSidePorCons_ = {
      stack.leftAnchor().constraintEqualToAnchor(oxuView_->leftAnchor(), kDescSideInset),
      stack.rightAnchor().constraintEqualToAnchor(oxuView_->rightAnchor(), -kDescSideInset),
  };
  // Between the bar and a landscape viewfinder there is room for one line only: the description
  // may use the width of the screen there, not just the viewfinder's, so that it stays one line.
  topStackViewSideLanCons_ = {
      stack.centerXAnchor().constraintEqualToAnchor(oxuView_->centerXAnchor()),
      stack.leftAnchor().constraintGreaterThanOrEqualToAnchor(safeAreaLayoutGuide().leftAnchor(), kDescSideInset),
      stack.rightAnchor().constraintLessThanOrEqualToAnchor(safeAreaLayoutGuide().rightAnchor(), -kDescSideInset),
  };
  // On a short screen that line is level with the countdown label at the right: it stops short of it
  // (and shrinks) rather than run under it.
  if (timeLabel_) {
    topStackViewSideLanCons_.push_back(
        stack.rightAnchor().constraintLessThanOrEqualToAnchor(timeLabel_->leftAnchor(), -kDescSideInset));
  }
  updateTopStackViewLayout(portraitFromSettings());
}

void VEKOXUScanMainView::updateTopStackViewLayout(bool portrait) {
  if (!topStackView_) return;
  if (portrait) {
    ui::LayoutConstraint::deactivateConstraints(topStackViewSideLanCons_);
    topStackViewBottomLanCons_->setActive(false);
    ui::LayoutConstraint::activateConstraints(topStackViewSidePorCons_);
    topStackViewBottomPorCons_->setActive(true);
    descLabel_->setNumberOfLines(0);
    cardSideLabel_->setHidden(false);
    topStackView_->insertArrangedSubview(cardSideLabel_, 0);
  } else {
    ui::LayoutConstraint::deactivateConstraints(topStackViewSidePorCons_);
    topStackViewBottomPorCons_->setActive(false);
    ui::LayoutConstraint::activateConstraints(topStackViewSideLanCons_);
    topStackViewBottomLanCons_->setActive(true);
    descLabel_->setNumberOfLines(1);
    topStackView_->removeArrangedSubview(cardSideLabel_);
    cardSideLabel_->setHidden(true);
  }
}

void VEKOXUScanMainView::addTipView() {
  if (VEKOXUScreenSettings::uiConfig()->tipViewVisible()) updateTipViewLayout(portraitFromSettings());
}

void VEKOXUScanMainView::updateTipViewLayout(bool portrait) {
  if (!VEKOXUScreenSettings::uiConfig()->tipViewVisible() || pageState() >= VEKOXUSDKStateTakePhoto) return;
  if (!tipView_) {
    tipView_ = VEKOXUTipView::tipWithIfPortrait(portrait);
    useAutoLayout(tipView_);
    addSubview(tipView_);
  }
  const bool wasPortrait = tipView_->isPortrait();
  tipView_->setPortrait(portrait);
  if (portrait) {
    if (!wasPortrait) ui::LayoutConstraint::deactivateConstraints(tipViewLanCons_);
    if (tipViewPorCons_.empty()) {
      auto bottom = tipView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor());
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      tipViewPorCons_ = {
          tipView_->topAnchor().constraintEqualToAnchor(oxuView_->bottomAnchor()),
          tipView_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
          tipView_->leftAnchor().constraintGreaterThanOrEqualToAnchor(leftAnchor()),
          tipView_->rightAnchor().constraintLessThanOrEqualToAnchor(rightAnchor()),
          bottom,
      };
    }
    ui::LayoutConstraint::activateConstraints(tipViewPorCons_);
  } else {
    if (wasPortrait) ui::LayoutConstraint::deactivateConstraints(tipViewPorCons_);
    if (tipViewLanCons_.empty()) {
      auto bottom = tipView_->bottomAnchor().constraintEqualToAnchor(oxuView_->bottomAnchor(), -10);
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      // Over the picture's lower edge, the tip stays inside the viewfinder's frame lines.
      tipViewLanCons_ = {
          tipView_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
          bottom,
          tipView_->leftAnchor().constraintGreaterThanOrEqualToAnchor(oxuView_->leftAnchor(), kLanTipSideInset),
          tipView_->rightAnchor().constraintLessThanOrEqualToAnchor(oxuView_->rightAnchor(), -kLanTipSideInset),
      };
    }
    ui::LayoutConstraint::activateConstraints(tipViewLanCons_);
  }
}

void VEKOXUScanMainView::willTransitionToOrientation(long deviceOrientation) {
  if (deviceOrientation < 1 || deviceOrientation > 4) return;
  const bool portrait = deviceOrientation == 1 || deviceOrientation == 2;
  // The countdown starts again from the full interval only while one runs: after an expiry the
  // screen stays in scanning with the countdown stopped until the host answers, and a countdown
  // started then would run with analysis paused and leave that answer late.
  if (pageState() == VEKOXUSDKStateScanning && countdownRunning()) startTimer();
  if (auto preview = oxuView_->videoPreviewLayer()) {
    if (auto connection = preview->connection()) connection->setVideoOrientation(deviceOrientation);
  }
  if (portrait) {
    ui::LayoutConstraint::deactivateConstraints(oxuViewLanCons_);
    ui::LayoutConstraint::activateConstraints(oxuViewPorCons());
  } else {
    ui::LayoutConstraint::deactivateConstraints(oxuViewPorCons_);
    ui::LayoutConstraint::activateConstraints(oxuViewLanCons());
  }
  updateTopStackViewLayout(portrait);
  updateTipViewLayout(portrait);
  if (viewModel_) viewModel_->setIsPortrait(portrait);
  updateNavTitle();
  if (viewfinderView_) viewfinderView_->setNeedsDisplay();
}

void VEKOXUScanMainView::updateNavTitle() {
  if (!navView_ || !navView_->titleLabel()) return;
  const auto& attributed = VEKOXUScreenSettings::uiConfig()->navBarAttrTitle();
  if (attributed) {
    navView_->titleLabel()->setAttributedText(attributed);
  } else if (viewModel_) {
    navView_->titleLabel()->setText(viewModel_->navBarTitle());
  }
}

void VEKOXUScanMainView::setBackgroundColor(std::optional<gfx::Color> color) {
  ui::View::setBackgroundColor(color);
  if (color && viewfinderView_) viewfinderView_->setMaskColor(*color);
}

void VEKOXUScanMainView::layoutSubviews() {
  ui::View::layoutSubviews();
  if (oxuView_) oxuView_->setViewfinderArea(oxuView_->bounds());
}
