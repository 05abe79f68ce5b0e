// The scan screen with its camera running on a synthetic scene, end to end on the manual clock:
// a card comes into view, is held still and becomes the picture; a scan that finds no card falls
// back to taking the picture by hand; a frame allocates nothing once the first have gone through.
// The event-log members these screens write are read back from the saved log file.
#include "screens/VEKOXUTakePhotoMainView.h"

#include <future>

#include "tests/screens/live_scan_screen_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/held_serial_queue.h"

namespace {

using media::SceneStep;
using scan_screen_testing::LiveScanScreenTest;

TEST_F(LiveScanScreenTest, CardHeldStillInTheViewfinderBecomesThePicture) {
  setInterval(20);
  film({SceneStep::absent(1), SceneStep::cardAt(0.5, smallCard()), SceneStep::cardAt(10, cardInFrame())});
  auto window = startLiveScreen();
  ASSERT_EQ(state(), VEKOXUSDKStateScanning);
  EXPECT_EQ(label(), "20 s");
  // A frame that comes while the frame queue is still busy is dropped, and counted.
  std::promise<void> release;
  view->oxuView()->scanQueue()->async([busy = release.get_future().share()] { busy.wait(); });
  const auto session = view->oxuView()->captureSession();
  ASSERT_TRUE(session->deliverNextFrame());
  ASSERT_TRUE(session->deliverNextFrame());
  release.set_value();
  settle();

  runCamera(1.2);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(state(), VEKOXUSDKStateScanning);
  // The card, once in view and held still for the hold-still time (1 s), is taken.
  runCamera(2);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(state(), VEKOXUSDKStateFinished);
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->size().width, picture->size().height / 2);
  EXPECT_FALSE(view->oxuView()->captureSession()->isRunning());
  EXPECT_FALSE(running(view->watchDogTimer()));

  // No card, then too small, then good: each verdict reached the host once, in order.
  std::vector<std::string> warns;
  for (const auto& line : delegate->lines) {
    if (line.rfind("warn", 0) == 0) warns.push_back(line);
  }
  EXPECT_EQ(warns, (std::vector<std::string>{"warn 0", "warn 1", "warn 4"}));
  EXPECT_EQ(count("succeed"), 1);
  const std::string labelAtSuccess = label();
  runCamera(3);
  EXPECT_EQ(label(), labelAtSuccess) << "the countdown stopped with the capture";
  EXPECT_EQ(successes, 1);

  const auto detail = savedLog()["detail"];
  EXPECT_EQ(detail["screen_orientation"].int_value(), 1);
  EXPECT_EQ(detail["mode_type"].string_value(), "scan");
  EXPECT_NEAR(detail["scan_mode_duration"].number_value(), 2500, 100);  // good from 1.5 s, held 1 s
  EXPECT_TRUE(detail["take_photo_mode_duration"].is_null());
  EXPECT_GT(detail["detection_frame_count"].int_value(), 30);
  EXPECT_GT(detail["good_count"].int_value(), 0);
  EXPECT_GT(detail["no_card_count"].int_value(), 0);
  EXPECT_GT(detail["too_small_card_count"].int_value(), 0);
  EXPECT_TRUE(detail["capture_btn_click_times"].is_null()) << "no shutter was pressed";
  EXPECT_EQ(detail["camera_discard_frame_count"].int_value(), 1);
  EXPECT_GE(detail["camera_auto_focus_times"].int_value(), 1) << "the scan focuses by itself";
  EXPECT_EQ(detail["camera_click_focus_times"].int_value(), 0);
}

// The work the screen does for every camera frame while it scans (the frame road to the picture
// and the engine's matrix, the verdict, the hold-still rule, the event log's hand-off and the
// event queue's work on it) makes no heap allocation once warm, with a card in view (the whole
// road, a frame held) and without. The engine is the scene-reading stand-in: the networks' own
// passes are ncnn's (bench_camera counts those apart).
//
// Only the two threads that do a frame's work are counted, each over that work alone: the caller's
// over the hand-in, and the event queue's over the work the frame queued there (held behind a gate
// until the frame is in). Whatever else the process does meanwhile, which a loaded machine may
// stretch into the frame's time (the worker pool starting a thread, an idle worker leaving), counts
// nowhere.
TEST_F(LiveScanScreenTest, FramesAllocateNothingOnceWarm) {
  for (const bool card : {true, false}) {
    SCOPED_TRACE(card ? "card in view" : "no card");
    film({card ? SceneStep::cardAt(60, cardInFrame()) : SceneStep::absent(60)});
    auto window = startLiveScreen();
    const auto camera = view->oxuView();
    // The frame the camera hands in, given straight to the view as the capture session gives it.
    const auto sample = std::make_shared<const media::SampleBuffer>(backCamera->sensorFrameAtTime(0), 0.0);
    const auto output = media::CaptureVideoDataOutput::create();
    const auto eventQueue = VEKOXUEventLogManager::shared()->queue();
    long long onCaller = 0;
    long long onEventQueue = 0;
    const auto oneFrame = [&] {
      test_support::HeldSerialQueue held(eventQueue);
      const long long before = test_support::threadAllocationCount();
      camera->captureOutputDidOutputSampleBuffer(*output, sample, output->connection());
      onCaller += test_support::threadAllocationCount() - before;
      const auto queued = held.releaseAndCount();
      ASSERT_TRUE(queued.has_value()) << "the event queue's work ran on two threads";
      onEventQueue += *queued;
    };
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(oneFrame());

    onCaller = onEventQueue = 0;
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(oneFrame());
    EXPECT_EQ(onCaller, 0) << "allocations handing the frames in";
    EXPECT_EQ(onEventQueue, 0) << "allocations of the frames' work on the event queue";
    // The frames were judged and logged.
    EXPECT_EQ(state(), VEKOXUSDKStateScanning);
    EXPECT_GE(savedLog()["detail"][card ? "good_count" : "no_card_count"].int_value(), 50);

    view->stopRunning();
    camera->opQueue()->sync([] {});
    camera->scanQueue()->sync([] {});
    view.reset();
    fnd::RunLoop::main().runUntilIdle();
  }
}

TEST_F(LiveScanScreenTest, NoCardFoundFallsBackToTheShutterAndTheLogTellsBothPhases) {
  setInterval(3);
  makeView = [](const gfx::Rect& frame) { return VEKOXUTakePhotoMainView::create(frame); };
  film({SceneStep::absent(4), SceneStep::cardAt(10, cardInFrame())});
  auto window = startLiveScreen(false);
  auto screen = std::static_pointer_cast<VEKOXUTakePhotoMainView>(view);
  std::vector<gfx::ImagePtr> shown;
  screen->onTakePhotoDone = [&](const gfx::ImagePtr& cropped, const auto&) { shown.push_back(cropped); };

  runCamera(3.5);
  EXPECT_EQ(timeouts, (std::vector<long>{0}));
  ASSERT_EQ(state(), VEKOXUSDKStateTakePhoto);
  runCamera(1.5);
  EXPECT_EQ(successes, 0) << "take-photo mode analyses nothing by itself";

  screen->takePhotoBtnView()->button()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  ASSERT_EQ(state(), VEKOXUSDKStateCaptured);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_NE(shown.front(), nullptr);
  runCamera(2);
  screen->tapContinueBtnAction();
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(picture, screen->previewImg());

  const auto detail = savedLog()["detail"];
  EXPECT_EQ(detail["screen_orientation"].int_value(), 0);
  EXPECT_EQ(detail["mode_type"].string_value(), "take_photo");
  EXPECT_NEAR(detail["scan_mode_duration"].number_value(), 3000, 100);
  EXPECT_NEAR(detail["take_photo_mode_duration"].number_value(), 4000, 100);
  EXPECT_EQ(detail["capture_btn_click_times"].int_value(), 1);
  EXPECT_EQ(detail["retake_click"].int_value(), 0);
  EXPECT_GE(detail["camera_click_focus_times"].int_value(), 1) << "take-photo mode focuses on the centre";
}

TEST_F(LiveScanScreenTest, TorchFollowsItsButtonAndTheCameraInUse) {
  film({SceneStep::absent(1)}, true);
  auto window = startLiveScreen();
  auto torch = view->flashBtn();
  auto tapTorch = [&] {
    torch->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
    settle();
  };
  auto switchCamera = [&] {
    view->cycleCameraBtn()->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
    runCamera(0.2);
  };
  ASSERT_FALSE(torch->isHidden()) << "the back camera has a torch";

  struct Step {
    const char* what;
    std::function<void()> act;
    long position;
    bool torchShown, torchSelected;
    long torchMode;
  };
  const Step steps[] = {
      {"tap: torch on", tapTorch, 1, true, true, media::kTorchModeOn},
      {"tap: torch off", tapTorch, 1, true, false, media::kTorchModeOff},
      {"tap: torch on again", tapTorch, 1, true, true, media::kTorchModeOn},
      {"front camera: no torch, and the button forgets it was on", switchCamera, 2, false, false, media::kTorchModeOff},
      {"back camera again: the button is back, off", switchCamera, 1, true, false, media::kTorchModeOff},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(viewModel->currCameraPosition(), step.position);
    EXPECT_EQ(view->oxuView()->currCameraPosition(), step.position);
    EXPECT_EQ(!torch->isHidden(), step.torchShown);
    EXPECT_EQ(torch->isSelected(), step.torchSelected);
    EXPECT_EQ(backCamera->torchMode(), step.torchMode);
  }
  EXPECT_EQ(state(), VEKOXUSDKStateScanning) << "neither button disturbs the scan";
}

}  // namespace
