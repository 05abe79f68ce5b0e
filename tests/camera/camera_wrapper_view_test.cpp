// The camera component on the simulated device: the delegate messages of every way a scan or
// photo session can go, the session's saved event log, and the session rules that keep one
// result per session (late answers, restarts, release).
#include <gtest/gtest.h>

#include <future>

#include "tests/camera/wrapper_view_fixture.h"
#include "trelis/VEKOXUReqConfig.h"

namespace {

using camera_test::Outcome;
using service_test::ScriptedAnswer;
using Messages = std::vector<std::string>;

class CameraWrapperView : public wrapper_test::WrapperViewFixture {
 protected:
  std::shared_ptr<VEKOXUCameraWrapperViewScanConfig> scanConfig(unsigned long timeout) {
    auto config = std::make_shared<VEKOXUCameraWrapperViewScanConfig>();
    config->setDetectionTimeoutInterval(timeout);
    return config;
  }

  // How the session's surroundings are set up.
  enum class Road { OnPremise, ServiceRefuses, NoNetwork, PermissionDenied, NoCamera, CameraRefuses };
  void arrange(Road road) {
    media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
    installCameras({media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack)});
    useOnPremise();
    switch (road) {
      case Road::OnPremise:
        break;
      case Road::ServiceRefuses:
        configureService();
        answerDetection(ScriptedAnswer::json(R"({"code":"ID_NOT_CLEAR","message":"The card is blurred"})"));
        break;
      case Road::NoNetwork:
        detectionUnreachable();
        break;
      case Road::PermissionDenied:
        media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
        break;
      case Road::NoCamera:
        installCameras({});
        break;
      case Road::CameraRefuses: {
        auto description = media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack);
        description.refusesInput = true;
        installCameras({description});
        break;
      }
    }
  }
};

TEST_F(CameraWrapperView, ScanSessionsSendTheirMessagesInOrder) {
  struct Case {
    const char* what;
    Road road;
    Outcome frames;
    unsigned long timeout;
    Messages expected;
    long code;
    long state;
  };
  const Case cases[] = {
      {"held card, on premise",
       Road::OnPremise,
       Outcome::good(),
       5,
       {"start", "remaining 5/5", "warn 4", "remaining 4/5", "success", "upload", "uploaded", "complete -2"},
       -2,
       7},
      {"service refuses the card",
       Road::ServiceRefuses,
       Outcome::good(),
       5,
       {"start", "remaining 5/5", "warn 4", "remaining 4/5", "success", "upload", "uploaded ID_NOT_CLEAR",
        "complete -1"},
       -1,
       7},
      {"no network",
       Road::NoNetwork,
       Outcome::good(),
       5,
       {"start", "remaining 5/5", "warn 4", "remaining 4/5", "success", "upload", "uploaded NETWORK_REQUEST_FAILED",
        "complete 5"},
       5,
       7},
      {"no card until the time-out",
       Road::OnPremise,
       Outcome::noCard(),
       2,
       {"start", "remaining 2/2", "warn 0", "remaining 1/2", "remaining 0/2", "complete 6"},
       6,
       3},
      {"time-out of zero", Road::OnPremise, Outcome::noCard(), 0, {"start", "remaining 0/0", "complete 6"}, 6, 3},
      {"permission denied", Road::PermissionDenied, Outcome::good(), 5, {"complete 3"}, 3, 0},
      {"no camera", Road::NoCamera, Outcome::good(), 5, {"complete 2"}, 2, 0},
      {"camera does not open", Road::CameraRefuses, Outcome::good(), 5, {"complete 0"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = std::make_shared<wrapper_test::MessageRecorder>();
    arrange(c.road);
    engine->push({c.frames});
    makeComponent();
    const std::string logId = component->startScanModeWithConfig(scanConfig(c.timeout), recorder);
    pump(c.timeout + 1.0);
    pumpUntil([&] { return !recorder->results.empty(); });
    EXPECT_EQ(recorder->messages, c.expected);
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_EQ(recorder->results[0]->errorCodeEnumValue(), c.code);
    EXPECT_EQ(recorder->results[0]->eventId(), logId);
    EXPECT_EQ(component->viewModel()->state(), c.state);
  }
}

}  // namespace

namespace {

TEST_F(CameraWrapperView, PhotoSessionsSendTheirMessagesInOrder) {
  struct Case {
    const char* what;
    Road road;
    // "frames" lets the camera run a fifth of a second; the others call the method of that name.
    std::vector<std::string> steps;
    Messages expected;
    std::optional<long> code;
    long state;
  };
  const Case cases[] = {
      {"capture, discard, capture, use, then nothing more",
       Road::OnPremise,
       {"frames", "capture", "discard", "frames", "capture", "use", "capture", "use"},
       {"start", "photo", "photo", "upload", "uploaded", "complete -2"},
       -2,
       6},
      {"service refuses the photo",
       Road::ServiceRefuses,
       {"frames", "capture", "use"},
       {"start", "photo", "upload", "uploaded ID_NOT_CLEAR", "complete -1"},
       -1,
       6},
      {"no network",
       Road::NoNetwork,
       {"frames", "capture", "use"},
       {"start", "photo", "upload", "uploaded NETWORK_REQUEST_FAILED", "complete 5"},
       5,
       6},
      {"discarded photo is not uploaded",
       Road::OnPremise,
       {"frames", "capture", "discard", "use"},
       {"start", "photo"},
       std::nullopt,
       6},
      {"capture before the first frame", Road::OnPremise, {"capture", "use"}, {"start"}, std::nullopt, 4},
      {"permission denied", Road::PermissionDenied, {"frames", "capture", "use"}, {"complete 3"}, 3, 0},
      {"no camera", Road::NoCamera, {"capture"}, {"complete 2"}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = std::make_shared<wrapper_test::MessageRecorder>();
    arrange(c.road);
    makeComponent();
    const std::string logId = component->startPhotoModeWithConfig(nullptr, recorder);
    settle();
    for (const std::string& step : c.steps) {
      if (step == "frames") pump(0.2);
      if (step == "capture") component->capturePhoto();
      if (step == "discard") component->discardCapturedPhoto();
      if (step == "use") component->useCapturedPhoto();
      settle();
    }
    if (c.code) pumpUntil([&] { return !recorder->results.empty(); });
    pump(0.2);
    EXPECT_EQ(recorder->messages, c.expected);
    ASSERT_EQ(recorder->results.size(), c.code ? 1u : 0u);
    EXPECT_EQ(component->viewModel()->state(), c.state);
    if (!c.code) continue;
    const auto& result = *recorder->results[0];
    EXPECT_EQ(result.errorCodeEnumValue(), *c.code);
    EXPECT_EQ(result.eventId(), logId);
    if (c.state == VEKOXUSDKStateCaptured) {
      EXPECT_EQ(result.pictureType(), "takePhoto");
    }
    EXPECT_EQ(result.cardImg() != nullptr, *c.code == VEKTrelisErrorCodeSuccess);
  }
}

// The photo on show is the crop of the second photo to what the viewfinder showed; the delegate
// got the same crop with the whole frame, and the upload sent the kept (second) photo scaled so its
// shorter side is the upload size.
TEST_F(CameraWrapperView, ShownPhotoIsTheViewfinderCropOfTheKeptPhoto) {
  useOnPremise();
  makeComponent();
  component->startPhotoModeWithConfig(nullptr, recorder);
  pump(0.2);
  component->capturePhoto();
  pump(0.2);
  component->capturePhoto();
  ASSERT_EQ(recorder->photos.size(), 2u);
  const auto& [frame, crop] = recorder->photos[1];
  ASSERT_NE(component->previewImgView(), nullptr);
  EXPECT_FALSE(component->previewImgView()->isHidden());
  EXPECT_EQ(component->previewImgView()->image(), crop);
  EXPECT_EQ(frame->size(), (gfx::Size{240, 320}));
  EXPECT_EQ(crop->size(), (gfx::Size{192, 256}));  // the 10 % margins of each side cut off
  // Above the camera view, covering the component.
  const auto& subviews = component->subviews();
  ASSERT_EQ(subviews.size(), 2u);
  EXPECT_EQ(subviews[0], component->oxuView());
  EXPECT_EQ(subviews[1], component->previewImgView());
  component->layoutIfNeeded();
  EXPECT_EQ(component->previewImgView()->frame(), component->bounds());

  component->useCapturedPhoto();
  ASSERT_TRUE(pumpUntil([&] { return !recorder->results.empty(); }));
  EXPECT_EQ(recorder->results[0]->cardImg()->size(), (gfx::Size{256, 341}));

  component->discardCapturedPhoto();
  EXPECT_TRUE(component->previewImgView()->isHidden());
  EXPECT_EQ(component->previewImgView()->image(), nullptr);
}

}  // namespace

namespace {

// Two sessions on one component, a scan and then a photo, each read back from its saved file.
TEST_F(CameraWrapperView, EachSessionSavesItsOwnLogWithStagesAndStatistics) {
  useOnPremise();
  makeComponent();
  const double startMs = fnd::millisecondsSince1970Integer();
  const std::string scanLogId = component->startScanModeWithConfig(scanConfig(5), recorder);
  pump(3);
  ASSERT_TRUE(pumpUntil([&] { return recorder->results.size() == 1; }));
  auto photoConfig = std::make_shared<VEKOXUCameraWrapperViewPhotoConfig>();
  photoConfig->setRegion("ph");
  photoConfig->setCardType(VEKTrelisCardTypePassport);
  const std::string photoLogId = component->startPhotoModeWithConfig(photoConfig, recorder);
  EXPECT_NE(photoLogId, scanLogId);
  pump(0.5);
  component->capturePhoto();
  component->useCapturedPhoto();
  ASSERT_TRUE(pumpUntil([&] { return recorder->results.size() == 2; }));

  const json11::Json scan = savedLog(scanLogId);
  const json11::Json photo = savedLog(photoLogId);
  ASSERT_TRUE(scan.is_object());
  ASSERT_TRUE(photo.is_object());
  const auto& scanDetail = scan["detail"];
  const auto& photoDetail = photo["detail"];

  EXPECT_EQ(workflowNames(scan),
            (Messages{"startScanModeWithConfig", "cameraPositionDidChanged", "warn", "scanSuccess", "stopRunning",
                      "oxuOnUploadDataStart", "oxuOnUploadDataFinish", "oxuOnScanComplete"}));
  // Leaving scan mode starts continuous focus, counted as a focus the user asked for.
  EXPECT_EQ(workflowNames(photo),
            (Messages{"startPhotoModeWithConfig", "willFocus", "capturePhoto", "oxuOnCapturePhotoDone",
                      "useCapturedPhoto", "oxuOnUploadDataStart", "oxuOnUploadDataFinish", "oxuOnPhotoComplete"}));
  EXPECT_EQ(photoDetail["camera_click_focus_times"], json11::Json(1));

  // The same component instance, two sessions.
  EXPECT_FALSE(scanDetail["sdk_view_start_transaction_id"].string_value().empty());
  EXPECT_EQ(scanDetail["sdk_view_start_transaction_id"], photoDetail["sdk_view_start_transaction_id"]);
  for (const auto* detail : {&scanDetail, &photoDetail}) {
    EXPECT_EQ((*detail)["screen_size"], json11::Json("1125*2436"));
    EXPECT_EQ((*detail)["screen_orientation"], json11::Json(1));
    EXPECT_TRUE((*detail)["auth_duration"].is_number());
    EXPECT_TRUE((*detail)["get_card_data_duration"].is_number());
    EXPECT_EQ((*detail)["final_success"], json11::Json(true));
    EXPECT_TRUE((*detail)["force_closed"].is_null());
  }
  // Scan: the mode, its duration, the frame statistics and the camera view's timings.
  EXPECT_EQ(scanDetail["mode_type"], json11::Json("scan"));
  EXPECT_EQ(scanDetail["camera_preview_size"], json11::Json("320*240"));
  EXPECT_GT(scanDetail["scan_mode_duration"].number_value(), 1000);
  EXPECT_GT(scanDetail["detection_frame_count"].int_value(), 30);
  EXPECT_EQ(scanDetail["good_count"], scanDetail["detection_frame_count"]);
  for (const char* key : {"frame_avg_cost", "compress_avg_cost", "compress_max_cost", "compress_min_cost"}) {
    EXPECT_TRUE(scanDetail[key].is_number()) << key;
  }
  EXPECT_EQ(scan["eventTimestamp"].number_value(), startMs);
  EXPECT_GT(scan["eventCostInMilliSeconds"].number_value(), 1000);
  // Photo: the configuration of its own start.
  EXPECT_EQ(photoDetail["mode_type"], json11::Json("take_photo"));
  EXPECT_TRUE(photoDetail["take_photo_mode_duration"].is_number());
  EXPECT_EQ(photoDetail["input_region"], json11::Json("ph"));
  EXPECT_EQ(photoDetail["input_card_type"], json11::Json("PASSPORT"));
}

}  // namespace

namespace {

gfx::ImagePtr cardPicture() { return gfx::Image::filled({240, 320}, 1.0, 0xFF3366CCu); }

// Answers that come too late change nothing: a kept card after the time-out, a second kept card
// while the first is uploading.
TEST_F(CameraWrapperView, LateAnswersChangeNothing) {
  useOnPremise();
  engine->push({Outcome::noCard()});
  makeComponent();
  component->startScanModeWithConfig(scanConfig(1), recorder);
  pump(2);
  ASSERT_EQ(recorder->messages.back(), "complete 6");
  const std::size_t afterTimeout = recorder->messages.size();
  component->oxuView()->onCaptureComplete(cardPicture(), cardPicture());
  component->oxuView()->onDetectionWarn(VEKOXUWarnCodeGood, nullptr);
  settle();
  EXPECT_EQ(recorder->messages.size(), afterTimeout) << "nothing after the time-out";

  // A second kept card while the first is on its way.
  configureService();
  answerDetection(ScriptedAnswer::held(R"({"code":"SUCCESS"})"));
  engine->push({Outcome::good()});
  auto scanRecorder = std::make_shared<wrapper_test::MessageRecorder>();
  component->startScanModeWithConfig(scanConfig(5), scanRecorder);
  pump(1.5);
  ASSERT_TRUE(service.waitForInFlight(1));
  component->oxuView()->onCaptureComplete(cardPicture(), cardPicture());
  settle();
  service.releaseHeldAnswers();
  ASSERT_TRUE(pumpUntil([&] { return !scanRecorder->results.empty(); }));
  EXPECT_EQ(scanRecorder->messages, (Messages{"start", "remaining 5/5", "warn 4", "remaining 4/5", "success", "upload",
                                              "uploaded", "complete -2"}));
}

// The camera judges frames as soon as it runs, so the first verdict can reach the main thread
// before the camera's begin callback does. The frame processor reports a verdict only when it
// changes, so a verdict dropped there would never be told: it is told right after the start.
TEST_F(CameraWrapperView, VerdictBeforeTheCameraBeginsIsToldAfterTheStart) {
  useOnPremise();
  engine->push({Outcome::noCard()});
  makeComponent();
  // Holds the camera's start behind a gate, so the verdict lands first.
  auto gate = std::make_shared<std::promise<void>>();
  component->oxuView()->opQueue()->async([opened = gate->get_future().share()] { opened.wait(); });
  component->startScanModeWithConfig(scanConfig(5), recorder);
  fnd::RunLoop::main().runUntilIdle();
  component->oxuView()->onDetectionWarn(VEKOXUWarnCodeGood, nullptr);
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(recorder->messages.empty()) << ::testing::PrintToString(recorder->messages);
  gate->set_value();
  settle();
  ASSERT_GE(recorder->messages.size(), 3u) << ::testing::PrintToString(recorder->messages);
  EXPECT_EQ(Messages(recorder->messages.begin(), recorder->messages.begin() + 3),
            (Messages{"start", "remaining 5/5", "warn 4"}));
}

// A photo upload still running when the host starts scan mode: the photo session is closed, its
// answer goes nowhere, and the new session runs as if alone.
TEST_F(CameraWrapperView, UploadAnswerAfterANewStartGoesNowhere) {
  configureService();
  answerDetection(ScriptedAnswer::held(R"({"code":"SUCCESS"})"));
  makeComponent();
  auto photoRecorder = std::make_shared<wrapper_test::MessageRecorder>();
  const std::string photoLogId = component->startPhotoModeWithConfig(nullptr, photoRecorder);
  pump(0.2);
  component->capturePhoto();
  component->useCapturedPhoto();
  ASSERT_TRUE(service.waitForInFlight(1)) << ::testing::PrintToString(photoRecorder->messages);
  useOnPremise();
  auto nextRecorder = std::make_shared<wrapper_test::MessageRecorder>();
  component->startScanModeWithConfig(scanConfig(5), nextRecorder);
  releaseHeldAnswersAndLetThemLand();
  pump(2);
  ASSERT_TRUE(pumpUntil([&] { return !nextRecorder->results.empty(); }));
  EXPECT_EQ(photoRecorder->messages, (Messages{"start", "photo", "upload"}));
  EXPECT_EQ(nextRecorder->results[0]->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
  EXPECT_EQ(nextRecorder->results[0]->pictureType(), "scan");
  const json11::Json closed = savedLog(photoLogId);
  EXPECT_EQ(closed["detail"]["force_closed"], json11::Json(1));
  EXPECT_TRUE(closed["detail"]["final_success"].is_null()) << "its answer came after the save";
  EXPECT_EQ(workflowNames(closed).back(), "startScanModeWithConfig");
}

// A new start stops the countdown of the previous session before its own camera starts, and
// starts from the idle state whatever the last session ended in.
TEST_F(CameraWrapperView, NewStartClosesTheRunningSession) {
  useOnPremise();
  engine->push({Outcome::noCard()});
  makeComponent();
  const std::string firstLogId = component->startScanModeWithConfig(scanConfig(2), recorder);
  pump(1.5);
  // The user takes five seconds to answer the permission prompt of the next session.
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusNotDetermined);
  media::CameraPermission::setScriptedAnswer(true, 5.0);
  auto second = std::make_shared<wrapper_test::MessageRecorder>();
  component->startScanModeWithConfig(scanConfig(2), second);
  EXPECT_EQ(component->viewModel()->state(), VEKOXUSDKStateIdle);
  pump(3);
  EXPECT_EQ(recorder->messages, (Messages{"start", "remaining 2/2", "warn 0", "remaining 1/2"}));
  EXPECT_TRUE(second->messages.empty());
  pump(2.5);
  ASSERT_TRUE(pumpUntil([&] { return !second->messages.empty(); }));
  EXPECT_EQ(second->messages, (Messages{"start", "remaining 2/2", "warn 0"}));
  const json11::Json closed = savedLog(firstLogId);
  EXPECT_EQ(closed["detail"]["force_closed"], json11::Json(1));

  // Time-out, then a photo session refused the camera: it starts idle, not timed out.
  pump(3);
  ASSERT_EQ(second->messages.back(), "complete 6");
  EXPECT_EQ(component->viewModel()->state(), VEKOXUSDKStateScanTimeout);
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
  component->startPhotoModeWithConfig(nullptr, recorder);
  settle();
  EXPECT_EQ(recorder->messages.back(), "complete 3");
  EXPECT_EQ(component->viewModel()->state(), VEKOXUSDKStateIdle);
}

// Host calls during a scan: a rotation restarts the countdown from the configuration as it is now,
// a face-up turn only logs, and stopping the camera leaves the countdown to end the session.
TEST_F(CameraWrapperView, HostCallsDuringAScan) {
  useOnPremise();
  engine->push({Outcome::noCard()});
  makeComponent();
  auto config = scanConfig(3);
  component->startScanModeWithConfig(config, recorder);
  pump(1.5);
  config->setDetectionTimeoutInterval(4);  // held by reference: the next restart counts from 4
  component->willTransitionToOrientation(5);
  EXPECT_TRUE(component->viewModel()->isPortrait());
  component->willTransitionToOrientation(3);
  EXPECT_FALSE(component->viewModel()->isPortrait());
  EXPECT_EQ(component->oxuView()->videoPreviewLayer()->connection()->videoOrientation(), 3);
  component->stopRunning();
  settle();
  EXPECT_FALSE(component->isRunning());
  pump(5);
  EXPECT_EQ(recorder->messages,
            (Messages{"start", "remaining 3/3", "warn 0", "remaining 2/3", "remaining 4/4", "remaining 3/4",
                      "remaining 2/4", "remaining 1/4", "remaining 0/4", "complete 6"}));
  EXPECT_EQ(VEKTrelisInternalConfig::shareConfig()->detectionTimeoutInterval(), 3u) << "copied at the start only";
}

// A delegate that implements only the completion hears only that; the session runs as usual.
TEST_F(CameraWrapperView, DelegateWithOneMessageHearsOnlyThatOne) {
  struct CompletionOnly final : VEKOXUCameraWrapperViewScanModeDelegate {
    void oxuOnScanModeComplete(const std::shared_ptr<VEKTrelisResult>& result) override { results.push_back(result); }
    std::vector<std::shared_ptr<VEKTrelisResult>> results;
  };
  useOnPremise();
  auto delegate = std::make_shared<CompletionOnly>();
  makeComponent();
  component->startScanModeWithConfig(scanConfig(5), delegate);
  pump(2);
  ASSERT_TRUE(pumpUntil([&] { return !delegate->results.empty(); }));
  EXPECT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(delegate->results[0]->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
}

// Releasing the component stops everything it started and no delegate hears of it again; its
// running session's log is saved as forced closed. Before any start it writes nothing.
TEST_F(CameraWrapperView, ReleaseLeavesNothingRunning) {
  struct Case {
    const char* what;
    bool start;
    bool uploading;
  };
  useOnPremise();
  for (const Case& c : {Case{"before any start", false, false}, Case{"during the countdown", true, false},
                        Case{"during the upload", true, true}}) {
    SCOPED_TRACE(c.what);
    const std::size_t timersBefore = fnd::RunLoop::main().timerCount();
    const std::size_t documentsBefore = files->documents().size();
    recorder = std::make_shared<wrapper_test::MessageRecorder>();
    makeComponent();
    std::string logId;
    if (c.start && !c.uploading) {
      engine->push({Outcome::noCard()});
      logId = component->startScanModeWithConfig(scanConfig(3), recorder);
      pump(1);
    }
    if (c.uploading) {
      configureService();
      answerDetection(ScriptedAnswer::held(R"({"code":"SUCCESS"})"));
      logId = component->startPhotoModeWithConfig(nullptr, recorder);
      pump(0.2);
      component->capturePhoto();
      component->useCapturedPhoto();
      ASSERT_TRUE(service.waitForInFlight(1)) << ::testing::PrintToString(recorder->messages);
    }
    const Messages heard = recorder->messages;
    std::weak_ptr<VEKOXUCameraWrapperView> weak = component;
    auto camera = component->oxuView();
    component.reset();
    EXPECT_TRUE(weak.expired());
    camera->opQueue()->sync([] {});
    pump(5);
    if (c.uploading) releaseHeldAnswersAndLetThemLand();  // for good: only the last case holds
    settle();
    EXPECT_EQ(recorder->messages, heard);
    EXPECT_FALSE(camera->isRunning());
    EXPECT_EQ(fnd::RunLoop::main().timerCount(), timersBefore);
    if (!c.start) {
      EXPECT_EQ(files->documents().size(), documentsBefore);
      continue;
    }
    const json11::Json saved = savedLog(logId);
    EXPECT_EQ(saved["detail"]["force_closed"], json11::Json(1));
    EXPECT_EQ(workflowNames(saved).back(), "dealloc");
  }
}

}  // namespace
