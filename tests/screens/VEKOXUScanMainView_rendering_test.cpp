// The capture page's main view as the user sees it, in portrait and landscape, while scanning,
// under the time-out alert, in take-photo mode and after the capture; kept as reference pictures.
#include "screens/VEKOXUTakePhotoMainView.h"

#include "screens/VEKOXUScreenSettings.h"
#include "tests/screens/scan_screen_fixture.h"

namespace {

class ScanMainViewRenderingTest : public scan_screen_testing::ScanMainViewTest {
 protected:
  void SetUp() override {
    ScanMainViewTest::SetUp();
    setInterval(20);
    config_->setTakePhotoAlertViewTimeoutInterval(3);
  }

  // The page in a window of that orientation, built and laid out.
  std::shared_ptr<ui::Window> showPage(bool portrait) {
    auto window = makeWindow(portrait);
    config_->uiConfig()->setOrientation(portrait ? 2 : 1);
    makeView = [](const gfx::Rect& frame) { return VEKOXUTakePhotoMainView::create(frame); };
    view = VEKOXUTakePhotoMainView::create(window->bounds());
    view->setBackgroundColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
    view->setELogId("log-1");
    view->loadCameraView();
    view->loadAdditionalUI();
    view->setFrame(window->bounds());
    window->addSubview(view);
    view->bindViewModel(viewModel);
    view->cameraBeganRunning(true);
    return window;
  }
};

TEST_F(ScanMainViewRenderingTest, EveryStateInBothOrientations) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    viewModel = std::make_shared<VEKOXUMainViewModel>();
    auto window = showPage(portrait);
    const std::string suffix = "_" + orientationName(portrait);
    view->detectionWarn(1, nullptr);
    runFor(5);
    window->layoutIfNeeded();
    expectRenderingMatches(*window, "scan_screen_scanning" + suffix);
    runFor(16);
    ASSERT_EQ(viewModel->state(), VEKOXUSDKStateScanTimeout);
    window->layoutIfNeeded();
    expectRenderingMatches(*window, "scan_screen_timeout_alert" + suffix);
    runFor(3);
    ASSERT_EQ(viewModel->state(), VEKOXUSDKStateTakePhoto);
    window->layoutIfNeeded();
    expectRenderingMatches(*window, "scan_screen_take_photo" + suffix);
    auto picture = gfx::Image::filled({640, 400}, 1, 0xFF8C867C);
    std::static_pointer_cast<VEKOXUTakePhotoMainView>(view)->takePhotoModeImgDidCaptured(picture, picture, nullptr);
    window->layoutIfNeeded();
    expectRenderingMatches(*window, "scan_screen_captured" + suffix);
    view->removeFromSuperview();
    view.reset();
  }
}

}  // namespace
