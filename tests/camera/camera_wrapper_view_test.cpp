// The camera component on the simulated device: the delegate messages of every way a scan or
// photo session can go, the session's saved event log, and the session rules that keep one
// result per session (late answers, restarts, release).
#include <gtest/gtest.h>

#include "tests/camera/wrapper_view_fixture.h"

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
