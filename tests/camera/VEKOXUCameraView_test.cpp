// The capture camera view on the injectable clock with a scripted synthetic scene: the frame road
// from 4:2:0 frames to warn codes and the one capture, drops, permission, missing cameras, focus
// policy, take-photo mode, orientation and destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "camera/VEKOXUCameraView.h"
#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisUIConfig.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_file.h"
#include "platform/media/camera_permission.h"
#include "platform/media/synthetic_scene.h"
#include "tests/camera/camera_test_support.h"

namespace {

using media::SceneStep;
using media::SyntheticScene;

// What the owner hears, in order.
struct Recorder {
  std::vector<long> warns;
  std::vector<std::tuple<gfx::ImagePtr, gfx::ImagePtr, bool, VEKOXUModelResultPtr>> captures;
  std::vector<std::pair<VEKOXUModelResultPtr, gfx::ImagePtr>> frames;  // frame queue
  std::vector<bool> begins;
  std::vector<long> positions;
  std::vector<gfx::Size> resolutions;  // frame queue
  std::atomic<int> drops{0};
  std::atomic<int> focusStarts{0};
  std::mutex mutex;
};

class CameraViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media::CameraPermission::resetForTesting();
    fnd::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    if (view) {
      view->stopRunning();
      view->opQueue()->sync([] {});
      view.reset();
    }
    media::CaptureDevice::setSystemDevices({});
    ui::Device::current().reset();
    ui::Application::shared().setStatusBarOrientation(1);
    fnd::RunLoop::main().runUntilIdle();
  }

  // A back camera showing the scene, and the view wired to a recorder.
  void makeCamera(std::shared_ptr<media::FrameSource> source, gfx::Size viewSize = {240, 320},
                  media::CaptureDevice::Description description =
                      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack)) {
    device = media::CaptureDevice::create(description, std::move(source));
    media::CaptureDevice::setSystemDevices({device});
    view = VEKCameraView::create<VEKOXUCameraView>({0, 0, viewSize.width, viewSize.height});
    view->setNeedsLayout();
    view->layoutIfNeeded();
    view->setViewfinderArea(view->bounds());
    auto r = recorder;
    view->setOnDetectionWarnBlk([r](long code) { r->warns.push_back(code); });
    view->setOnCaptureCompleteBlk([r](const gfx::ImagePtr& a, const gfx::ImagePtr& b, bool scan,
                                      const VEKOXUModelResultPtr& v) { r->captures.emplace_back(a, b, scan, v); });
    view->setOnFrameDetectedBlk([r](const VEKOXUModelResultPtr& v, const gfx::ImagePtr& img) {
      std::lock_guard lock(r->mutex);
      r->frames.emplace_back(v, img);
    });
    view->setCameraBeginRunningBlk(
        [r](const VEKOXUCameraView::ViewPtr&, bool running) { r->begins.push_back(running); });
    view->setCameraPositionDidChangedBlk([r](const VEKOXUCameraView::ViewPtr&, long p) { r->positions.push_back(p); });
    view->setCameraResolutionDidChangedBlk([r](const VEKOXUCameraView::ViewPtr&, gfx::Size s) {
      std::lock_guard lock(r->mutex);
      r->resolutions.push_back(s);
    });
    view->setOnFrameDroppedBlk([r](bool) { ++r->drops; });
    view->setWillFocusBlk([r](const VEKOXUCameraView::ViewPtr&, long mode) {
      if (mode == media::kFocusModeContinuousAutoFocus) ++r->focusStarts;
    });
  }

  void settle() {
    view->opQueue()->sync([] {});
    view->scanQueue()->sync([] {});
    view->opQueue()->sync([] {});
    fnd::RunLoop::main().runUntilIdle();
  }

  void start(long previewOrientation = 1) {
    view->setCurrCameraPosition(media::kCaptureDevicePositionBack);
    view->startRunning();
    settle();
    view->videoPreviewLayer()->connection()->setVideoOrientation(previewOrientation);
  }

  // The clock moves exactly to the camera's next frame, which is handed to the frame queue.
  void nextFrame() {
    const auto next = view->captureSession()->nextFrameTime();
    ASSERT_TRUE(next.has_value());
    env.clock->advanceMediaTimeTo(*next);
    fnd::RunLoop::main().runUntilIdle();
  }

  // One frame period of the camera, with everything it causes run to the end.
  void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      nextFrame();
      view->scanQueue()->sync([] {});
      fnd::RunLoop::main().runUntilIdle();
    }
  }

  camera_test::CameraEnvironment env;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  media::CaptureDevicePtr device;
  std::shared_ptr<VEKOXUCameraView> view;
};

// The story of a scan: no card, a small card, a card across the edge, then a good card held still
// (first a little smeared, then sharp): exactly one capture, carrying the sharp frame, once the
// hold-still time has passed; warn codes only on change.
TEST_F(CameraViewTest, ScriptedSceneEndsInOneCaptureOfTheBestGoodFrame) {
  VEKOXUFrameProcessor::setEngineFactory([] { return std::make_shared<camera_test::SceneReadingEngine>(); });
  auto tuning = camera_test::standardTuning();
  tuning.blurScoreThreshold = 0.5f;
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
  const double step = 0.2;
  makeCamera(media::SyntheticScene::create(
      240, 320,
      {SceneStep::absent(step), SceneStep::cardAt(step, {0.42, 0.42, 0.16, 0.16}),
       SceneStep::cardAt(step, {0.6, 0.2, 0.6, 0.6}), SceneStep::cardAt(0.5, {0.15, 0.15, 0.7, 0.7}, 4),
       SceneStep::cardAt(10, {0.15, 0.15, 0.7, 0.7})}));
  start();
  ASSERT_EQ(recorder->begins, (std::vector<bool>{true}));
  ASSERT_EQ(recorder->positions, (std::vector<long>{1}));

  // 2.5 s of frames at 30 per second.
  tick(75);
  ASSERT_EQ(recorder->captures.size(), 1u);
  EXPECT_EQ(recorder->warns, (std::vector<long>{0, 1, 2, 4}));
  EXPECT_EQ(recorder->resolutions, (std::vector<gfx::Size>{{320, 240}}));

  // The captured pair is the best good frame seen during the hold.
  const auto& [raw, scaled, isScan, verdict] = recorder->captures.front();
  EXPECT_TRUE(isScan);
  EXPECT_EQ(verdict, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(scaled->size(), (gfx::Size{64, 85}));  // portrait crop 240 x 320 with the shorter side 64
  float best = -1;
  gfx::ImagePtr bestImg;
  float firstGood = -1;
  for (const auto& [v, img] : recorder->frames) {
    if (v->warnCode() != VEKOXUWarnCodeGood) continue;
    if (firstGood < 0) firstGood = v->qualityScore();
    if (v->qualityScore() > best) {
      best = v->qualityScore();
      bestImg = img;
    }
  }
  EXPECT_GT(best, firstGood) << "the sharp frames score better than the smeared ones";
  EXPECT_EQ(scaled, bestImg);
  EXPECT_TRUE(view->autoStopDetect());

  // Analysis is paused after the capture; a focus ending re-opens it but brings no second capture.
  const std::size_t analysed = recorder->frames.size();
  tick(5);
  EXPECT_EQ(recorder->frames.size(), analysed);
  view->setCameraFocusing(false);
  tick(30);
  EXPECT_GT(recorder->frames.size(), analysed);
  EXPECT_EQ(recorder->captures.size(), 1u);

  const auto stats = view->timeCostInfo();
  EXPECT_EQ(stats.object_items().size(), 4u);
}

// The shipped networks on a generated document that comes into view and is held still with a
// slight shake: no card at first, then a good card, and one capture once the hold-still time has
// passed, carrying a frame the networks judged good. A small scene keeps the frames cheap.
TEST_F(CameraViewTest, ShippedNetworksCaptureADocumentHeldStill) {
  VEKOXUFrameProcessor::setEngineFactory(nullptr);
  const char* resources = std::getenv("TRELIS_RESOURCE_DIR");
  ASSERT_NE(resources, nullptr);
  const auto card = gfx::loadImage(std::string(resources) + "/scene_cards/id_card_1.png");
  ASSERT_TRUE(card.ok()) << card.error();
  auto tuning = camera_test::standardTuning();
  tuning.modelMinSize = 256;  // the service's usual model input size
  tuning.blurScoreThreshold = 0.35f;
  // The phone on its side, the document lying across its landscape viewfinder.
  auto script = media::cardComingIntoView(320, 240, card.value(), 10);
  int frames = 65;  // 2.2 s at 30 frames per second: in view from 0.8 s, held for more than 1 s
#if defined(__SANITIZE_THREAD__)
  // A frame through both networks takes about half a second under ThreadSanitizer (ncnn
  // included): the document is held from the fourth frame and a short hold-still time ends it.
  script = {SceneStep::absent(0.1), script.back()};
  tuning.holdStillTimeMills = 200;
  frames = 16;
#endif
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
  makeCamera(SyntheticScene::create(320, 240, script), {320, 240});
  ui::Device::current().setOrientation(3);
  start(3);
  ASSERT_FALSE(view->modelLoadError().has_value()) << *view->modelLoadError();
  tick(frames);
  ASSERT_FALSE(recorder->warns.empty());
  EXPECT_EQ(recorder->warns.front(), 0) << "nothing in view at first";
  EXPECT_EQ(recorder->warns.back(), 4) << "the held document is good";
  ASSERT_EQ(recorder->captures.size(), 1u);
  const auto& [raw, scaled, isScan, verdict] = recorder->captures.front();
  EXPECT_TRUE(isScan);
  std::lock_guard lock(recorder->mutex);
  bool capturedFrameWasGood = false;
  for (const auto& [v, img] : recorder->frames) {
    if (img == scaled) capturedFrameWasGood = v->warnCode() == VEKOXUWarnCodeGood;
  }
  EXPECT_TRUE(capturedFrameWasGood);
}

TEST_F(CameraViewTest, BundledNetworksRunTheWholeFrameRoad) {
  VEKOXUFrameProcessor::setEngineFactory(nullptr);  // the real engine on the bundled networks
  makeCamera(media::SyntheticScene::create(240, 320, {SceneStep::cardAt(1, {0.15, 0.15, 0.7, 0.7})}));
  start();
  ASSERT_FALSE(view->modelLoadError().has_value()) << *view->modelLoadError();
  tick(3);
  std::lock_guard lock(recorder->mutex);
  ASSERT_EQ(recorder->frames.size(), 3u);
  for (const auto& [verdict, img] : recorder->frames) {
    EXPECT_FALSE(verdict->modelResultInfo()["code"].string_value().empty());
    EXPECT_EQ(img->size(), (gfx::Size{64, 85}));
  }
}

TEST_F(CameraViewTest, LateFramesAreDroppedAndCounted) {
  makeCamera(media::SyntheticScene::create(48, 64, {SceneStep::absent(1)}));
  start();
  std::promise<void> release;
  auto released = release.get_future().share();
  view->scanQueue()->async([released] { released.wait(); });
  for (int i = 0; i < 4; ++i) nextFrame();
  release.set_value();
  view->scanQueue()->sync([] {});
  EXPECT_EQ(recorder->drops.load(), 3);
}

TEST_F(CameraViewTest, PermissionAnswersArriveOnTheMainQueue) {
  std::vector<std::pair<bool, bool>> answers;
  auto record = [&answers](bool granted, bool asked) {
    EXPECT_TRUE(fnd::isMainThread());
    answers.emplace_back(granted, asked);
  };
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
  VEKCameraView::checkAVAuthorizationStatusWithBlk(record);
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{false, false}}));

  media::CameraPermission::resetForTesting();
  media::CameraPermission::setScriptedAnswer(false, 3.0);
  VEKCameraView::checkAVAuthorizationStatusWithBlk(record);
  fnd::RunLoop::main().runUntil([&] { return answers.size() == 2; }, 0.05);
  EXPECT_EQ(answers.size(), 1u) << "the user has not answered yet";
  env.clock->advance(3.0);
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers.back(), (std::pair<bool, bool>{false, true}));

  media::CameraPermission::setAuthorizationStatus(7);
  VEKCameraView::checkAVAuthorizationStatusWithBlk(record);
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(answers.size(), 2u);
}

TEST_F(CameraViewTest, CameraThatCannotBeOpenedReportsNotRunning) {
  struct Case {
    const char* what;
    bool installDevice;
    bool refuses;
  };
  for (const Case& c : {Case{"no camera", false, false}, Case{"input refused", true, true}}) {
    auto description = media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack);
    description.refusesInput = c.refuses;
    makeCamera(media::SyntheticScene::create(48, 64, {SceneStep::absent(1)}), {240, 320}, description);
    if (!c.installDevice) media::CaptureDevice::setSystemDevices({});
    fnd::LogCapture log;
    view->setCurrCameraPosition(media::kCaptureDevicePositionBack);
    view->startRunning();
    settle();
    EXPECT_EQ(recorder->begins, (std::vector<bool>{false})) << c.what;
    EXPECT_TRUE(view->openFailureReason().has_value()) << c.what;
    // One failure, one line: the start that follows fails for the reason the opening gave.
    std::vector<std::string> failures;
    for (const auto& line : log.lines()) {
      if (line.find("the camera could not be opened") != std::string::npos) failures.push_back(line);
    }
    EXPECT_EQ(failures, (std::vector<std::string>{"the camera could not be opened: " + *view->openFailureReason()}))
        << c.what;
    EXPECT_EQ(*view->openFailureReason(),
              c.refuses ? "the capture device " + device->uniqueID() + " cannot be opened" : "no camera at position 1")
        << c.what;
    EXPECT_FALSE(view->isRunning()) << c.what;
    EXPECT_EQ(view->currCameraPosition(), 0) << c.what;
    recorder = std::make_shared<Recorder>();
  }
  EXPECT_EQ(VEKCameraView::avaliableCameraPositions(), (std::vector<long>{1}));
  media::CaptureDevice::setSystemDevices({});
  EXPECT_EQ(VEKCameraView::avaliableCameraPositions(), std::nullopt);
}

TEST_F(CameraViewTest, FocusStartsOnlyWhenTheIntervalHasStrictlyPassed) {
  makeCamera(media::SyntheticScene::create(48, 64, {SceneStep::absent(1)}));
  start();
  const auto noCard = std::make_shared<const VEKOXUModelResult>(json11::Json::object{{"card_not_exists", true}}, 0, 0);
  view->onDetectionWarn(0, noCard);
  settle();
  EXPECT_EQ(recorder->focusStarts.load(), 1);
  EXPECT_EQ(device->focusMode(), media::kFocusModeContinuousAutoFocus);
  EXPECT_TRUE(view->cameraFocusing());
  view->onDetectionWarn(0, noCard);  // still focusing
  EXPECT_EQ(recorder->focusStarts.load(), 1);

  device->finishFocusing();  // focus ends now; the interval is 2000 ms
  EXPECT_FALSE(view->cameraFocusing());
  env.clock->advance(2.0);
  view->onDetectionWarn(0, noCard);
  EXPECT_EQ(recorder->focusStarts.load(), 1) << "exactly the interval is not enough";
  env.clock->advance(0.001);
  view->onDetectionWarn(0, noCard);
  settle();
  EXPECT_EQ(recorder->focusStarts.load(), 2);

  // Asking for a camera that is not there keeps the position (the session is left without input).
  view->setCurrCameraPosition(media::kCaptureDevicePositionFront);
  settle();
  EXPECT_EQ(view->currCameraPosition(), media::kCaptureDevicePositionBack);
}

TEST_F(CameraViewTest, FocusModeFallbacksAndTorchUnderTheLock) {
  struct Case {
    std::vector<long> supported;
    long requested;
    long expected;
  };
  using namespace media;
  for (const Case& c :
       {Case{{kFocusModeLocked, kFocusModeAutoFocus}, kFocusModeContinuousAutoFocus, kFocusModeAutoFocus},
        Case{{kFocusModeLocked, kFocusModeContinuousAutoFocus}, kFocusModeAutoFocus, kFocusModeLocked},
        Case{{kFocusModeLocked, kFocusModeAutoFocus, kFocusModeContinuousAutoFocus},
             kFocusModeContinuousAutoFocus,
             kFocusModeContinuousAutoFocus}}) {
    auto description = CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack);
    description.focusModes = c.supported;
    description.exposureModes = {kExposureModeLocked, kExposureModeAutoExpose};
    makeCamera(SyntheticScene::create(48, 64, {SceneStep::absent(1)}), {240, 320}, description);
    start();
    view->focusToPoint({0.25, 0.75}, c.requested);
    settle();
    EXPECT_EQ(device->focusMode(), c.expected) << c.requested;
    EXPECT_EQ(device->focusPointOfInterest(), (gfx::Point{0.25, 0.75}));
    EXPECT_EQ(device->exposureMode(), kExposureModeAutoExpose);
  }

  // The torch mode is recorded before the lock is tried; a failed lock leaves the torch as it was.
  EXPECT_TRUE(view->isFlashAvailable());
  device->setLockFailsForTesting(true);
  view->setCameraFlashMode(kTorchModeOn);
  EXPECT_EQ(view->currTorchMode(), kTorchModeOn);
  EXPECT_EQ(device->torchMode(), kTorchModeOff);
  device->setLockFailsForTesting(false);
  view->setCameraFlashMode(kTorchModeAuto);
  EXPECT_EQ(device->torchMode(), kTorchModeAuto);
  // A frame-rate cap within the device's ranges was applied when the camera was opened.
  EXPECT_EQ(compareMediaTime(device->activeVideoMinFrameDuration(), makeMediaTime(1, VEKCameraView::fpsCount())), 0);
}

TEST_F(CameraViewTest, TakePhotoModeHoldsTheLatestFrameUntilTaken) {
  makeCamera(media::SyntheticScene::create(240, 320, {SceneStep::cardAt(1, {0.15, 0.15, 0.7, 0.7})}));
  start();
  view->captureCurrentFrame();  // scan mode: nothing
  EXPECT_TRUE(recorder->captures.empty());
  view->setScanMode(false);
  settle();
  EXPECT_EQ(recorder->focusStarts.load(), 1);
  view->captureCurrentFrame();  // nothing held yet
  EXPECT_TRUE(recorder->captures.empty());
  tick(2);
  EXPECT_TRUE(recorder->frames.empty()) << "take-photo frames are not analysed";
  env.engine->push({camera_test::Outcome::good()});
  view->captureCurrentFrame();
  ASSERT_EQ(recorder->captures.size(), 1u);
  const auto& [raw, scaled, isScan, verdict] = recorder->captures.front();
  EXPECT_FALSE(isScan);
  ASSERT_NE(verdict, nullptr);
  EXPECT_EQ(verdict->warnCode(), VEKOXUWarnCodeGood);
  EXPECT_EQ(raw->size(), (gfx::Size{240, 320}));
  view->captureCurrentFrame();  // the held pair went with the capture
  EXPECT_EQ(recorder->captures.size(), 1u);
}

TEST_F(CameraViewTest, UpsideDownPortraitIsStillAnalysed) {
  makeCamera(media::SyntheticScene::create(240, 320, {SceneStep::absent(1)}));
  start(2);
  tick(2);
  EXPECT_EQ(recorder->frames.size(), 2u);
  EXPECT_EQ(recorder->frames.front().second->size(), (gfx::Size{64, 85}));
}

TEST_F(CameraViewTest, ViewfinderWithoutAreaOnlyUpdatesTheResolution) {
  makeCamera(media::SyntheticScene::create(240, 320, {SceneStep::absent(1)}));
  view->setViewfinderArea({0, 0, 0, 320});
  start();
  tick(3);
  EXPECT_TRUE(recorder->frames.empty());
  EXPECT_EQ(recorder->resolutions.size(), 1u);
  EXPECT_EQ(view->cameraResolution(), (gfx::Size{320, 240}));
  EXPECT_TRUE(view->timeCostInfo().object_items().empty());
}

TEST_F(CameraViewTest, PreviewOrientationAtStartFollowsTheHostSetting) {
  struct Case {
    long setting;
    long statusBar;
    long expected;
  };
  const long before = ui::Application::shared().statusBarOrientation();
  makeCamera(media::SyntheticScene::create(48, 64, {SceneStep::absent(1)}));
  auto host = VEKTrelisConfig::defaultConfig();
  VEKTrelisInternalConfig::shareConfig()->setOriginConfig(host);
  for (const Case& c : {Case{VEKTrelisOrientationLandscape, 4, 4}, Case{VEKTrelisOrientationLandscape, 3, 3},
                        Case{VEKTrelisOrientationLandscape, 1, 3}, Case{VEKTrelisOrientationPortrait, 4, 1}}) {
    host->uiConfig()->setOrientation(c.setting);
    ui::Application::shared().setStatusBarOrientation(c.statusBar);
    view->videoPreviewLayer() ? view->videoPreviewLayer()->connection()->setVideoOrientation(2) : void();
    view->setCurrCameraPosition(media::kCaptureDevicePositionBack);
    view->startRunning();
    settle();
    EXPECT_EQ(view->videoPreviewLayer()->connection()->videoOrientation(), c.expected)
        << c.setting << " " << c.statusBar;
  }
  EXPECT_EQ(recorder->begins, (std::vector<bool>{true, true, true, true}));
  ui::Application::shared().setStatusBarOrientation(before);
}

TEST_F(CameraViewTest, OrientationTable) {
  struct Case {
    long preview;
    long frame;
    std::optional<gfx::ImageOrientation> image;
    gfx::Size size;
  };
  using O = gfx::ImageOrientation;
  for (const Case& c :
       {Case{1, 1, O::Right, {1080, 1920}}, Case{2, 1, O::Left, {1080, 1920}}, Case{4, 3, O::Down, {1920, 1080}},
        Case{4, 4, O::Up, {1920, 1080}}, Case{3, 4, O::Down, {1920, 1080}}, Case{3, 1, O::Up, {1920, 1080}},
        Case{0, 1, std::nullopt, {}}, Case{5, 1, std::nullopt, {}}}) {
    const auto got = VEKOXUCameraView::orientationForPreview(c.preview, c.frame, 1920, 1080);
    ASSERT_EQ(got.has_value(), c.image.has_value()) << c.preview;
    if (got) {
      EXPECT_EQ(got->image, *c.image) << c.preview;
      EXPECT_EQ(got->orientedSize, c.size) << c.preview;
    }
  }
}

TEST_F(CameraViewTest, PreviewEnlargementAndItsDegenerateMargins) {
  EXPECT_EQ(VEKOXUCameraView::enlargedPreviewSize({300, 200}, 0.1f, 0.1f), (gfx::Size{375, 250}));
  EXPECT_EQ(VEKOXUCameraView::enlargedPreviewSize({300, 200}, 0.5f, 0.7f), (gfx::Size{300, 200}));
  EXPECT_EQ(VEKCameraView::fpsCountForModel("iPhone6,1"), 20);
  EXPECT_EQ(VEKCameraView::fpsCountForModel("iPhone7,1"), 25);
  EXPECT_EQ(VEKCameraView::fpsCountForModel("iPad13,16"), 30);
  EXPECT_EQ(VEKCameraView::fpsCountForModel("x86_64"), 30);
  EXPECT_EQ(VEKCameraView::fpsCountForModel("Phone,2"), 20);

  auto tuning = camera_test::standardTuning();
  tuning.edgeLRPaddingRatio = 0.5f;
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
  makeCamera(media::SyntheticScene::create(240, 320, {SceneStep::absent(1)}), {300, 200});
  start();
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(view->videoPreviewLayer()->bounds().size, (gfx::Size{300, 250}));
  tick(1);  // the frame processor's margins cover the whole width: judged, not a crash
  EXPECT_EQ(recorder->frames.size(), 1u);
}

TEST_F(CameraViewTest, LastReferenceDroppedOnItsOwnQueuesDoesNotDeadlock) {
  for (const bool onFrameQueue : {false, true}) {
    makeCamera(media::SyntheticScene::create(48, 64, {SceneStep::absent(1)}));
    start();
    tick(1);
    std::weak_ptr<VEKOXUCameraView> weak = view;
    auto queue = onFrameQueue ? view->scanQueue() : view->opQueue();
    std::promise<void> go;
    auto goFuture = go.get_future().share();
    queue->async([held = std::move(view), goFuture]() mutable {
      goFuture.wait();
      held.reset();  // the view dies here, on one of its own queues
    });
    go.set_value();
    queue->sync([] {});
    EXPECT_TRUE(weak.expired()) << onFrameQueue;
    EXPECT_EQ(device->focusModeObserverCount(), 0u) << onFrameQueue;
    fnd::RunLoop::main().runFor(0.1);  // the session's frame timer is gone with it
  }
}

}  // namespace
