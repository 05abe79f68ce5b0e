// The built-in flow from the host's start to the delivered result: every operating mode against
// every way a session ends, both delivery orders, the saved log; then the faults a session must
// survive (double give-ups, late answers, rotation during the upload, a host that lets go).
#include "screens/VEKOXUScanController.h"

#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/log.h"
#include "platform/ui/device.h"
#include "screens/VEKOXUHUD.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "tests/screens/capture_flow_fixture.h"
#include "tests/screens/capture_screen_parts.h"
#include "tests/screens/layout_check.h"
#include "tests/screens/partial_preview_pages.h"

namespace capture_flow_testing {
namespace {

// The ways a session can end. drive arranges each one before the start, acts it out after the
// start, or both.
enum class Ending {
  success,
  serviceFailure,
  networkFailure,
  giveUpOnCapturePage,
  giveUpOnPreviewPage,
  scanTimeout,
  permissionDenied,
  noCamera,
};

// One scripted session. mode is the operating mode number, which the case names pair as 1 scan
// with fallback, 2 scan only and 3 take photo by hand. expectedCode is the code the single result
// must carry.
struct FlowCase {
  const char* name;
  long mode;
  Ending ending;
  long expectedCode;
  // The reason the saved log gives for a failed session.
  const char* failedReason;
};

// googletest uses this to print a parameter in failure messages, so only the case name appears.
void PrintTo(const FlowCase& flow, std::ostream* os) { *os << flow.name; }

// 19 cases, each run twice (result before or after the dismissal), giving 38 tests. A preview page
// give-up appears only for modes 1 and 3, and a timeout only for mode 2, as the table pairs them.
const FlowCase kFlowCases[] = {
    {"ScanWithFallbackSucceeds", 1, Ending::success, -2, nullptr},
    {"ScanOnlySucceeds", 2, Ending::success, -2, nullptr},
    {"TakePhotoSucceeds", 3, Ending::success, -2, nullptr},
    {"ScanServiceFails", 2, Ending::serviceFailure, -1, "ID_FORGED"},
    {"TakePhotoServiceFails", 3, Ending::serviceFailure, -1, "ID_FORGED"},
    {"ScanNetworkFails", 1, Ending::networkFailure, 5, "picture_upload_failed"},
    {"TakePhotoNetworkFails", 3, Ending::networkFailure, 5, "picture_upload_failed"},
    {"ScanWithFallbackGivenUp", 1, Ending::giveUpOnCapturePage, 1, "USER_GIVE_UP"},
    {"ScanOnlyGivenUp", 2, Ending::giveUpOnCapturePage, 1, "USER_GIVE_UP"},
    {"TakePhotoGivenUp", 3, Ending::giveUpOnCapturePage, 1, "USER_GIVE_UP"},
    {"FallbackPreviewGivenUp", 1, Ending::giveUpOnPreviewPage, 1, "USER_GIVE_UP"},
    {"TakePhotoPreviewGivenUp", 3, Ending::giveUpOnPreviewPage, 1, "USER_GIVE_UP"},
    {"ScanOnlyTimesOut", 2, Ending::scanTimeout, 6, "SCAN_TIMEOUT"},
    {"ScanWithFallbackPermissionDenied", 1, Ending::permissionDenied, 3, "CAMERA_PERMISSION_DENIED"},
    {"ScanOnlyPermissionDenied", 2, Ending::permissionDenied, 3, "CAMERA_PERMISSION_DENIED"},
    {"TakePhotoPermissionDenied", 3, Ending::permissionDenied, 3, "CAMERA_PERMISSION_DENIED"},
    {"ScanWithFallbackNoCamera", 1, Ending::noCamera, 2, "DEVICE_NOT_SUPPORT"},
    {"ScanOnlyNoCamera", 2, Ending::noCamera, 2, "DEVICE_NOT_SUPPORT"},
    {"TakePhotoNoCamera", 3, Ending::noCamera, 2, "DEVICE_NOT_SUPPORT"},
};

// Adds helpers that drive the capture page by taps and a way to register host page classes, on top
// of the fixture's start, pump, run-until and logging helpers.
class CaptureFlowTest : public CaptureFlowFixture {
 protected:
  // engine->current is guarded by engine->mutex, so it is set under the lock. With no card in the
  // frames the scan never captures on its own, and the session can end only by a give-up, a
  // timeout or a tap.
  void filmNoCard() {
    std::lock_guard lock(engine->mutex);
    engine->current = camera_test::Outcome::noCard();
  }
  // -1 stands for no capture page or no view model yet, so waiting loops can print it on failure.
  long pageState() const {
    auto page = capturePage();
    return page && page->mainViewModel() ? page->mainViewModel()->state() : -1;
  }
  // Takes the picture by hand once the page offers it.
  void tapShutter() {
    // Waits up to 60 for the page to offer the shutter and prints the state it got stuck in.
    ASSERT_TRUE(runUntil([this] { return pageState() == VEKOXUSDKStateTakePhoto; }, 60)) << pageState();
    auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
    ASSERT_NE(view, nullptr);
    pump(0.2);
    ASSERT_TRUE(tap(view->takePhotoBtnView()->button()));
  }
  // The same, then waits for the preview page.
  void takePhoto() {
    ASSERT_NO_FATAL_FAILURE(tapShutter());
    ASSERT_TRUE(runUntil([this] { return previewPage() != nullptr; }, 5));
  }
  // The button is taken from whichever stack the toolbar shows now: index 0 is retake and 1 is
  // continue.
  std::shared_ptr<ui::View> previewButton(std::size_t index) {
    auto toolbar = previewPage()->retakeToolbar();
    auto stack = toolbar->isPortrait() ? toolbar->porStackView() : toolbar->lanStackView();
    return stack->arrangedSubviews().at(index);
  }
  void drive(const FlowCase& flow);
  // A host's page class in place of the built-in one of the module type (capture or preview page).
  void useHostPage(const char* name, long moduleType,
                   const std::function<std::shared_ptr<VEKOXUBaseViewController>()>& make) {
    VEKClassObject::registerClass<VEKOXUBaseViewController>(name,
                                                            moduleType == VEKTrelisModuleTypeScanPage
                                                                ? VEKTrelisConfig::kScanControllerClassName
                                                                : VEKTrelisConfig::kPreviewImgControllerClassName,
                                                            make);
    config->registerClass(VEKClassObject::named(name), moduleType);
  }
};

// Adapts a page type to the factory signature that useHostPage and the page tables take.
template <typename Page>
std::shared_ptr<VEKOXUBaseViewController> makePage() {
  return std::make_shared<Page>();
}

// The order is arrange, start, act, then wait for the one result. Each arrangement must be in
// place before start, because the session reads it when it begins.
void CaptureFlowTest::drive(const FlowCase& flow) {
  config->setOperatingMode(flow.mode);
  switch (flow.ending) {
    case Ending::serviceFailure:
      // The errorMsg check later looks for this message, "forged card".
      answerDetection(service_test::ScriptedAnswer::json(R"({"code":"ID_FORGED","message":"forged card"})"));
      break;
    case Ending::networkFailure:
      detectionUnreachable();
      break;
    case Ending::giveUpOnCapturePage:
    case Ending::giveUpOnPreviewPage:
    case Ending::scanTimeout:
      // These three endings all need the scan never to finish on its own.
      filmNoCard();
      break;
    case Ending::permissionDenied:
      media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
      break;
    case Ending::noCamera:
      // An empty camera list gives the no-camera ending.
      installCameras({});
      break;
    case Ending::success:
      break;
  }
  start();
  switch (flow.ending) {
    case Ending::success:
    case Ending::serviceFailure:
    case Ending::networkFailure:
      // Only mode 3 needs the shutter and continue; in modes 1 and 2 the scan itself leads to the
      // upload.
      if (flow.mode == 3) {
        ASSERT_NO_FATAL_FAILURE(takePhoto());
        ASSERT_TRUE(tap(previewButton(1)));  // continue
      }
      break;
    case Ending::giveUpOnCapturePage:
      // The half-second run lets the page appear before its back button is tapped.
      pump(0.5);
      ASSERT_TRUE(tap(capturePage()->navBarView()->backBtn()));
      break;
    case Ending::giveUpOnPreviewPage:
      ASSERT_NO_FATAL_FAILURE(takePhoto());
      ASSERT_TRUE(tap(previewPage()->navBarView()->backBtn()));
      break;
    // Timeout, permission and no-camera endings need no user step; the session ends by itself.
    default:
      break;
  }
  // On failure the recorded events are printed, to show how far the session got.
  ASSERT_TRUE(runUntilResult(60)) << "no result; events: " << testing::PrintToString(*events);
}

class CaptureFlowEndings : public CaptureFlowTest, public testing::WithParamInterface<std::tuple<FlowCase, bool>> {};

TEST_P(CaptureFlowEndings, DeliversOneResultAroundTheDismissalAndSavesTheLog) {
  const auto& [flow, afterDismissal] = GetParam();
  // Whether the result is delivered before the dismissal starts or after it ends.
  config->setCallbackAfterPageDismissed(afterDismissal);
  ASSERT_NO_FATAL_FAILURE(drive(flow));
  // settle lets anything late arrive, so a second result would be caught.
  settle();

  ASSERT_EQ(host->results.size(), 1u);
  const auto& result = host->results.front();
  EXPECT_EQ(result->errorCodeEnumValue(), flow.expectedCode);
  EXPECT_TRUE(result->eventId().has_value());
  // Success results must carry a card image and the transaction id "T-1".
  if (flow.expectedCode == -2) {
    EXPECT_NE(result->cardImg(), nullptr);
    EXPECT_EQ(result->transactionId(), "T-1");
  }
  if (flow.expectedCode == -1) {
    EXPECT_EQ(result->errorMsg(), "forged card");
  }

  // The flow was on screen before anything was delivered, and the result came before the
  // dismissal began or after it had ended, as the configuration asks.
  const std::string delivered = "result " + std::to_string(flow.expectedCode);
  // The events are "presented" and the result with its code, placed before "dismissal starts" or
  // after "dismissal ends", e.g. "result -2" for a success.
  const Events expected = afterDismissal ? Events{"presented", "dismissal starts", "dismissal ends", delivered}
                                         : Events{"presented", delivered, "dismissal starts", "dismissal ends"};
  EXPECT_EQ(*events, expected);

  const json11::Json log = sessionLog();
  ASSERT_TRUE(log.is_object()) << "no saved log";
  // The saved log and the result share one session id: the log's transaction id equals the
  // result's eventId.
  EXPECT_EQ(log["detail"]["sdk_single_start_transaction_id"].string_value(), result->eventId().value_or(""));
  EXPECT_EQ(log["detail"]["final_success"].bool_value(), flow.expectedCode == -2);
  if (flow.failedReason) {
    EXPECT_EQ(log["detail"]["failed_reason"].string_value(), flow.failedReason);
  }
  // force_closed stays out of the log for every ending a session reaches by itself; it is set only
  // when the host removes the flow.
  EXPECT_TRUE(log["detail"]["force_closed"].is_null());
}

// The names read, for example, ScanOnlySucceeds_AfterDismissal or
// TakePhotoNoCamera_BeforeDismissal.
INSTANTIATE_TEST_SUITE_P(EveryModeAndEnding, CaptureFlowEndings,
                         testing::Combine(testing::ValuesIn(kFlowCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FlowCase, bool>>& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "_AfterDismissal" : "_BeforeDismissal");
                         });

// An item-parameter document whose model input size cannot work (missing, or a "params" that is
// not JSON text, or out of range) falls back to the built-in size: frames are still judged, a
// held card is still captured, and the shutter still leads to the preview page.
TEST_F(CaptureFlowTest, AnUnusableModelInputSizeFallsBackSoScanAndShutterStillWork) {
  // The .invalid top-level domain is reserved and never resolves.
  const std::string serviceConfig =
      R"({"accessKey":"k","sdkType":"t","detectionUrl":"https://service.invalid/detect"})";
  // This params text has no compressSize, which gives the first of the four documents.
  const std::string paramsWithout = R"({"holdStillTimeMills": 500, "outputPictureMinSize": 512})";
  const std::string documents[] = {
      json11::Json(json11::Json::object{{"paramVersion", "v"}, {"params", paramsWithout}}).dump(),
      R"({"paramVersion": "v", "params": "not json"})",
      R"({"params": "{\"compressSize\": -1}"})",
      R"({"params": "{\"compressSize\": 100000}"})",
  };
  // 4 documents × 2 modes = 8 sessions, each configured afresh.
  for (const auto& itemParams : documents) {
    for (const long mode : {VEKTrelisOperatingModeScan, VEKTrelisOperatingModeTakePhoto}) {
      SCOPED_TRACE(itemParams + (mode == VEKTrelisOperatingModeScan ? " scan" : " by hand"));
      ASSERT_TRUE(VEKTrelisSDK::configService(serviceConfig, itemParams, true));
      // Each document must leave the model size at the 128 fallback.
      EXPECT_EQ(VEKTrelisInternalConfig::shareConfig()->tuningValues().modelMinSize, 128.0);
      host->results.clear();
      config->setOperatingMode(mode);
      start();
      if (mode == VEKTrelisOperatingModeTakePhoto) {
        ASSERT_NO_FATAL_FAILURE(takePhoto());
        ASSERT_TRUE(tap(previewButton(1)));  // continue
      }
      ASSERT_TRUE(runUntilResult(30)) << "page state " << pageState();
      // predictCalls is read under the engine's lock; a count above zero shows that frames were
      // judged with the fallback size.
      std::lock_guard lock(engine->mutex);
      EXPECT_GT(engine->predictCalls, 0) << "no frame reached the engine";
      ASSERT_EQ(host->results.size(), 1u);
      EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
    }
  }
}

TEST_F(CaptureFlowTest, AFlowTheHostRemovesItselfDeliversNothingAndSavesItsLogAsForcedClosed) {
  filmNoCard();
  start();
  pump(0.5);
  // The host dismisses the flow itself, without animation, instead of the flow closing.
  root->dismissViewControllerAnimated(false);
  ASSERT_TRUE(runUntil([this] { return capturePageGone(); }, 5));
  EXPECT_TRUE(host->results.empty());
  const json11::Json log = sessionLog();
  ASSERT_TRUE(log.is_object());
  EXPECT_TRUE(log["detail"]["force_closed"].bool_value());
  // A forced close is logged as the user's give-up.
  EXPECT_EQ(log["detail"]["failed_reason"].string_value(), "USER_GIVE_UP");
}

TEST_F(CaptureFlowTest, RepeatedGiveUpsAndLateResultsAfterTheFirstChangeNothing) {
  filmNoCard();
  start();
  pump(0.5);
  auto page = capturePage();
  // The second close and the later result must both be ignored, because the first close already
  // ended the session.
  page->closePage(true);
  page->closePage(true);
  page->callbackWithResult(std::make_shared<VEKTrelisResult>());
  // The test's own reference to the page is dropped before it waits for the result.
  page.reset();
  ASSERT_TRUE(runUntilResult(5));
  ASSERT_EQ(host->results.size(), 1u);
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeUserGiveUp);
  // One result only, with code 1 for the give-up, delivered before the dismissal.
  EXPECT_EQ(*events, (Events{"presented", "result 1", "dismissal starts", "dismissal ends"}));
  EXPECT_EQ(sessionLog()["detail"]["failed_reason"].string_value(), "USER_GIVE_UP");
}

TEST_F(CaptureFlowTest, DuringTheUploadTapsAndRotationsCannotEndTheSessionASecondTime) {
  // A held answer stays in flight until it is released, which keeps the upload open during the
  // taps and turns.
  answerDetection(service_test::ScriptedAnswer::held(R"({"code":"SUCCESS","transactionId":"T-9"})"));
  start();
  // The HUD over the top page marks the start of the upload.
  ASSERT_TRUE(runUntil([this] { return topPage() && VEKOXUHUD::hudForView(topPage()->view()); }, 10));
  ASSERT_TRUE(service.waitForInFlight(1));
  auto page = capturePage();
  ASSERT_NE(page, nullptr);
  // While uploading, the page takes no touches, so the back tap is refused.
  EXPECT_FALSE(page->view()->isUserInteractionEnabled());
  EXPECT_FALSE(tap(page->navBarView()->backBtn()));
  // Turns both ways during the upload must neither end the session nor send the request again.
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeRight);
  settle();
  ui::Device::current().rotate(ui::kOrientationPortrait);
  settle();
  EXPECT_TRUE(host->results.empty());
  page.reset();
  // Once the answer is released, the session ends with the transaction id in that answer.
  releaseHeldAnswersAndLetThemLand();
  ASSERT_TRUE(runUntilResult(5));
  ASSERT_EQ(host->results.size(), 1u);
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
  EXPECT_EQ(host->results.front()->transactionId(), "T-9");
  // Exactly one detection request was sent, rotations included.
  EXPECT_EQ(requestsTo("/detect"), 1u);
}

// A second start while the flow is on screen, over the host's page or over the flow's own page,
// starts nothing and is answered with nothing: the flow on screen goes on, and its session's one
// result (here the user's give-up) is all the host hears, not a code that says there is no camera.
TEST_F(CaptureFlowTest, ASecondStartWhileTheFlowIsOnScreenChangesNothing) {
  filmNoCard();
  start();
  pump(0.5);
  auto page = capturePage();
  ASSERT_NE(page, nullptr);
  // The capture starts here, so only messages logged from now on are checked.
  fnd::LogCapture logs;
  // A second initWithConfig and two starts, over the host's root and over the capture page itself,
  // must all be turned away.
  VEKTrelisSDK::initWithConfig(config);
  VEKTrelisSDK::startWithRootVC(root);
  VEKTrelisSDK::startWithRootVC(page);
  pump(0.5);
  EXPECT_EQ(capturePage(), page);
  // Nothing was presented over the capture page.
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_TRUE(host->results.empty());
  // The count of captured lines is printed on failure, to show whether anything was logged at all.
  EXPECT_TRUE(logs.contains("capture flow not started: it is already on screen")) << logs.lines().size();
  // Closing the page then gives the one result the host receives, the give-up.
  page->closePage(true);
  page.reset();
  ASSERT_TRUE(runUntilResult(5));
  ASSERT_EQ(host->results.size(), 1u);
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeUserGiveUp);
}

TEST_F(CaptureFlowTest, ADelegateLetGoAfterTheStartHearsNothingAndTheFlowStillLeaves) {
  filmNoCard();
  start();
  // The fixture's host is released right after the start. The page still closes and is dismissed,
  // no "result" event appears, and the log is still saved.
  host.reset();
  pump(0.5);
  capturePage()->closePage(true);
  ASSERT_TRUE(runUntil([this] { return capturePageGone(); }, 5));
  EXPECT_EQ(*events, (Events{"presented", "dismissal starts", "dismissal ends"}));
  EXPECT_EQ(sessionLog()["detail"]["failed_reason"].string_value(), "USER_GIVE_UP");
}

TEST_F(CaptureFlowTest, RetakeReturnsToTakingThePictureAndCountsTheTap) {
  config->setOperatingMode(VEKTrelisOperatingModeTakePhoto);
  start();
  ASSERT_NO_FATAL_FAILURE(takePhoto());
  // Retake dismisses the preview page and puts the capture page back in the take-photo state.
  ASSERT_TRUE(tap(previewButton(0)));
  EXPECT_EQ(previewPage(), nullptr);
  EXPECT_EQ(pageState(), VEKOXUSDKStateTakePhoto);
  ASSERT_NO_FATAL_FAILURE(takePhoto());
  ASSERT_TRUE(tap(previewButton(1)));
  ASSERT_TRUE(runUntilResult());
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
  // retake_click counts the one retake made in this session.
  EXPECT_EQ(sessionLog()["detail"]["retake_click"].number_value(), 1);
}

// The shutter tapped before the camera has handed over a frame (as the camera starts, or at once
// after a retake) takes the next frame instead of leaving the page capturing for good.
TEST_F(CaptureFlowTest, AShutterTappedBeforeAnyFrameTakesTheNextOne) {
  config->setOperatingMode(VEKTrelisOperatingModeTakePhoto);
  start();
  // Two rounds: one as the camera starts, one at once after a retake, each tapping the shutter
  // without waiting for a frame.
  for (const bool afterRetake : {false, true}) {
    SCOPED_TRACE(afterRetake ? "at once after a retake" : "as the camera starts");
    if (afterRetake) {
      ASSERT_TRUE(tap(previewButton(0)));
    }
    ASSERT_EQ(pageState(), VEKOXUSDKStateTakePhoto);
    auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
    ASSERT_TRUE(tap(view->takePhotoBtnView()->button()));
    // The tap moves the page to Capturing at once. It must reach Captured and push the preview
    // within 1 second, when the next frame arrives.
    EXPECT_EQ(pageState(), VEKOXUSDKStateCapturing);
    ASSERT_TRUE(runUntil([this] { return previewPage() != nullptr; }, 1)) << "page state " << pageState();
    EXPECT_EQ(pageState(), VEKOXUSDKStateCaptured);
  }
  // Continue on the second preview ends the session with a success.
  ASSERT_TRUE(tap(previewButton(1)));
  ASSERT_TRUE(runUntilResult());
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
}

TEST_F(CaptureFlowTest, RotationsAreLoggedAsHistoryAndCurrentOrientation) {
  filmNoCard();
  start();
  // The test comment says face up is neither portrait nor landscape; the history below shows no
  // entry for it.
  ui::Device::current().rotate(5);  // face up: neither portrait nor landscape
  settle();
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeRight);
  settle();
  // The expected history after each pair of turns. The saved log copies the history and reports
  // that the screen rotated.
  EXPECT_EQ(capturePage()->orientationHistory(), "0");
  ui::Device::current().rotate(ui::kOrientationPortrait);
  settle();
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeLeft);
  settle();
  EXPECT_EQ(capturePage()->orientationHistory(), "010");
  capturePage()->closePage(true);
  ASSERT_TRUE(runUntilResult());
  const auto detail = sessionLog()["detail"];
  EXPECT_EQ(detail["screen_orientation_history"].string_value(), "010");
  EXPECT_TRUE(detail["screen_rotated"].bool_value());
  EXPECT_EQ(detail["screen_orientation"].number_value(), 0);
}

// An orientation setting the component does not have (3) is read as "follow the device" by the
// pages, the camera preview and the layout alike: held sideways the capture page allows what the
// platform allows, the preview turns the same way and the viewfinder is laid out for landscape,
// inside the screen; turned upright, all three follow.
TEST_F(CaptureFlowTest, AnOrientationSettingOutOfRangeFollowsTheDeviceEverywhere) {
  filmNoCard();
  // 3 is outside the orientation settings the test names, so every part should fall back to
  // following the device.
  config->uiConfig()->setOrientation(3);
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeRight);
  settle();
  start();
  auto page = capturePage();
  ASSERT_NE(page, nullptr);
  // Sideways, the capture page allows every orientation but upside down.
  EXPECT_EQ(page->supportedInterfaceOrientations(), ui::kOrientationMaskAllButUpsideDown);
  auto camera = activeCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->videoPreviewLayer(), nullptr);
  EXPECT_EQ(camera->videoPreviewLayer()->connection()->videoOrientation(), ui::kOrientationLandscapeHomeRight);
  window->layoutIfNeeded();
  const gfx::Rect screen = window->bounds();
  EXPECT_EQ(screen.size, (gfx::Size{812, 375}));
  gfx::Rect viewfinder = camera->convertRectToView(camera->bounds(), nullptr);
  // The landscape viewfinder is the screen height less 106: 375 − 106 = 269, and it stays inside
  // the 812 × 375 screen.
  EXPECT_NEAR(viewfinder.height(), 375 - 106, 1e-3);
  EXPECT_TRUE(screen.contains(viewfinder.origin) && viewfinder.maxX() <= screen.maxX() &&
              viewfinder.maxY() <= screen.maxY())
      << viewfinder;

  // Turned upright, the window becomes 375 × 812, and the preview layer and the viewfinder's 0.625
  // height-to-width ratio follow.
  ui::Device::current().rotate(ui::kOrientationPortrait);
  settle();
  window->layoutIfNeeded();
  EXPECT_EQ(window->bounds().size, (gfx::Size{375, 812}));
  EXPECT_EQ(camera->videoPreviewLayer()->connection()->videoOrientation(), ui::kOrientationPortrait);
  viewfinder = camera->convertRectToView(camera->bounds(), nullptr);
  EXPECT_NEAR(viewfinder.height(), viewfinder.width() * 0.625, 1e-3);
  EXPECT_LE(viewfinder.maxX(), 375);
}

// The phone turned while the preview page covers the capture page, then "retake": the capture
// page comes back laid out for the phone as it is now held (viewfinder, title, shutter, camera
// picture), with nothing cut, overlapping or outside the screen and no constraint given up, and
// the next photo is taken upright.
class RetakeAfterTurningOnThePreview : public CaptureFlowTest, public testing::WithParamInterface<bool> {
 protected:
  // Checks the capture page after a retake: layout faults, the viewfinder size for the
  // orientation, the view model, the title, the shutter view, and the camera preview orientation.
  void expectCapturePageLooksRight(bool portrait) {
    auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
    ASSERT_NE(view, nullptr);
    window->layoutIfNeeded();
    std::vector<layout_check::Overlay> overlays;
    // Sideways, the scan tip and the hint may overlap the viewfinder; upright, no overlap is
    // allowed.
    if (!portrait) overlays = {{"scan tip", "viewfinder"}, {"hint", "viewfinder"}};
    // The checker searches the whole window and names each view by the capture screen part that
    // captureScreenPart finds for it, so faults print readable names.
    const auto faults = layout_check::findLayoutFaults(
        *window, [&view](const ui::View& v) { return screens_testing::captureScreenPart(*view, v); }, overlays);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
    const gfx::Rect viewfinder = view->oxuView()->convertRectToView(view->oxuView()->bounds(), nullptr);
    if (portrait) {
      EXPECT_NEAR(viewfinder.height(), viewfinder.width() * 0.625, 1e-3) << viewfinder;
    } else {
      // In landscape the viewfinder is the window height less 106, e.g. 375 − 106 = 269.
      EXPECT_NEAR(viewfinder.height(), window->bounds().height() - 106, 1e-3) << viewfinder;
    }
    EXPECT_EQ(view->viewModel()->isPortrait(), portrait);
    EXPECT_EQ(view->navView()->titleLabel()->text(), view->viewModel()->navBarTitle());
    EXPECT_EQ(view->takePhotoBtnView()->isPortrait(), portrait);
    // The camera preview must follow the device as it is held now, not as it was when the page was
    // covered.
    EXPECT_EQ(view->oxuView()->videoPreviewLayer()->connection()->videoOrientation(),
              ui::Device::current().orientation());
  }
};

TEST_P(RetakeAfterTurningOnThePreview, TheCapturePageComesBackLaidOutForTheTurnedPhone) {
  const bool startPortrait = GetParam();
  // The phone is turned to the other orientation while the preview page is on top.
  const long turnedTo = startPortrait ? ui::kOrientationLandscapeHomeRight : ui::kOrientationPortrait;
  config->setOperatingMode(VEKTrelisOperatingModeTakePhoto);
  // A landscape start needs the device turned before the session begins.
  if (!startPortrait) {
    ui::Device::current().rotate(ui::kOrientationLandscapeHomeRight);
    settle();
  }
  // Log capture starts before the session, so every layout message of the session is seen.
  fnd::LogCapture logs;
  start();
  ASSERT_NO_FATAL_FAILURE(takePhoto());
  ui::Device::current().rotate(turnedTo);
  settle();
  ASSERT_TRUE(tap(previewButton(0)));  // retake
  ASSERT_EQ(previewPage(), nullptr);
  // The capture page must be laid out for the turned phone, which is the opposite of the start.
  ASSERT_NO_FATAL_FAILURE(expectCapturePageLooksRight(!startPortrait));

  ASSERT_NO_FATAL_FAILURE(takePhoto());
  auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
  // The camera's pixels lie sideways to a phone held upright: a photo taken upright says so.
  EXPECT_EQ(gfx::swapsSides(view->previewImg()->orientation()), !startPortrait)
      << static_cast<int>(view->previewImg()->orientation());
  ASSERT_TRUE(tap(previewButton(1)));  // continue
  ASSERT_TRUE(runUntilResult());
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
  // The history holds a single entry, which depends on the starting orientation.
  EXPECT_EQ(sessionLog()["detail"]["screen_orientation_history"].string_value(), startPortrait ? "0" : "1");
  // Any captured line containing "Layout:" fails the test and is printed.
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("Layout:"), std::string::npos) << line;
}

// The parameter is true for a portrait start, so true gives PortraitToLandscape.
INSTANTIATE_TEST_SUITE_P(BothWays, RetakeAfterTurningOnThePreview, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "PortraitToLandscape" : "LandscapeToPortrait";
                         });

// A host page whose build does nothing (the page still builds its camera view).
class CameralessPage : public VEKOXUScanController {
 public:
  // The build is replaced by a counter; the counter is static, so the test sets it to zero before
  // the start.
  void loadSDKUI() override { ++built; }
  static inline int built = 0;
};

// With camera permission denied, the session ends without filming. The test checks that the host's
// build ran exactly once and that the log is still saved.
TEST_F(CaptureFlowTest, AHostPageWithoutCameraViewStillSavesTheSessionLog) {
  useHostPage("CameralessPage", VEKTrelisModuleTypeScanPage, makePage<CameralessPage>);
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
  CameralessPage::built = 0;
  start();
  ASSERT_TRUE(runUntilResult());
  EXPECT_EQ(CameralessPage::built, 1);
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeCameraPermissionDenied);
  const json11::Json log = sessionLog();
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["detail"]["failed_reason"].string_value(), "CAMERA_PERMISSION_DENIED");
}

// Host pages that take over building the views and leave parts out: the page builds the camera
// view they left out and runs the session to its result, shutter and rotations included.
class OwnViewsOnlyPage : public VEKOXUScanController {
 public:
  // Builds only a black 100 × 40 banner at (0, 100): no bar and no base build, as the table's
  // false hasBar expects.
  void loadSDKUI() override {
    auto banner = std::make_shared<ui::View>(gfx::Rect{0, 100, 100, 40});
    banner->setBackgroundColor(gfx::Color::black());
    view()->addSubview(banner);
  }
};
class AdditionalViewsOnlyPage : public VEKOXUScanController {
 public:
  // Runs only the additional step, leaving out the rest of the base build.
  void loadSDKUI() override { loadAdditionalUI(); }
};
class SkipsTheCameraStepPage : public VEKOXUScanController {
 public:
  // The camera step does nothing; the page must still end up with its camera view.
  void loadCameraView() override {}
};
class BuildsTwicePage : public VEKOXUScanController {
 public:
  // The base build runs, then the additional and camera steps run again. The test expects these
  // repeats to leave only one camera view and one bar.
  void loadSDKUI() override {
    VEKOXUScanController::loadSDKUI();
    loadAdditionalUI();
    loadCameraView();
  }
};

// hasBar is whether the page is expected to end up with a navigation bar.
struct PartialPage {
  const char* name;
  std::function<std::shared_ptr<VEKOXUBaseViewController>()> make;
  bool hasBar;
};

TEST_F(CaptureFlowTest, AHostPageThatLeavesViewsOutOfItsBuildStillCaptures) {
  const PartialPage pages[] = {
      {"OwnViewsOnlyPage", makePage<OwnViewsOnlyPage>, false},
      {"AdditionalViewsOnlyPage", makePage<AdditionalViewsOnlyPage>, true},
      {"SkipsTheCameraStepPage", makePage<SkipsTheCameraStepPage>, true},
      {"BuildsTwicePage", makePage<BuildsTwicePage>, true},
  };
  for (const auto& partial : pages) {
    // Each host class is registered once and then used for both modes.
    useHostPage(partial.name, VEKTrelisModuleTypeScanPage, partial.make);
    for (const long mode : {VEKTrelisOperatingModeScan, VEKTrelisOperatingModeTakePhoto}) {
      SCOPED_TRACE(std::string(partial.name) + (mode == VEKTrelisOperatingModeScan ? " scan" : " by hand"));
      host->results.clear();
      config->setOperatingMode(mode);
      start();
      auto page = capturePage();
      ASSERT_NE(page, nullptr);
      // A camera view must exist whatever the host page left out.
      ASSERT_NE(page->cameraView(), nullptr);
      EXPECT_EQ(page->navBarView() != nullptr, partial.hasBar);
      const auto& subviews = page->view()->subviews();
      // The camera view must be the first subview, so it lies below everything, the host's views
      // included.
      EXPECT_EQ(subviews.front(), page->cameraView());  // below everything, the host's views too
      EXPECT_EQ(std::count(subviews.begin(), subviews.end(), page->cameraView()), 1);
      if (page->navBarView()) {
        EXPECT_EQ(std::count(subviews.begin(), subviews.end(), page->navBarView()), 1);
      }
      // Exactly one camera view of any kind, so a repeated build did not add a second one.
      EXPECT_EQ(std::count_if(subviews.begin(), subviews.end(),
                              [](const auto& v) { return std::dynamic_pointer_cast<VEKOXUCameraView>(v) != nullptr; }),
                1);
      // A turn to each side checks that a partial page survives rotation before the session ends.
      ui::Device::current().rotate(ui::kOrientationLandscapeHomeLeft);
      settle();
      ui::Device::current().rotate(ui::kOrientationPortrait);
      settle();
      // The reference is dropped; takePhoto and the later steps look the page up again.
      page.reset();
      if (mode == VEKTrelisOperatingModeTakePhoto) {
        ASSERT_NO_FATAL_FAILURE(takePhoto());
        ASSERT_TRUE(tap(previewButton(1)));  // continue
      }
      ASSERT_TRUE(runUntilResult(30)) << "page state " << pageState();
      ASSERT_EQ(host->results.size(), 1u);
      EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
    }
  }
}

// Host pages that put a view of their own in place of the capture screen, each in another step:
// with no camera to run they end at once with one result that says why, whatever step the page
// was at; those that do it while the page is built end before asking for the camera.
void replaceView(ui::ViewController& page) { page.setView(std::make_shared<ui::View>()); }
class ReplacesInLoadViewPage : public VEKOXUScanController {
 public:
  void loadView() override {
    VEKOXUScanController::loadView();
    replaceView(*this);
  }
};
class ReplacesAfterTheBuildPage : public VEKOXUScanController {
 public:
  void loadSDKUI() override {
    VEKOXUScanController::loadSDKUI();
    replaceView(*this);
  }
};
class ReplacesInTheCameraStepPage : public VEKOXUScanController {
 public:
  void loadCameraView() override {
    VEKOXUScanController::loadCameraView();
    replaceView(*this);
  }
};
class ReplacesInTheAdditionalStepPage : public VEKOXUScanController {
 public:
  void loadAdditionalUI() override {
    VEKOXUScanController::loadAdditionalUI();
    replaceView(*this);
  }
};
class ReplacesWhenPlacingTheCameraPage : public VEKOXUScanController {
 public:
  // Replaces the view when the page asks for the portrait camera constraint and gives no
  // constraint back. A page started sideways first asks for it when turned upright, which is why
  // that table row replaces mid-scan rather than during the build.
  ui::LayoutConstraintPtr loadCameraViewPortCons(const ui::ViewPtr&) override {
    replaceView(*this);
    return nullptr;
  }
};
class ReplacesWhenAppearingPage : public VEKOXUScanController {
 public:
  void viewWillAppear(bool animated) override {
    VEKOXUScanController::viewWillAppear(animated);
    replaceView(*this);
  }
};
class ReplacesOnceShownPage : public VEKOXUScanController {
 public:
  void viewDidAppear(bool animated) override {
    VEKOXUScanController::viewDidAppear(animated);
    replaceView(*this);
  }
};
class ReplacesOnATurnPage : public VEKOXUScanController {
 public:
  void viewWillTransitionToSize(gfx::Size size,
                                const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override {
    VEKOXUScanController::viewWillTransitionToSize(size, coordinator);
    replaceView(*this);
  }
};
// Covered by the preview page the shutter pushes.
class ReplacesWhenCoveredPage : public VEKOXUScanController {
 public:
  void viewWillDisappear(bool animated) override {
    VEKOXUScanController::viewWillDisappear(animated);
    replaceView(*this);
  }
};
class ReplacesOnceCoveredPage : public VEKOXUScanController {
 public:
  void viewDidDisappear(bool animated) override {
    VEKOXUScanController::viewDidDisappear(animated);
    replaceView(*this);
  }
};

// What the user does after the start, up to the moment the page replaces its view.
enum class UserStep { none, turnUprightWhileScanning, turnSidewaysWhileScanning, tapShutter };

// replacedWhileBuilt is true when the view is replaced while the page is being built; the
// permission prompt check depends on it.
struct ReplacingPage {
  const char* name;
  std::function<std::shared_ptr<VEKOXUBaseViewController>()> make;
  long mode;
  UserStep step;
  bool replacedWhileBuilt;
};

TEST_F(CaptureFlowTest, AHostPageThatReplacesTheCaptureScreenEndsWithAResultThatSaysWhy) {
  constexpr long kFallback = VEKTrelisOperatingModeDefault;
  constexpr long kScan = VEKTrelisOperatingModeScan;
  constexpr long kByHand = VEKTrelisOperatingModeTakePhoto;
  // 12 rows; each runs three ways below, so 36 sessions.
  const ReplacingPage pages[] = {
      {"ReplacesInLoadViewPage", makePage<ReplacesInLoadViewPage>, kFallback, UserStep::none, true},
      {"ReplacesAfterTheBuildPage", makePage<ReplacesAfterTheBuildPage>, kFallback, UserStep::none, true},
      {"ReplacesInTheCameraStepPage", makePage<ReplacesInTheCameraStepPage>, kFallback, UserStep::none, true},
      {"ReplacesInTheAdditionalStepPage", makePage<ReplacesInTheAdditionalStepPage>, kFallback, UserStep::none, true},
      {"ReplacesWhenPlacingTheCameraPage", makePage<ReplacesWhenPlacingTheCameraPage>, kFallback, UserStep::none, true},
      {"ReplacesWhenPlacingTheCameraPage", makePage<ReplacesWhenPlacingTheCameraPage>, kFallback,
       UserStep::turnUprightWhileScanning, false},
      {"ReplacesWhenAppearingPage", makePage<ReplacesWhenAppearingPage>, kFallback, UserStep::none, false},
      {"ReplacesOnceShownPage", makePage<ReplacesOnceShownPage>, kScan, UserStep::none, false},
      {"ReplacesOnceShownPage", makePage<ReplacesOnceShownPage>, kByHand, UserStep::none, false},
      {"ReplacesOnATurnPage", makePage<ReplacesOnATurnPage>, kFallback, UserStep::turnSidewaysWhileScanning, false},
      {"ReplacesWhenCoveredPage", makePage<ReplacesWhenCoveredPage>, kByHand, UserStep::tapShutter, false},
      {"ReplacesOnceCoveredPage", makePage<ReplacesOnceCoveredPage>, kByHand, UserStep::tapShutter, false},
  };
  // No card, so no session can end by a capture before its page replaces the view.
  filmNoCard();
  for (const auto& replacing : pages) {
    // A camera allowed in an earlier session starts before the page has appeared.
    for (const auto& [alreadyAllowed, afterDismissal] : {std::pair{false, false}, {true, false}, {true, true}}) {
      // Indexed by UserStep, so the order must match the enum's order.
      const char* const stepNames[] = {"", ", turned upright", ", turned sideways", ", shutter tapped"};
      SCOPED_TRACE(std::string(replacing.name) + " mode " + std::to_string(replacing.mode) +
                   stepNames[static_cast<int>(replacing.step)] +
                   (alreadyAllowed ? ", camera allowed before" : ", camera asked for") +
                   (afterDismissal ? ", result after the dismissal" : ", result before the dismissal"));
      useHostPage(replacing.name, VEKTrelisModuleTypeScanPage, replacing.make);
      config->setOperatingMode(replacing.mode);
      config->setCallbackAfterPageDismissed(afterDismissal);
      // The permission state and prompt count are reset each session, so the prompt count below is
      // this session's.
      media::CameraPermission::resetForTesting();
      if (alreadyAllowed) media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
      host->results.clear();
      // The turn-upright row starts sideways; every other row starts upright.
      ui::Device::current().rotate(replacing.step == UserStep::turnUprightWhileScanning
                                       ? ui::kOrientationLandscapeHomeRight
                                       : ui::kOrientationPortrait);
      settle();
      // Events are cleared so only this session's are compared.
      events->clear();
      start();
      switch (replacing.step) {
        case UserStep::none:
          break;
        case UserStep::turnUprightWhileScanning:
        case UserStep::turnSidewaysWhileScanning:
          // The turn is made only once the page is scanning, and no result may have come before
          // it.
          ASSERT_TRUE(runUntil([this] { return pageState() == VEKOXUSDKStateScanning; }, 5)) << pageState();
          EXPECT_TRUE(host->results.empty());
          ui::Device::current().rotate(replacing.step == UserStep::turnUprightWhileScanning
                                           ? ui::kOrientationPortrait
                                           : ui::kOrientationLandscapeHomeRight);
          break;
        case UserStep::tapShutter:
          EXPECT_TRUE(host->results.empty());
          ASSERT_NO_FATAL_FAILURE(tapShutter());
          break;
      }
      settle();
      // The one result must be there already after settle, before any further wait.
      ASSERT_EQ(host->results.size(), 1u);
      const auto& result = host->results.front();
      EXPECT_EQ(result->errorCodeEnumValue(), VEKTrelisErrorCodeDeviceNotSupport);
      EXPECT_NE(result->errorMsg().value_or("").find("not its capture screen"), std::string::npos)
          << result->errorMsg().value_or("");
      // A page replaced during its build, or a camera already allowed, means no prompt; otherwise
      // exactly one prompt was shown before the replacement ended the session.
      EXPECT_EQ(media::CameraPermission::promptCount(), replacing.replacedWhileBuilt || alreadyAllowed ? 0 : 1);
      // The extra wait must not bring a second result.
      ASSERT_TRUE(runUntilResult(1));
      EXPECT_EQ(host->results.size(), 1u);
      // The flow was on screen before it ended, and it left as a whole: no preview page waits.
      EXPECT_EQ(*events, afterDismissal ? (Events{"presented", "dismissal starts", "dismissal ends", "result 2"})
                                        : (Events{"presented", "result 2", "dismissal starts", "dismissal ends"}));
      // Nothing stays presented over the host's root, so no preview page remains.
      EXPECT_EQ(root->presentedViewController(), nullptr);
      EXPECT_EQ(activeCamera(), nullptr);  // nothing keeps filming
      EXPECT_EQ(sessionLog()["detail"]["failed_reason"].string_value(), "DEVICE_NOT_SUPPORT");
    }
  }
}

// Host preview pages that leave views out of their build: what they keep still leads out, on a
// page laid out without the rest in either orientation; one that shows neither the back nor the
// continue button ends the flow at once with result 2 instead of holding the user.
using screens_testing::BarOnlyPreviewPage;
using screens_testing::ButtonsHiddenPreviewPage;
using screens_testing::EmptyPreviewPage;
using screens_testing::ToolbarOnlyPreviewPage;

// The order matches expected[] below: none gives the device-not-supported code, continue gives
// success, back gives the give-up.
enum class WayOut { none, continueButton, backButton };

struct PartialPreviewPage {
  const char* name;
  std::function<std::shared_ptr<VEKOXUBaseViewController>()> make;
  WayOut wayOut;
};

TEST_F(CaptureFlowTest, AHostPreviewPageEndsTheFlowWhenItLeavesNoWayOut) {
  const PartialPreviewPage pages[] = {
      {"EmptyPreviewPage", makePage<EmptyPreviewPage>, WayOut::none},
      {"ButtonsHiddenPreviewPage", makePage<ButtonsHiddenPreviewPage>, WayOut::none},
      {"ToolbarOnlyPreviewPage", makePage<ToolbarOnlyPreviewPage>, WayOut::continueButton},
      {"BarOnlyPreviewPage", makePage<BarOnlyPreviewPage>, WayOut::backButton},
  };
  // Take-photo mode, so the shutter leads to the host's preview page.
  config->setOperatingMode(VEKTrelisOperatingModeTakePhoto);
  for (const auto& partial : pages) {
    useHostPage(partial.name, VEKTrelisModuleTypePreviewPage, partial.make);
    // 4 pages × 2 orientations = 8 sessions.
    for (const long orientation : {ui::kOrientationPortrait, ui::kOrientationLandscapeHomeRight}) {
      SCOPED_TRACE(std::string(partial.name) + (orientation == ui::kOrientationPortrait ? " portrait" : " landscape"));
      host->results.clear();
      ui::Device::current().rotate(orientation);
      settle();
      start();
      // tapShutter is used rather than takePhoto, because a page with no way out may never become
      // the preview page that takePhoto waits for.
      ASSERT_NO_FATAL_FAILURE(tapShutter());
      switch (partial.wayOut) {
        case WayOut::none: {
          // With no way out, the result must already be there right after the shutter.
          ASSERT_EQ(host->results.size(), 1u);
          const auto& result = host->results.front();
          EXPECT_EQ(result->errorCodeEnumValue(), VEKTrelisErrorCodeDeviceNotSupport);
          EXPECT_NE(result->errorMsg().value_or("").find("neither its back button nor its continue button"),
                    std::string::npos)
              << result->errorMsg().value_or("");
          break;
        }
        case WayOut::continueButton:
          ASSERT_NE(previewPage(), nullptr);
          window->layoutIfNeeded();
          // The toolbar, converted to window coordinates, must lie inside the window bounds.
          EXPECT_TRUE(window->bounds().contains(
              previewPage()->retakeToolbar()->convertRectToView(previewPage()->retakeToolbar()->bounds(), nullptr)));
          ASSERT_TRUE(tap(previewButton(1)));
          break;
        case WayOut::backButton:
          ASSERT_NE(previewPage(), nullptr);
          ASSERT_TRUE(tap(previewPage()->navBarView()->backBtn()));
          break;
      }
      ASSERT_TRUE(runUntilResult(5));
      ASSERT_EQ(host->results.size(), 1u);
      // Indexed by WayOut, in the enum's order.
      const long expected[] = {VEKTrelisErrorCodeDeviceNotSupport, VEKTrelisErrorCodeSuccess,
                               VEKTrelisErrorCodeUserGiveUp};
      EXPECT_EQ(host->results.front()->errorCodeEnumValue(), expected[static_cast<int>(partial.wayOut)]);
    }
  }
}

// reason is text that the result's message must contain, next to the class name.
struct UnusablePageClass {
  const char* name;
  std::function<void()> registerIt;
  const char* reason;
};

TEST_F(CaptureFlowTest, AHostPageClassThatCannotBeMadeRefusesTheStartWithAResult) {
  const UnusablePageClass cases[] = {
      {"PageOfNothing",
       [] {
         // A factory that returns null.
         VEKClassObject::registerClass<VEKOXUBaseViewController>(
             "PageOfNothing", VEKTrelisConfig::kScanControllerClassName,
             []() -> std::shared_ptr<VEKOXUBaseViewController> { return nullptr; });
       },
       "made nothing"},
      {"PageThatThrows",
       [] {
         // A factory that throws; the exception's text must reach the message.
         VEKClassObject::registerClass<VEKOXUBaseViewController>(
             "PageThatThrows", VEKTrelisConfig::kScanControllerClassName,
             []() -> std::shared_ptr<VEKOXUBaseViewController> { throw std::runtime_error("no memory for pages"); });
       },
       "no memory for pages"},
  };
  for (const auto& unusable : cases) {
    SCOPED_TRACE(unusable.name);
    unusable.registerIt();
    auto classObject = VEKClassObject::named(unusable.name);
    config->registerClass(classObject, VEKTrelisModuleTypeScanPage);
    // The config accepts the class, so the refusal comes only at the start.
    ASSERT_EQ(config->classOfModuleType(VEKTrelisModuleTypeScanPage), classObject);
    host->results.clear();
    events->clear();
    start();
    // Nothing is presented; the start is answered with a single result that names the class and
    // the reason.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    ASSERT_EQ(host->results.size(), 1u);
    EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeDeviceNotSupport);
    const std::string message = host->results.front()->errorMsg().value_or("");
    EXPECT_NE(message.find(unusable.name), std::string::npos) << message;
    EXPECT_NE(message.find(unusable.reason), std::string::npos) << message;
  }
}

TEST_F(CaptureFlowTest, APhotoJudgedPoorIsStillCheckedAndItsReasonLogged) {
  config->setOperatingMode(VEKTrelisOperatingModeTakePhoto);
  {
    std::lock_guard lock(engine->mutex);
    // Frames judged as blurred, set under the engine's lock.
    engine->current = camera_test::Outcome::blurred();
  }
  start();
  ASSERT_NO_FATAL_FAILURE(takePhoto());
  ASSERT_TRUE(tap(previewButton(1)));
  ASSERT_TRUE(runUntilResult());
  EXPECT_EQ(host->results.front()->errorCodeEnumValue(), VEKTrelisErrorCodeSuccess);
  // The poor photo is still uploaded, once.
  EXPECT_EQ(requestsTo("/detect"), 1u);
  const auto detail = sessionLog()["detail"];
  // The session succeeds, and the log keeps the quality reason, CARD_POOR_QUALITY, as its
  // failed_reason.
  EXPECT_TRUE(detail["final_success"].bool_value());
  EXPECT_EQ(detail["failed_reason"].string_value(), "CARD_POOR_QUALITY");
}

}  // namespace
}  // namespace capture_flow_testing
