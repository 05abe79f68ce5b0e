// The capture page's main view as the user sees it, with the camera filming a card, in portrait
// and landscape and in each language, and on the smallest phone in French: while scanning, under
// the time-out alert, in take-photo mode and after the capture; kept as reference pictures.
#include "screens/VEKOXUTakePhotoMainView.h"

#include <optional>

#include "platform/ui/screen.h"

#include "tests/screens/live_scan_screen_fixture.h"

namespace {

using media::SceneStep;

struct RenderingCase {
  std::string language;
  bool portrait;
  // The phone, when not the default one.
  std::optional<gfx::Size> phone = std::nullopt;
};

std::string phoneSuffix(const RenderingCase& c) {
  if (!c.phone) return "";
  return "_" + std::to_string(static_cast<int>(c.phone->width)) + "x" +
         std::to_string(static_cast<int>(c.phone->height));
}

void PrintTo(const RenderingCase& c, std::ostream* os) {
  *os << c.language << (c.portrait ? "_portrait" : "_landscape") << phoneSuffix(c);
}

class ScanMainViewRenderingTest : public scan_screen_testing::LiveScanScreenTest,
                                  public ::testing::WithParamInterface<RenderingCase> {
 protected:
  void SetUp() override {
    LiveScanScreenTest::SetUp();
    if (GetParam().phone) ui::Screen::setMainScreen(ui::Screen::create(*GetParam().phone));
    useLanguage(GetParam().language);
    setInterval(4);
    config_->setTakePhotoAlertViewTimeoutInterval(3);
    makeView = [](const gfx::Rect& frame) { return VEKOXUTakePhotoMainView::create(frame); };
  }

  void expectLooks(ui::Window& window, const std::string& state) {
    window.layoutIfNeeded();
    const auto& c = GetParam();
    std::string name = "scan_screen_" + state + "_" + orientationName(c.portrait);
    if (c.language != "en") name += "_" + c.language;
    expectRenderingMatches(window, name + phoneSuffix(c));
  }
};

TEST_P(ScanMainViewRenderingTest, EveryState) {
  const bool portrait = GetParam().portrait;
  // Too far away while the scan runs; well placed once the user takes the picture by hand.
  film({SceneStep::cardAt(7.5, smallCard()), SceneStep::cardAt(10, cardInFrame())});
  auto window = startLiveScreen(portrait);
  window->setBackgroundColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
  runCamera(1.5);
  expectLooks(*window, "scanning");
  runCamera(3);
  ASSERT_EQ(state(), VEKOXUSDKStateScanTimeout);
  expectLooks(*window, "timeout_alert");
  runCamera(3.5);
  ASSERT_EQ(state(), VEKOXUSDKStateTakePhoto);
  expectLooks(*window, "take_photo");
  if (GetParam().language != "en") return;
  auto screen = std::static_pointer_cast<VEKOXUTakePhotoMainView>(view);
  screen->takePhotoBtnView()->button()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  ASSERT_EQ(state(), VEKOXUSDKStateCaptured);
  expectLooks(*window, "captured");
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndOrientations, ScanMainViewRenderingTest,
                         ::testing::Values(RenderingCase{"en", true}, RenderingCase{"en", false},
                                           RenderingCase{"fr", true}, RenderingCase{"fr", false},
                                           RenderingCase{"es", true}, RenderingCase{"es", false},
                                           RenderingCase{"fr", true, gfx::Size{320, 568}},
                                           RenderingCase{"fr", false, gfx::Size{320, 568}}),
                         [](const auto& instance) {
                           return instance.param.language + (instance.param.portrait ? "_portrait" : "_landscape") +
                                  phoneSuffix(instance.param);
                         });

}  // namespace
