// The take-photo screen: the fallback after a scan time-out with and without the alert, the
// shutter and capture, continue with each verdict, rotation in take-photo mode, and teardown
// during the alert.
#include "screens/VEKOXUTakePhotoMainView.h"

#include "common/VEKOXUModelResult.h"
#include "tests/screens/scan_screen_fixture.h"

namespace {

// The scan-screen fixture, building the take-photo view instead.
class TakePhotoMainViewTest : public scan_screen_testing::ScanMainViewTest {
 protected:
  void SetUp() override {
    ScanMainViewTest::SetUp();
    makeView = [](const gfx::Rect& frame) { return VEKOXUTakePhotoMainView::create(frame); };
    // Dropping the delegate means startScreen binds none. As in the scan tests without a delegate,
    // a time-out then proceeds at once instead of waiting for a host answer.
    delegate.reset();
  }
  std::shared_ptr<VEKOXUTakePhotoMainView> tp() const {
    return std::static_pointer_cast<VEKOXUTakePhotoMainView>(view);
  }
  // A result that was analysed, with only the too-small flag varying.
  static VEKOXUModelResultPtr verdict(bool tooSmall) {
    VEKOXUModelResult::Values values;
    values.analysed = true;
    values.cardAreaTooSmall = tooSmall;
    return std::make_shared<VEKOXUModelResult>(values, 0, 0);
  }
};

// Without an alert interval the screen is already in take-photo when the time-out callback runs.
// Scanning is off, the countdown and tip are hidden, and the shutter and hint are shown.
TEST_F(TakePhotoMainViewTest, TimeoutEntersTakePhotoAtOnceWithoutAnAlert) {
  startScreen();
  long stateAtTimeout = -1;
  view->onScanTimeout = [&](const auto&, long) { stateAtTimeout = state(); };
  runFor(3);
  EXPECT_EQ(stateAtTimeout, VEKOXUSDKStateTakePhoto);
  EXPECT_EQ(state(), VEKOXUSDKStateTakePhoto);
  EXPECT_FALSE(viewModel->isScanMode());
  EXPECT_FALSE(view->oxuView()->scanMode());
  EXPECT_TRUE(view->timeLabel()->isHidden());
  EXPECT_TRUE(view->tipView()->isHidden());
  ASSERT_NE(tp()->takePhotoBtnView(), nullptr);
  EXPECT_FALSE(tp()->takePhotoBtnView()->isHidden());
  ASSERT_NE(tp()->tpTipView(), nullptr);
  EXPECT_EQ(tp()->alertView(), nullptr);
}

// A 3-second alert reads "3s", "2s", "1s" while the state stays time-out. The fourth second shows
// "0s", removes the alert and enters take-photo.
TEST_F(TakePhotoMainViewTest, AlertCountsDownThenEntersTakePhoto) {
  config_->setTakePhotoAlertViewTimeoutInterval(3);
  startScreen();
  runFor(3);
  EXPECT_EQ(state(), VEKOXUSDKStateScanTimeout);
  const auto alert = tp()->alertView();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->superview(), view);
  std::vector<std::string> counts = {alert->countLabel()->text()};
  for (int second = 0; second < 2; ++second) {
    runFor(1);
    counts.push_back(alert->countLabel()->text());
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"3s", "2s", "1s"}));
  EXPECT_EQ(state(), VEKOXUSDKStateScanTimeout);
  runFor(1);
  EXPECT_EQ(alert->countLabel()->text(), "0s");
  EXPECT_EQ(alert->superview(), nullptr);
  EXPECT_EQ(state(), VEKOXUSDKStateTakePhoto);
  ASSERT_NE(tp()->takePhotoBtnView(), nullptr);
}

// Releasing the page during the alert frees it, and the alert's countdown keeps nothing alive.
// Later seconds do not reach take-photo.
TEST_F(TakePhotoMainViewTest, AlertStopsWithThePage) {
  config_->setTakePhotoAlertViewTimeoutInterval(3);
  startScreen();
  runFor(3);
  ASSERT_NE(tp()->alertView(), nullptr);
  std::weak_ptr<ui::View> weakView = view;
  view.reset();
  EXPECT_TRUE(weakView.expired());
  runFor(5);
  EXPECT_EQ(state(), VEKOXUSDKStateScanTimeout);
}

TEST_F(TakePhotoMainViewTest, OperatingModeThreeShowsTheShutterAtOnce) {
  config_->setOperatingMode(3);
  startScreen();
  EXPECT_EQ(state(), VEKOXUSDKStateTakePhoto);
  EXPECT_NE(tp()->takePhotoBtnView(), nullptr);
}

TEST_F(TakePhotoMainViewTest, NoShutterWhenSwitchedOff) {
  config_->uiConfig()->setTakePhotoButtonVisible(false);
  config_->setOperatingMode(3);
  startScreen();
  EXPECT_EQ(tp()->takePhotoBtnView(), nullptr);
}

// Each case takes a throw-away capture, goes back to take-photo as a retake would, then captures
// the 640 × 400 picture. The preview crop matches the viewfinder's share of the picture to within
// a pixel. Continue then finishes the page.
TEST_F(TakePhotoMainViewTest, CaptureCropsForThePreviewAndContinueHandsOnTheVerdict) {
  struct Case {
    const char* name;
    VEKOXUModelResultPtr result;
    std::optional<std::string> expectedReason;
  };
  const std::vector<Case> cases = {
      {"no verdict", nullptr, std::nullopt},
      {"good card", verdict(false), std::nullopt},
      {"too small", verdict(true), "TOO_SMALL_CARD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config_->setOperatingMode(3);
    viewModel = std::make_shared<VEKOXUMainViewModel>();
    startScreen();
    successes = 0;
    gfx::ImagePtr cropped;
    tp()->onTakePhotoDone = [&](const gfx::ImagePtr& image, const auto&) { cropped = image; };
    std::vector<std::pair<long, std::string>> failures;
    gfx::ImagePtr failedImage;
    tp()->onTakePhotoDetectionFaild = [&](const gfx::ImagePtr& image, const auto&, long code, const std::string& reason,
                                          const auto&) {
      failedImage = image;
      failures.emplace_back(code, reason);
    };
    // A first capture, retaken, then the one that goes on.
    const auto first = gfx::Image::filled({64, 40}, 1, 0xFF202020);
    const auto picture = gfx::Image::filled({640, 400}, 1, 0xFF808080);
    tp()->takePhotoModeImgDidCaptured(first, first, nullptr);
    // The first capture moved the state to captured; setting take-photo again lets the second
    // capture run.
    viewModel->setState(VEKOXUSDKStateTakePhoto);
    tp()->takePhotoModeImgDidCaptured(picture, picture, c.result);
    EXPECT_EQ(state(), VEKOXUSDKStateCaptured);
    ASSERT_NE(cropped, nullptr);
    const gfx::Rect expected = VEKTrelisInternalConfig::shareConfig()->viewfinderRectOfPreviewRect({0, 0, 640, 400});
    // Whole pixels of the viewfinder's share of the picture (which may fall between two).
    EXPECT_NEAR(cropped->size().width, expected.size.width, 1.0);
    EXPECT_NEAR(cropped->size().height, expected.size.height, 1.0);
    // The preview shows the crop; what goes on is the whole second capture.
    EXPECT_EQ(tp()->previewImg(), picture);
    tp()->tapContinueBtnAction();
    EXPECT_EQ(state(), VEKOXUSDKStateFinished);
    // A too-small card is reported as failure −1 "TOO_SMALL_CARD" with the whole picture and no
    // success. No verdict, or a good card, gives one success.
    if (c.expectedReason) {
      EXPECT_EQ(successes, 0);
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0], std::make_pair(-1L, *c.expectedReason));
      EXPECT_EQ(failedImage, picture);
    } else {
      EXPECT_EQ(successes, 1);
      EXPECT_TRUE(failures.empty());
    }
    view.reset();
  }
}

// Turning sideways in take-photo mode relays the orientation to both the shutter and the hint.
TEST_F(TakePhotoMainViewTest, RotationInTakePhotoModeRelaysTheShutter) {
  config_->setOperatingMode(3);
  config_->uiConfig()->setOrientation(2);
  startScreen();
  ASSERT_TRUE(tp()->takePhotoBtnView()->isPortrait());
  view->willTransitionToOrientation(3);
  EXPECT_FALSE(tp()->takePhotoBtnView()->isPortrait());
  EXPECT_FALSE(tp()->tpTipView()->isPortrait());
  // While capturing, a turn back leaves the shutter in landscape.
  viewModel->setState(VEKOXUSDKStateCapturing);
  view->willTransitionToOrientation(1);
  EXPECT_FALSE(tp()->takePhotoBtnView()->isPortrait());
}

// Screens whose longer side is below 667 points drop the portrait shutter 20 points below the
// middle of its band (here without the hint, which would take the band's top) and bring the
// landscape description 6 (not 12) points above the viewfinder.
TEST_F(TakePhotoMainViewTest, SmallScreensDropTheShutterAndTightenTheLandscapeDescription) {
  config_->setOperatingMode(3);
  config_->uiConfig()->setTakePhotoTipViewVisible(false);
  struct Case {
    gfx::Size screen;
    double shutterDrop, landscapeGap;
  };
  // 666 and 667 sit on either side of the 667-point threshold; 568 and 812 are ordinary small and
  // large phones.
  const Case cases[] = {
      {{320, 568}, 20, 6},
      {{375, 666}, 20, 6},
      {{375, 667}, 0, 12},
      {{375, 812}, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.height);
    // Each screen size is used at scale 2.
    ui::Screen::setMainScreen(ui::Screen::create(c.screen, 2));
    for (bool portrait : {true, false}) {
      SCOPED_TRACE(orientationName(portrait));
      auto window = startScreenInWindow(portrait);
      if (portrait) {
        const auto& box = *tp()->takePhotoBtnView();
        EXPECT_NEAR(box.frame().minY(), screens_testing::frameInWindow(*view->oxuView()).maxY(), 1e-3);
        EXPECT_NEAR(box.button()->frame().midY() - box.bounds().midY(), c.shutterDrop, 1e-3);
      } else {
        const gfx::Rect desc = screens_testing::frameInWindow(*view->topDescView());
        EXPECT_NEAR(screens_testing::frameInWindow(*view->oxuView()).minY() - desc.maxY(), c.landscapeGap, 1e-3);
      }
      view->removeFromSuperview();
      view.reset();
    }
  }
}

// A hint of several lines under a portrait viewfinder reaches down to where the shutter sits on
// a short screen: the shutter then keeps 10 points below the hint, inside the page; where there
// is room it stays where it was.
TEST_F(TakePhotoMainViewTest, ShutterKeepsBelowTheHint) {
  // French gives the hint several lines. On the 568-point screen it pushes the shutter below its
  // band's middle plus 20. On 812 points the shutter stays centred.
  config_->setOperatingMode(3);
  useLanguage("fr");
  for (const gfx::Size screen : {gfx::Size{320, 568}, gfx::Size{375, 812}}) {
    SCOPED_TRACE(screen.height);
    ui::Screen::setMainScreen(ui::Screen::create(screen, 2));
    auto window = startScreenInWindow(true);
    const gfx::Rect hint = screens_testing::frameInWindow(*tp()->tpTipView());
    const gfx::Rect band = screens_testing::frameInWindow(*tp()->takePhotoBtnView());
    const gfx::Rect shutter = screens_testing::frameInWindow(*tp()->takePhotoBtnView()->button());
    EXPECT_NEAR(band.minY(), screens_testing::frameInWindow(*view->oxuView()).maxY(), 1e-3);
    EXPECT_GE(shutter.minY(), hint.maxY() + 10 - 1e-3);
    // The shutter must stay within the screen's height.
    EXPECT_LE(shutter.maxY(), screen.height + 1e-3);
    if (screen.height < 667) {
      EXPECT_GT(shutter.midY(), band.midY() + 20);
    } else {
      EXPECT_NEAR(shutter.midY(), band.midY(), 1e-3);
    }
    view->removeFromSuperview();
    view.reset();
  }
}

}  // namespace
