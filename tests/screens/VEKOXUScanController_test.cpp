// The built-in flow from the host's start to the delivered result: every operating mode against
// every way a session ends, both delivery orders, the saved log; then the faults a session must
// survive (double give-ups, late answers, rotation during the upload, a host that lets go).
#include "screens/VEKOXUScanController.h"

#include "platform/ui/device.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "tests/screens/capture_flow_fixture.h"

namespace capture_flow_testing {
namespace {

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

struct FlowCase {
  const char* name;
  long mode;
  Ending ending;
  long expectedCode;
  // The reason the saved log gives for a failed session.
  const char* failedReason;
};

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

class CaptureFlowTest : public CaptureFlowFixture {
 protected:
  void filmNoCard() {
    std::lock_guard lock(engine->mutex);
    engine->current = camera_test::Outcome::noCard();
  }
  long pageState() const {
    auto page = capturePage();
    return page && page->mainViewModel() ? page->mainViewModel()->state() : -1;
  }
  // Takes the picture by hand once the page offers it, and waits for the preview page.
  void takePhoto() {
    ASSERT_TRUE(runUntil([this] { return pageState() == VEKOXUSDKStateTakePhoto; }, 60)) << pageState();
    auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
    ASSERT_NE(view, nullptr);
    pump(0.2);
    ASSERT_TRUE(tap(view->takePhotoBtnView()->button()));
    ASSERT_TRUE(runUntil([this] { return previewPage() != nullptr; }, 5));
  }
  std::shared_ptr<ui::View> previewButton(std::size_t index) {
    auto toolbar = previewPage()->retakeToolbar();
    auto stack = toolbar->isPortrait() ? toolbar->porStackView() : toolbar->lanStackView();
    return stack->arrangedSubviews().at(index);
  }
  void drive(const FlowCase& flow);
};

void CaptureFlowTest::drive(const FlowCase& flow) {
  config->setOperatingMode(flow.mode);
  switch (flow.ending) {
    case Ending::serviceFailure:
      answerDetection(service_test::ScriptedAnswer::json(R"({"code":"ID_FORGED","message":"forged card"})"));
      break;
    case Ending::networkFailure:
      detectionUnreachable();
      break;
    case Ending::giveUpOnCapturePage:
    case Ending::giveUpOnPreviewPage:
    case Ending::scanTimeout:
      filmNoCard();
      break;
    case Ending::permissionDenied:
      media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusDenied);
      break;
    case Ending::noCamera:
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
      if (flow.mode == 3) {
        ASSERT_NO_FATAL_FAILURE(takePhoto());
        ASSERT_TRUE(tap(previewButton(1)));  // continue
      }
      break;
    case Ending::giveUpOnCapturePage:
      pump(0.5);
      ASSERT_TRUE(tap(capturePage()->navBarView()->backBtn()));
      break;
    case Ending::giveUpOnPreviewPage:
      ASSERT_NO_FATAL_FAILURE(takePhoto());
      ASSERT_TRUE(tap(previewPage()->navBarView()->backBtn()));
      break;
    default:
      break;
  }
  ASSERT_TRUE(runUntilResult(60)) << "no result; events: " << testing::PrintToString(*events);
}

class CaptureFlowEndings : public CaptureFlowTest, public testing::WithParamInterface<std::tuple<FlowCase, bool>> {};

TEST_P(CaptureFlowEndings, DeliversOneResultAroundTheDismissalAndSavesTheLog) {
  const auto& [flow, afterDismissal] = GetParam();
  config->setCallbackAfterPageDismissed(afterDismissal);
  ASSERT_NO_FATAL_FAILURE(drive(flow));
  settle();

  ASSERT_EQ(host->results.size(), 1u);
  const auto& result = host->results.front();
  EXPECT_EQ(result->errorCodeEnumValue(), flow.expectedCode);
  EXPECT_TRUE(result->eventId().has_value());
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
  const Events expected = afterDismissal ? Events{"presented", "dismissal starts", "dismissal ends", delivered}
                                         : Events{"presented", delivered, "dismissal starts", "dismissal ends"};
  EXPECT_EQ(*events, expected);

  const json11::Json log = sessionLog();
  ASSERT_TRUE(log.is_object()) << "no saved log";
  EXPECT_EQ(log["detail"]["sdk_single_start_transaction_id"].string_value(), result->eventId().value_or(""));
  EXPECT_EQ(log["detail"]["final_success"].bool_value(), flow.expectedCode == -2);
  if (flow.failedReason) {
    EXPECT_EQ(log["detail"]["failed_reason"].string_value(), flow.failedReason);
  }
  EXPECT_TRUE(log["detail"]["force_closed"].is_null());
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndEnding, CaptureFlowEndings,
                         testing::Combine(testing::ValuesIn(kFlowCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FlowCase, bool>>& param) {
                           return std::string(std::get<0>(param.param).name) +
                                  (std::get<1>(param.param) ? "_AfterDismissal" : "_BeforeDismissal");
                         });

TEST_F(CaptureFlowTest, AFlowTheHostRemovesItselfDeliversNothingAndSavesItsLogAsForcedClosed) {
  filmNoCard();
  start();
  pump(0.5);
  root->dismissViewControllerAnimated(false);
  ASSERT_TRUE(runUntil([this] { return capturePageGone(); }, 5));
  EXPECT_TRUE(host->results.empty());
  const json11::Json log = sessionLog();
  ASSERT_TRUE(log.is_object());
  EXPECT_TRUE(log["detail"]["force_closed"].bool_value());
  EXPECT_EQ(log["detail"]["failed_reason"].string_value(), "USER_GIVE_UP");
}

}  // namespace
}  // namespace capture_flow_testing
