// The scan screen's countdown, retries, time-outs, host answers, warn forwarding, voice prompt,
// success and rotation, all on the manual clock, and the viewfinder's size in both orientations.
#include "screens/VEKOXUScanMainView.h"

#include <string>
#include <vector>

#include "tests/screens/scan_screen_fixture.h"

namespace {

using scan_screen_testing::HoldingSuccessDelegate;
using scan_screen_testing::RecordingDelegate;
using scan_screen_testing::ScanMainViewTest;

// With a 20-second interval the label starts at "20 s" and the delegate records "start" then "tick
// 20/20" (seconds left / interval). After 19 s it reads "1 s", and one more second gives "0 s", a
// single "tick 0/20" and "timeout 1 0".
TEST_F(ScanMainViewTest, CountdownTicksOncePerSecondAndExpiresAtZero) {
  setInterval(20);
  startScreen();
  EXPECT_EQ(state(), VEKOXUSDKStateScanning);
  EXPECT_EQ(label(), "20 s");
  EXPECT_FALSE(view->timeLabel()->isHidden());
  ASSERT_GE(delegate->lines.size(), 2u);
  EXPECT_EQ(delegate->lines[0], "start");
  EXPECT_EQ(delegate->lines[1], "tick 20/20");
  runFor(19);
  EXPECT_EQ(label(), "1 s");
  EXPECT_EQ(state(), VEKOXUSDKStateScanning);
  runFor(1);
  EXPECT_EQ(label(), "0 s");
  EXPECT_EQ(count("tick 0/20"), 1);
  // In "timeout N R", N is the number of expiries so far and R the retries still left. The later
  // tests show this: with two retries allowed the lines run "timeout 1 2", "timeout 2 1", "timeout
  // 3 0".
  EXPECT_EQ(delegate->lines.back(), "timeout 1 0");
  // The delegate has not answered: the screen waits, paused, with the countdown stopped.
  EXPECT_TRUE(view->oxuView()->autoStopDetect());
  // Ten more seconds without an answer add no delegate line and no state change. Nothing is
  // reported to the host either, so the time-out is held only by the unanswered handler.
  runFor(10);
  EXPECT_EQ(delegate->lines.back(), "timeout 1 0");
  EXPECT_EQ(state(), VEKOXUSDKStateScanning);
  EXPECT_TRUE(timeouts.empty());
}

// Expiries, retries and host answers: how many countdowns run, the time-outs reported, the
// stored retry count.
TEST_F(ScanMainViewTest, RetriesAndTimeoutDispositions) {
  // One row per scenario: the retry limit, whether a delegate stays bound, its automatic answer
  // (empty means none), and what should follow.
  struct Case {
    const char* name;
    long maxRetryTimes;
    bool withDelegate;
    std::optional<long> answer;
    long expectedCountdowns;
    long expectedState;
    std::vector<long> expectedTimeouts;
    long expectedRetryTimes;
  };
  // Without a delegate the screen retries by itself: two retries give 3 countdowns and one
  // time-out reported with 0 left. A Stop answer with 3 left reports {3}. Retry with none left
  // still reports {0}. An answer outside the known values leaves the screen scanning, paused, with
  // nothing reported.
  const std::vector<Case> cases = {
      {"no retries, no delegate", 0, false, {}, 1, VEKOXUSDKStateScanTimeout, {0}, 0},
      {"two retries, no delegate", 2, false, {}, 3, VEKOXUSDKStateScanTimeout, {0}, 2},
      {"stop with retries left", 3, true, VEKOXUTimeoutDispositionStop, 1, VEKOXUSDKStateScanTimeout, {3}, 0},
      {"retry with none left", 0, true, VEKOXUTimeoutDispositionRetry, 1, VEKOXUSDKStateScanTimeout, {0}, 0},
      {"retry until none left", 1, true, VEKOXUTimeoutDispositionRetry, 2, VEKOXUSDKStateScanTimeout, {0}, 1},
      {"unknown answer pauses", 2, true, 7, 1, VEKOXUSDKStateScanning, {}, 0},
  };
  // A fresh view model and delegate for each case, so no state, recorded line or answer carries
  // over from the previous row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    viewModel = std::make_shared<VEKOXUMainViewModel>();
    delegate = std::make_shared<RecordingDelegate>();
    delegate->autoAnswer = c.answer;
    timeouts.clear();
    config_->setMaxRetryTimes(c.maxRetryTimes);
    startScreen();
    // The delegate is removed only after start, so the first "start" line may still be recorded.
    // Countdowns are therefore counted only for the cases that keep it.
    if (!c.withDelegate) view->setDetectionDelegate(nullptr);
    // Sixteen seconds leaves room for every countdown the table expects, including two retries.
    runFor(4.0 * 4);
    EXPECT_EQ(state(), c.expectedState);
    EXPECT_EQ(timeouts, c.expectedTimeouts);
    EXPECT_EQ(view->retryTimes(), c.expectedRetryTimes);
    // The remaining-retry count stays non-negative, whatever the disposition.
    EXPECT_GE(view->getRemainingRetryTimes(), 0);
    if (c.withDelegate) {
      EXPECT_EQ(count("start"), c.expectedCountdowns);
    }
    if (c.expectedState == VEKOXUSDKStateScanTimeout) {
      // Scanning stopped: no countdown runs on and analysis is off.
      EXPECT_FALSE(running(view->watchDogTimer()));
      EXPECT_FALSE(view->oxuView()->scanMode());
    }
    // The screen is released before the next row rebuilds it.
    view.reset();
  }
}

TEST_F(ScanMainViewTest, LateAnswerIsCarriedOutOnceAndRepeatedAnswersChangeNothing) {
  config_->setMaxRetryTimes(2);
  startScreen();
  // After the 3-second countdown the delegate holds the screen's answer handler.
  runFor(3);
  ASSERT_TRUE(delegate->timeoutHandler);
  auto firstAnswer = delegate->timeoutHandler;
  // An unknown value neither retries nor stops: no second countdown starts.
  firstAnswer(7);
  EXPECT_EQ(count("start"), 1);
  runFor(30);
  // Thirty seconds later the same handler's Retry still works. It starts countdown 2 at the full
  // "3 s" and turns detection back on.
  firstAnswer(VEKOXUTimeoutDispositionRetry);
  EXPECT_EQ(count("start"), 2);
  EXPECT_EQ(label(), "3 s");
  EXPECT_FALSE(view->oxuView()->autoStopDetect());
  // The same handler again, with either value: the retry already runs.
  firstAnswer(VEKOXUTimeoutDispositionRetry);
  firstAnswer(VEKOXUTimeoutDispositionStop);
  EXPECT_EQ(count("start"), 2);
  EXPECT_EQ(state(), VEKOXUSDKStateScanning);
  EXPECT_TRUE(timeouts.empty());
}

// While the host has not answered a time-out, no countdown runs (the screen is still scanning):
// a rotation then leaves it stopped, with analysis paused, and the host's later answer is carried
// out as if nothing had turned.
TEST_F(ScanMainViewTest, RotationWhileATimeoutAnswerIsPendingStartsNoCountdown) {
  // Each answer runs on a fresh screen paused at its first time-out, with two retries allowed.
  config_->setMaxRetryTimes(2);
  for (long answer : {VEKOXUTimeoutDispositionRetry, VEKOXUTimeoutDispositionStop}) {
    SCOPED_TRACE(answer);
    viewModel = std::make_shared<VEKOXUMainViewModel>();
    delegate = std::make_shared<RecordingDelegate>();
    timeouts.clear();
    startScreen();
    runFor(3);
    ASSERT_TRUE(delegate->timeoutHandler);
    const auto pending = delegate->timeoutHandler;
    // Turning away and back while paused: the layout follows, but the stopped countdown must not
    // restart.
    view->willTransitionToOrientation(3);
    view->willTransitionToOrientation(1);
    runFor(10);
    EXPECT_EQ(label(), "0 s");
    EXPECT_FALSE(running(view->watchDogTimer()));
    EXPECT_TRUE(view->oxuView()->autoStopDetect());
    // Neither the turns nor the ten seconds counted as another expiry. There is exactly one
    // "timeout 1 2" line.
    EXPECT_EQ(view->consumeTimes(), 1);
    EXPECT_EQ(count("timeout 1 2"), 1);
    EXPECT_EQ(state(), VEKOXUSDKStateScanning);
    EXPECT_TRUE(viewModel->isPortrait());  // the layout followed the turns
    pending(answer);
    if (answer == VEKOXUTimeoutDispositionRetry) {
      EXPECT_EQ(count("start"), 2);
      EXPECT_EQ(label(), "3 s");
      EXPECT_FALSE(view->oxuView()->autoStopDetect());
      // The retried countdown expires normally, now with one retry left.
      runFor(3);
      EXPECT_EQ(delegate->lines.back(), "timeout 2 1");
    } else {
      EXPECT_EQ(state(), VEKOXUSDKStateScanTimeout);
      EXPECT_EQ(timeouts, std::vector<long>{2});
    }
    view.reset();
  }
}

// A zero interval expires inside startScreen itself. Each automatic Retry runs before the next
// "start", and the third expiry finds no retries left, so the host gets one time-out with 0
// remaining.
TEST_F(ScanMainViewTest, ZeroIntervalExpiresInsideStartAndRetriesKeepTheirOrder) {
  setInterval(0);
  config_->setMaxRetryTimes(2);
  delegate->autoAnswer = VEKOXUTimeoutDispositionRetry;
  startScreen();
  EXPECT_EQ(state(), VEKOXUSDKStateScanTimeout);
  const std::vector<std::string> expected = {"start",       "tick 0/0", "timeout 1 2", "start",      "tick 0/0",
                                             "timeout 2 1", "start",    "tick 0/0",    "timeout 3 0"};
  EXPECT_EQ(delegate->lines, expected);
  EXPECT_EQ(timeouts, std::vector<long>{0});
}

// Rotation restarts the countdown at its full length only when it actually changes the layout and
// the countdown is running. It never counts as an expiry.
TEST_F(ScanMainViewTest, RotationRestartsOnlyARunningCountdown) {
  setInterval(10);
  startScreen();
  runFor(5);
  EXPECT_EQ(label(), "5 s");
  view->willTransitionToOrientation(5);  // face up
  EXPECT_EQ(label(), "5 s");
  EXPECT_TRUE(viewModel->isPortrait());
  // A sideways turn resets "5 s" to "10 s" and switches the layout to landscape.
  view->willTransitionToOrientation(4);
  EXPECT_EQ(label(), "10 s");
  EXPECT_FALSE(viewModel->isPortrait());
  EXPECT_EQ(view->consumeTimes(), 0);
  // After the time-out a rotation leaves the countdown alone.
  view->setDetectionDelegate(nullptr);
  // With no delegate the expiry goes straight to the time-out state, and a turn after that starts
  // no countdown.
  runFor(10);
  ASSERT_EQ(state(), VEKOXUSDKStateScanTimeout);
  view->willTransitionToOrientation(1);
  runFor(5);
  EXPECT_EQ(label(), "0 s");
  EXPECT_FALSE(running(view->watchDogTimer()));
}

// Warn codes 1–4 replace one another in the tip view, each reaching the delegate, and play no
// sound. Code 0 creates a player and plays it. A later 0, even after another warning, reuses that
// same player rather than making a new one.
TEST_F(ScanMainViewTest, WarnCodesReachTipAndDelegateAndNoCardPlaysThePromptOnce) {
  config_->setSoundPlayEnable(true);
  startScreen();
  for (long code : {1, 2, 3, 4}) view->detectionWarn(code, nullptr);
  EXPECT_EQ(view->util()->audioPlayer(), nullptr);
  EXPECT_EQ(view->tipView()->currWarnCode(), 4);
  EXPECT_EQ(count("warn 4"), 1);
  view->detectionWarn(0, nullptr);
  ASSERT_NE(view->util()->audioPlayer(), nullptr);
  EXPECT_TRUE(view->util()->isPlaying());
  const auto firstPlayer = view->util()->audioPlayer();
  view->detectionWarn(2, nullptr);
  view->detectionWarn(0, nullptr);
  EXPECT_EQ(view->util()->audioPlayer(), firstPlayer);
  EXPECT_EQ(view->tipView()->currWarnCode(), 0);
  // The delegate still hears both code-0 warnings, even though only the first created a player.
  EXPECT_EQ(count("warn 0"), 2);
}

// With sound switched off, code 0 creates no player at all.
TEST_F(ScanMainViewTest, VoicePromptNeedsSoundSwitchedOn) {
  config_->setSoundPlayEnable(false);
  startScreen();
  view->detectionWarn(0, nullptr);
  EXPECT_EQ(view->util()->audioPlayer(), nullptr);
}

// Without a holding delegate a successful capture finishes at once: one success is handed on and
// the countdown timer stops.
TEST_F(ScanMainViewTest, ScanSuccessHandsThePictureOnAtOnceWithoutASuccessHandler) {
  startScreen();
  view->captureCompleted(nullptr, nullptr, true, nullptr);
  EXPECT_EQ(state(), VEKOXUSDKStateFinished);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(delegate->lines.back(), "succeed");
  EXPECT_FALSE(running(view->watchDogTimer()));
}

// The holding delegate keeps the success handler, so nothing is handed on until it is called.
TEST_F(ScanMainViewTest, ScanSuccessWaitsForTheHostAndContinuesOnce) {
  auto holding = std::make_shared<HoldingSuccessDelegate>();
  delegate = holding;
  startScreen();
  view->captureCompleted(nullptr, nullptr, true, nullptr);
  EXPECT_EQ(successes, 0);
  ASSERT_TRUE(holding->successHandler);
  // Two calls with different values produce a single success.
  holding->successHandler(5);
  holding->successHandler(0);
  EXPECT_EQ(successes, 1);
}

// Releasing the screen stops its timer, so ten more seconds add no delegate lines.
TEST_F(ScanMainViewTest, NothingTicksAfterTheScreenIsReleased) {
  startScreen();
  const auto timer = view->watchDogTimer();
  view.reset();
  EXPECT_FALSE(running(timer));
  const auto linesBefore = delegate->lines.size();
  runFor(10);
  EXPECT_EQ(delegate->lines.size(), linesBefore);
}

// Operating mode 3 goes straight to take-photo. No countdown starts and no time label is built.
TEST_F(ScanMainViewTest, TakePhotoModeSkipsScanning) {
  config_->setOperatingMode(3);
  startScreen();
  EXPECT_EQ(state(), VEKOXUSDKStateTakePhoto);
  EXPECT_EQ(count("start"), 0);
  EXPECT_EQ(view->timeLabel(), nullptr);
  EXPECT_FALSE(viewModel->isScanMode());
}

TEST_F(ScanMainViewTest, CameraThatFailsToStartIsReported) {
  int failures = 0;
  // The screen is built by hand rather than through startScreen. The failure block is set before
  // the view model is bound, so the report can reach it.
  view = VEKOXUScanMainView::create({0, 0, 375, 812});
  view->loadCameraView();
  view->cameraOpenFailedBlk = [&](const auto&) { ++failures; };
  view->bindViewModel(viewModel);
  // The camera reports it did not start: the block runs once and the state stays idle.
  view->cameraBeganRunning(false);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(state(), VEKOXUSDKStateIdle);
}

// ---- Layout ----

TEST_F(ScanMainViewTest, ViewfinderSizeInBothOrientations) {
  // Portrait: 375 − 2 × 37.5 = 300 wide, 300 / 1.6 = 187.5 high, and (812 − 187.5) / 2 = 312.25
  // from the top. Landscape is centred across: (812 − 416.95) / 2 = 197.525.
  config_->uiConfig()->setCameraViewMarginLRInPortraitMode(37.5);
  struct Case {
    bool portrait;
    gfx::Rect frame;
    gfx::Rect expected;
  };
  const std::vector<Case> cases = {
      {true, {0, 0, 375, 812}, {37.5, 312.25, 300, 187.5}},
      {false, {0, 0, 812, 375}, {197.525, 73, 416.95, 269}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orientationName(c.portrait));
    config_->uiConfig()->setOrientation(c.portrait ? 2 : 1);
    startScreen(c.frame);
    view->layoutIfNeeded();
    const gfx::Rect f = view->oxuView()->frame();
    EXPECT_NEAR(f.size.width, c.expected.size.width, 0.01);
    EXPECT_NEAR(f.size.height, c.expected.size.height, 0.01);
    EXPECT_NEAR(f.origin.x, c.expected.origin.x, 0.01);
    EXPECT_NEAR(f.origin.y, c.expected.origin.y, 0.01);
    view.reset();
  }
}

// A negative margin, half the width (leaving nothing), or one wider than the screen must still
// give a viewfinder of positive height and of width in (0, 375].
TEST_F(ScanMainViewTest, OutOfRangeMarginsStillLeaveAViewfinder) {
  for (double margin : {-100.0, 187.5, 1000.0}) {
    SCOPED_TRACE(margin);
    config_->uiConfig()->setCameraViewMarginLRInPortraitMode(margin);
    config_->uiConfig()->setOrientation(2);
    startScreen();
    view->layoutIfNeeded();
    const gfx::Rect f = view->oxuView()->frame();
    EXPECT_GT(f.size.width, 0);
    EXPECT_LE(f.size.width, 375);
    EXPECT_GT(f.size.height, 0);
    view.reset();
  }
}

// The constraint arrays built on the first layout in each orientation are compared after further
// turns. Equal arrays mean they were reused, not rebuilt. Ending sideways leaves the landscape set
// active.
TEST_F(ScanMainViewTest, RotationReusesTheConstraintSetsBuiltFirst) {
  config_->uiConfig()->setOrientation(2);
  startScreen();
  const auto portraitSet = view->oxuViewPorCons();
  view->willTransitionToOrientation(3);
  const auto landscapeSet = view->oxuViewLanCons();
  view->willTransitionToOrientation(1);
  view->willTransitionToOrientation(4);
  EXPECT_EQ(view->oxuViewPorCons(), portraitSet);
  EXPECT_EQ(view->oxuViewLanCons(), landscapeSet);
  EXPECT_TRUE(landscapeSet.front()->isActive());
  EXPECT_FALSE(portraitSet.front()->isActive());
  EXPECT_TRUE(view->cardSideLabel()->isHidden());
}

TEST_F(ScanMainViewTest, OptionalViewsFollowTheSettings) {
  // With the bar hidden, neither the bar, the flash button nor the time label exists. Card side 5
  // is set on both configurations and gives a card-side label with empty text.
  config_->uiConfig()->setNavBarVisible(false);
  config_->setCardSide(5);
  VEKTrelisInternalConfig::shareConfig()->setCardSide(5);
  config_->uiConfig()->setOrientation(2);
  startScreen();
  EXPECT_EQ(view->navView(), nullptr);
  EXPECT_EQ(view->flashBtn(), nullptr);
  EXPECT_EQ(view->timeLabel(), nullptr);
  ASSERT_NE(view->cardSideLabel(), nullptr);
  EXPECT_EQ(view->cardSideLabel()->text(), "");
}

TEST_F(ScanMainViewTest, PortraitFlagFollowsAPortraitOnlyInterfaceOnASidewaysDevice) {
  // Orientation setting 0 follows the interface (the status bar), not the device.
  config_->uiConfig()->setOrientation(0);
  // The device turned, the interface (portrait only) did not.
  ui::Device::current().setOrientation(ui::kOrientationLandscapeHomeRight);
  ui::Application::shared().setStatusBarOrientation(ui::kOrientationPortrait);
  EXPECT_TRUE(VEKOXUScanMainView::portraitFromSettings());
}

// The texts above the viewfinder in every language: the portrait bar title is drawn whole (at
// no less than 0.7 of its size) between the back button and the bar's buttons, and the
// landscape description keeps to one line between the bar and the viewfinder.
TEST_F(ScanMainViewTest, BarTitleAndDescriptionFitInEveryLanguage) {
  // Every language is checked in both orientations, each on a fresh screen in a window.
  for (const std::string language : {"en", "fr", "es"}) {
    SCOPED_TRACE(language);
    useLanguage(language);
    for (bool portrait : {true, false}) {
      SCOPED_TRACE(orientationName(portrait));
      auto window = startScreenInWindow(portrait);
      const auto& bar = *view->navView();
      const auto& title = static_cast<const VEKOXUFittingLabel&>(*bar.titleLabel());
      const gfx::Rect titleFrame = title.frame();
      // Both gaps around the title are at least 21 points. The 1e-3 slack absorbs floating-point
      // layout.
      EXPECT_GE(titleFrame.minX(), bar.backBtn()->frame().maxX() + 21 - 1e-3);
      EXPECT_LE(titleFrame.maxX(), view->flashBtn()->frame().minX() - 21 + 1e-3);
      EXPECT_GT(title.scaleForWidth(titleFrame.width()), 0.7 + 1e-3) << "drawn whole";
      const gfx::Rect desc = screens_testing::frameInWindow(*view->descLabel());
      EXPECT_GE(desc.minY(), screens_testing::frameInWindow(bar).maxY() - 1e-3);
      // The description ends at least 12 points above the viewfinder.
      EXPECT_LE(desc.maxY(), screens_testing::frameInWindow(*view->oxuView()).minY() - 12 + 1e-3);
      if (!portrait) {
        EXPECT_LT(desc.height(), 20) << "one line";
        EXPECT_GT(view->descLabel()->scaleForWidth(desc.width()), 0.75 + 1e-3) << "drawn whole";
      }
      view->removeFromSuperview();
      view.reset();
    }
  }
}

}  // namespace
