// Every screen of the capture flow in every state, on small and large phones, in both orientations
// and in each language, read as the user sees it: no text cut, nothing lying over anything it is
// not meant to lie over, nothing outside the safe area.
#include "tests/screens/layout_check.h"

#include <sstream>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/orientation.h"
#include "screens/VEKOXUControlImages.h"
#include "screens/VEKOXUHUD.h"
#include "screens/VEKOXUNavController.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUPreviewImgController.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "tests/screens/capture_screen_parts.h"
#include "tests/screens/screens_test_support.h"

namespace {

using layout_check::Overlay;

struct Phone {
  const char* name;
  gfx::Size portraitSize;
};

constexpr Phone kPhones[] = {
    {"320x568", {320, 568}},
    {"375x667", {375, 667}},
    {"375x812", {375, 812}},
    {"414x896", {414, 896}},
};
const char* const kLanguages[] = {"en", "fr", "es"};

struct LayoutCase {
  Phone phone;
  bool portrait;
  std::string language;
};

std::string caseName(const LayoutCase& c) {
  return std::string(c.phone.name) + "_" + (c.portrait ? "portrait" : "landscape") + "_" + c.language;
}

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << caseName(c); }

std::vector<LayoutCase> allCases() {
  std::vector<LayoutCase> cases;
  for (const Phone& phone : kPhones)
    for (bool portrait : {true, false})
      for (const char* language : kLanguages) cases.push_back({phone, portrait, language});
  return cases;
}

// Where the Parts lay one thing over another on purpose: the dimming alert and the panels over the
// whole page; in landscape the scan tip, the hint and the preview's hint over the lower edge of the
// picture (but not over its corner marks).
std::vector<Overlay> allowedOverlays(bool portrait) {
  std::vector<Overlay> overlays = {{"alert", "*"}, {"panel", "*"}};
  if (!portrait) {
    overlays.push_back({"scan tip", "viewfinder"});
    overlays.push_back({"hint", "viewfinder"});
    overlays.push_back({"preview hint", "photo"});
  }
  return overlays;
}

class LayoutCheckTest : public screens_testing::ScreensTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    const LayoutCase& c = GetParam();
    ui::Screen::setMainScreen(ui::Screen::create(c.phone.portraitSize));
    // With no window yet, the interface turns with the device.
    ui::Device::current().setOrientation(c.portrait ? ui::kOrientationPortrait : ui::kOrientationLandscapeHomeRight);
    useLanguage(c.language);
    // The session's copy of the countdown, as the entry makes it.
    VEKTrelisInternalConfig::shareConfig()->setDetectionTimeoutInterval(config_->detectionTimeoutInterval());
    config_->setTakePhotoAlertViewTimeoutInterval(3);
    config_->setSoundPlayEnable(false);
  }
  void TearDown() override {
    screen.reset();
    page.reset();
    window.reset();
    ScreensTest::TearDown();
  }

  void expectLooksRight(const std::string& state, const layout_check::PartNamer& partOf) {
    window->layoutIfNeeded();
    const auto faults = layout_check::findLayoutFaults(*window, partOf, allowedOverlays(GetParam().portrait));
    if (faults.empty()) return;
    std::ostringstream report;
    for (const auto& fault : faults) report << "\n  " << fault;
    ADD_FAILURE() << margin_ << state << ":" << report.str();
  }

  void expectScanScreenLooksRight(const std::string& state) {
    expectLooksRight(state, [this](const ui::View& v) -> std::optional<std::string> {
      if (auto part = screens_testing::captureScreenPart(*screen, v)) return part;
      if (dynamic_cast<const VEKOXUAlertView*>(&v)) return "alert";
      if (dynamic_cast<const VEKOXUHUD*>(&v)) return "panel";
      return std::nullopt;
    });
  }

  // The capture page's main view as the page builds it, bound, with a camera that has a torch.
  void startScanScreen() {
    window = makeWindow(GetParam().portrait);
    screen = VEKOXUTakePhotoMainView::create(window->bounds());
    screen->setBackgroundColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
    screen->setELogId("layout-check");
    screen->loadCameraView();
    screen->loadAdditionalUI();
    window->addSubview(screen);
    screen->bindViewModel(viewModel);
    screen->cameraBeganRunning(true);
    viewModel->setFlashButtonVisible(true);
  }

  void showPreviewPage() {
    window = makeWindow(GetParam().portrait);
    page = std::make_shared<VEKOXUPreviewImgController>();
    page->setPreviewImage(screens_testing::cardPhoto());
    page->setTitle(viewModel->navBarTitle());
    auto nav = std::make_shared<VEKOXUNavController>(page);
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    pump();
  }

  // The scan screen through every state of a session that times out into take-photo mode.
  void checkCaptureScreens() {
    viewModel = std::make_shared<VEKOXUMainViewModel>();
    startScanScreen();
    expectScanScreenLooksRight("scanning");
    for (long warnCode = 0; warnCode <= 4; ++warnCode) {
      screen->detectionWarn(warnCode, nullptr);
      expectScanScreenLooksRight("scan tip for warn code " + std::to_string(warnCode));
    }
    runFor(VEKTrelisInternalConfig::shareConfig()->detectionTimeoutInterval() + 0.5);
    ASSERT_NE(screen->alertView(), nullptr);
    expectScanScreenLooksRight("countdown alert");
    runFor(config_->takePhotoAlertViewTimeoutInterval());
    ASSERT_EQ(viewModel->state(), VEKOXUSDKStateTakePhoto);
    expectScanScreenLooksRight("take-photo");
    screen->takePhotoModeImgDidCaptured(screens_testing::cardPhoto(), screens_testing::cardPhoto(), nullptr);
    ASSERT_EQ(viewModel->state(), VEKOXUSDKStateCaptured);
    expectScanScreenLooksRight("take-photo with the photo taken");
    screen->tapContinueBtnAction();
    VEKOXUHUD::showWaitWithMsg(VEKOXUCommUtil::localStrForKey("oxu_auth_check").value_or(""), screen);
    expectScanScreenLooksRight("wait panel");
    // The longest text the flow has, as a toast.
    VEKOXUHUD::showMsg(VEKOXUCommUtil::localStrForKey("oxu_time_out_tips").value_or(""), screen);
    expectScanScreenLooksRight("toast");
    screen.reset();
  }

  void checkPreviewPage() {
    showPreviewPage();
    expectLooksRight("preview", [this](const ui::View& v) -> std::optional<std::string> {
      if (&v == page->navBarView().get()) return "bar";
      if (&v == page->previewImgView().get()) return "photo";
      if (&v == page->tipView().get()) return "preview hint";
      if (&v == page->retakeToolbar().get()) return "toolbar";
      return std::nullopt;
    });
    page.reset();
  }

  std::string margin_;
  std::shared_ptr<VEKOXUMainViewModel> viewModel;
  std::shared_ptr<ui::Window> window;
  VEKOXUTakePhotoMainView::Ptr screen;
  std::shared_ptr<VEKOXUPreviewImgController> page;
};

using LayoutCheckSelfTest = screens_testing::ScreensTest;

TEST_P(LayoutCheckTest, EveryScreenInEveryState) {
  // The service configuration sets the viewfinder's side margins; a narrow margin makes the
  // viewfinder taller, a wide one the texts above and below it.
  for (float margin : {0.05f, 0.1f}) {
    margin_ = "margin " + std::to_string(margin).substr(0, 4) + ", ";
    VEKTrelisInternalConfig::TuningValues tuning;
    tuning.edgeLRPaddingRatio = margin;
    tuning.edgeTBPaddingRatio = 0.1f;
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
    checkCaptureScreens();
    checkPreviewPage();
  }
}

// The check itself, on a window made to hold one fault of each kind: it must see them, and let
// an overlay through when a rule allows it.
TEST_F(LayoutCheckSelfTest, SeesACutTextAnOverlapAndContentOutsideTheSafeArea) {
  auto window = makeWindow(true);  // 375 x 812, 44 points unsafe at the top
  auto add = [&](std::shared_ptr<ui::View> view, gfx::Rect frame) {
    view->setFrame(frame);
    window->addSubview(view);
    return view;
  };
  auto band = [](gfx::Color colour) {
    auto view = std::make_shared<ui::View>();
    view->setBackgroundColor(colour);
    return view;
  };
  auto label = std::make_shared<ui::Label>();
  label->setText("A text far wider than its label");
  add(label, {20, 100, 60, 30});
  auto below = add(band(gfx::Color::gray()), {20, 200, 100, 50});
  auto above = add(band(gfx::Color::black()), {60, 220, 100, 50});
  add(band(gfx::Color::white()), {20, 10, 100, 20});
  auto partOf = [&](const ui::View& v) -> std::optional<std::string> {
    if (&v == below.get()) return "below";
    if (&v == above.get()) return "above";
    return std::nullopt;
  };
  window->layoutIfNeeded();
  auto faults = layout_check::findLayoutFaults(*window, partOf, {});
  ASSERT_EQ(faults.size(), 3u) << ::testing::PrintToString(faults);
  EXPECT_EQ(faults[0].rfind("cut: text \"A text far wider", 0), 0u) << faults[0];
  EXPECT_EQ(faults[1].rfind("overlap: band (below)", 0), 0u) << faults[1];
  EXPECT_EQ(faults[2].rfind("outside the safe area", 0), 0u) << faults[2];
  faults = layout_check::findLayoutFaults(*window, partOf, {{"above", "below"}});
  EXPECT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
}

// The window's edge on every phone, with or without safe-area margins: a band with 30 of its 72
// points on screen is caught; what a clipping view cuts off, or what lies behind everything, is
// not.
TEST_F(LayoutCheckSelfTest, SeesWhatIsDrawnPastTheWindowOnEveryPhone) {
  auto band = [](gfx::Rect frame) {
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(gfx::Color::gray());
    return view;
  };
  // A layer of the view's own content, made larger than the view, as a camera preview is.
  auto withEnlargedContent = [](std::shared_ptr<ui::View> view, double overhang) {
    auto content = ui::Layer::create();
    const gfx::Rect b = view->bounds();
    content->setFrame({-overhang, -overhang, b.width() + 2 * overhang, b.height() + 2 * overhang});
    view->layer()->addSublayer(content);
    return view;
  };
  const auto noParts = [](const ui::View&) -> std::optional<std::string> { return std::nullopt; };
  for (const Phone& phone : kPhones) {
    for (bool portrait : {true, false}) {
      SCOPED_TRACE(std::string(phone.name) + " " + orientationName(portrait));
      ui::Screen::setMainScreen(ui::Screen::create(phone.portraitSize));
      auto window = makeWindow(portrait);
      const gfx::Rect screen = window->bounds();
      auto faultsWith = [&](const std::shared_ptr<ui::View>& view) {
        window->addSubview(view);
        window->layoutIfNeeded();
        auto faults = layout_check::findLayoutFaults(*window, noParts, {});
        view->removeFromSuperview();
        return faults;
      };

      // The shutter's place, pushed down until 30 of its 72 points are left on screen.
      auto faults = faultsWith(band({screen.midX() - 36, screen.maxY() - 30, 72, 72}));
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_EQ(faults[0].rfind("outside the window", 0), 0u) << faults[0];
      // Wholly off the right edge.
      faults = faultsWith(band({screen.maxX() + 10, screen.midY(), 40, 40}));
      EXPECT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      // Its content reaching past the window from a view that does not clip it.
      faults = faultsWith(withEnlargedContent(band({screen.midX() - 50, screen.midY() - 50, 100, 100}), 400));
      EXPECT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);

      // The same content clipped by its view, as the scan screen's camera view clips its preview.
      auto clipped = withEnlargedContent(band({screen.midX() - 50, screen.midY() - 50, 100, 100}), 400);
      clipped->setClipsToBounds(true);
      EXPECT_EQ(faultsWith(clipped), std::vector<std::string>{});
      // A band laid past the window inside a view that clips it to the middle of the screen.
      auto container = std::make_shared<ui::View>(gfx::Rect{screen.midX() - 50, screen.midY() - 50, 100, 100});
      container->setClipsToBounds(true);
      container->addSubview(band({-1000, 20, 3000, 40}));
      EXPECT_EQ(faultsWith(container), std::vector<std::string>{});
      // A backdrop larger than the window.
      EXPECT_EQ(faultsWith(band(screen.insetBy(-50, -50))), std::vector<std::string>{});
    }
  }
}

// A picture or a control cut by a container that clips it is a fault, as a text is: the shutter in
// its container made 30 points shorter than it. The same container that does not clip cuts
// nothing, and a band may be cut to its container (above).
TEST_F(LayoutCheckSelfTest, SeesAPictureOrAControlCutByAClippingContainer) {
  auto window = makeWindow(true);
  const gfx::ImagePtr shutter = VEKOXUCommUtil::imgWithName(VEKOXUControlImages::kShutterImageName);
  ASSERT_NE(shutter, nullptr);
  const gfx::Size size = shutter->size();
  struct Planted {
    const char* kind;
    std::function<ui::ViewPtr()> make;
  };
  const Planted planted[] = {
      {"image",
       [&] {
         auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
         button->setImage(shutter, ui::kControlStateNormal);
         return button;
       }},
      {"button",
       [&] {
         auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
         button->setBackgroundImage(shutter, ui::kControlStateNormal);
         return button;
       }},
      {"spinner",
       [] {
         auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
         spinner->startAnimating();
         return spinner;
       }},
  };
  const auto noParts = [](const ui::View&) -> std::optional<std::string> { return std::nullopt; };
  for (const auto& thing : planted) {
    for (bool clips : {true, false}) {
      SCOPED_TRACE(std::string(thing.kind) + (clips ? " in a clipping container" : " in a container"));
      auto container = std::make_shared<ui::View>(gfx::Rect{100, 300, size.width, size.height - 30});
      container->setClipsToBounds(clips);
      auto view = thing.make();
      view->setFrame({0, 0, size.width, size.height});
      container->addSubview(view);
      window->addSubview(container);
      window->layoutIfNeeded();
      const auto faults = layout_check::findLayoutFaults(*window, noParts, {});
      container->removeFromSuperview();
      if (!clips) {
        EXPECT_EQ(faults, std::vector<std::string>{});
        continue;
      }
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_EQ(faults[0].rfind(std::string("cut: ") + thing.kind, 0), 0u) << faults[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PhonesOrientationsLanguages, LayoutCheckTest, ::testing::ValuesIn(allCases()),
                         [](const auto& instance) { return caseName(instance.param); });

}  // namespace
