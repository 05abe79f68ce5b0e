// The capture view model: camera positions, observed properties, the navigation title, and the
// upload whose answer (or its absence) becomes the session's result and end event.
#include <gtest/gtest.h>

#include "common/VEKOXUCommUtil.h"
#include "tests/camera/wrapper_view_fixture.h"
#include "trelis/VEKOXUReqConfig.h"

namespace {

using media::CaptureDevice;
using service_test::ScriptedAnswer;

// Adds to the wrapper fixture a record of the model's property notifications.
class MainViewModel : public wrapper_test::WrapperViewFixture {
 protected:
  // The model with every assignment of its four observed properties recorded as "key=value".
  std::shared_ptr<VEKOXUMainViewModel> observedModel() {
    // Each call builds a new model, but notifications is shared by every model in the test, so a
    // case clears it first.
    auto model = std::make_shared<VEKOXUMainViewModel>();
    using Key = VEKOXUMainViewModel::Key;
    const std::pair<Key, const char*> keys[] = {{Key::flashButtonOff, "flashButtonOff"},
                                                {Key::flashButtonVisible, "flashButtonVisible"},
                                                {Key::currCameraPosition, "currCameraPosition"},
                                                {Key::state, "state"}};
    for (const auto& [key, name] : keys) {
      // The name is copied into a std::string the lambda owns; values print as long, so booleans
      // show as 1 or 0, e.g. "flashButtonOff=1".
      model->addObserver(key, [this, name = std::string(name)](long value) {
        notifications.push_back(name + "=" + std::to_string(value));
      });
    }
    return model;
  }

  std::vector<std::string> notifications;
};

// Each case gives the installed cameras, the position expected right after construction and the
// position after one switch attempt; no camera gives position 0.
TEST_F(MainViewModel, CameraPositionFollowsTheCamerasOfTheDevice) {
  struct Case {
    const char* what;
    std::vector<long> cameras;
    long initial;
    long afterSwitch;
  };
  // In "front only" the lone camera is 2, so the model starts at 2, the switch has nowhere to go,
  // and nothing is announced.
  for (const Case& c : {Case{"back and front", {1, 2}, 1, 2}, Case{"front only", {2}, 2, 2},
                        Case{"back only", {1}, 1, 1}, Case{"no camera", {}, 0, 0}}) {
    SCOPED_TRACE(c.what);
    std::vector<CaptureDevice::Description> descriptions;
    for (long position : c.cameras) {
      auto description = CaptureDevice::fullFeaturedDescription(position);
      // A distinct uniqueID per camera keeps the descriptions apart.
      description.uniqueID = "camera." + std::to_string(position);
      descriptions.push_back(description);
    }
    installCameras(descriptions);
    // Cleared before the model exists so only this case's notifications are counted.
    notifications.clear();
    auto model = observedModel();
    EXPECT_EQ(model->currCameraPosition(), c.initial);
    model->trySwitchCameraPostion();
    EXPECT_EQ(model->currCameraPosition(), c.afterSwitch);
    // Only a switch that happened is announced.
    EXPECT_EQ(notifications.size(), c.afterSwitch != c.initial ? 1u : 0u);
  }
  // Switching back from the front camera.
  installCameras({CaptureDevice::fullFeaturedDescription(1), CaptureDevice::fullFeaturedDescription(2)});
  // Built after both cameras are installed; the explicit 2 then a switch brings it back to 1.
  auto model = observedModel();
  model->setCurrCameraPosition(2);
  model->trySwitchCameraPostion();
  EXPECT_EQ(model->currCameraPosition(), 1);
}

TEST_F(MainViewModel, EveryAssignmentNotifiesEqualValuesToo) {
  auto model = observedModel();
  // A fresh model: idle, flash off, flash button hidden, scan mode, empty log id.
  EXPECT_EQ(model->state(), VEKOXUSDKStateIdle);
  EXPECT_TRUE(model->flashButtonOff());
  EXPECT_FALSE(model->flashButtonVisible());
  EXPECT_TRUE(model->isScanMode());
  EXPECT_EQ(model->eLogId(), "");
  // Two equal assignments record "state=1" twice, and setFlashButtonOff(true) notifies though it
  // matches the default.
  model->setState(VEKOXUSDKStateScanning);
  model->setState(VEKOXUSDKStateScanning);
  model->setFlashButtonOff(true);
  model->setFlashButtonVisible(false);
  model->setCurrCameraPosition(1);
  EXPECT_EQ(notifications, (std::vector<std::string>{"state=1", "state=1", "flashButtonOff=1", "flashButtonVisible=0",
                                                     "currCameraPosition=1"}));
  // The new state is readable from inside the notification (and from any thread).
  long seen = -1;
  // The returned token names this observer for removal; seen and model are captured by reference.
  const auto token = model->addObserver(VEKOXUMainViewModel::Key::state, [&](long) { seen = model->state(); });
  model->setState(VEKOXUSDKStateFinished);
  EXPECT_EQ(seen, VEKOXUSDKStateFinished);
  model->removeObserver(VEKOXUMainViewModel::Key::state, token);
  // The observer is gone, so seen keeps the Finished value.
  model->setState(VEKOXUSDKStateIdle);
  EXPECT_EQ(seen, VEKOXUSDKStateFinished);
}

TEST_F(MainViewModel, NavigationTitleIsRecomputedAtEveryRead) {
  // The title text is looked up afresh rather than from a cache left by an earlier test.
  VEKOXUCommUtil::resetLanCache();
  struct Case {
    bool portrait;
    long cardSide;
    const char* title;
  };
  auto model = std::make_shared<VEKOXUMainViewModel>();
  // Portrait gives the scan title whatever the side; landscape picks by card side 0 or 1, and side
  // 5 gives an empty title.
  for (const Case& c : {Case{true, 1, "Scan your document"}, Case{false, 0, "Front side of the document"},
                        Case{false, 1, "Back side of the document"}, Case{false, 5, ""}}) {
    model->setIsPortrait(c.portrait);
    // The card side lives in the shared config, not the model, so it carries over between cases.
    VEKTrelisInternalConfig::shareConfig()->setCardSide(c.cardSide);
    // Assigned right before the read, yet the read still returns the computed title.
    model->setNavBarTitle("set by hand");
    EXPECT_EQ(model->navBarTitle(), c.title) << c.portrait << " " << c.cardSide;
  }
}

TEST_F(MainViewModel, UploadAnswerBecomesTheResultAndTheEndEvent) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool scanMode;
    long code;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorMsg;
  };
  // Cases run in order on one fixture, so each arrange reconfigures the client itself; "no
  // network" points detection at a closed port.
  const Case cases[] = {
      {"on premise", [this] { useOnPremise(); }, true, VEKTrelisErrorCodeSuccess, std::nullopt, std::nullopt},
      {"refused with a message",
       [this] {
         configureService();
         answerDetection(ScriptedAnswer::json(R"({"code":"ID_NOT_CLEAR","message":"The card is blurred"})"));
       },
       false, VEKTrelisErrorCodeServiceFailure, "ID_NOT_CLEAR", "The card is blurred"},
      {"refused without a message",
       [this] {
         configureService();
         answerDetection(ScriptedAnswer::json(R"({"code":"ID_NOT_CLEAR"})"));
       },
       true, VEKTrelisErrorCodeServiceFailure, "ID_NOT_CLEAR", std::nullopt},
      {"no network", [this] { detectionUnreachable(); }, false, VEKTrelisErrorCodeNetworkRequestFailed,
       "NETWORK_REQUEST_FAILED", std::nullopt},
  };
  // On success the result's card image must be this very picture.
  const auto picture = gfx::Image::filled({300, 200}, 1.0, 0xFF3366CCu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    auto model = std::make_shared<VEKOXUMainViewModel>();
    // The event log is created under a fresh id before the model is given it.
    const std::string logId = VEKOXUEventLogManager::randomStr();
    VEKOXUEventLogManager::generateEventLogWithLogId(logId);
    model->setELogId(logId);
    model->setScanMode(c.scanMode);
    std::shared_ptr<VEKTrelisResult> result;
    model->detectImgAndCallback(picture, std::make_shared<VEKOXUReqConfig>(),
                                json11::Json::object{{"failed_reason", "host reason"}},
                                [&result](const std::shared_ptr<VEKTrelisResult>& r) { result = r; });
    // The picture type and event id in the result must still reflect the values set before the
    // call.
    model->setScanMode(!c.scanMode);  // too late to change this upload
    model->setELogId("another");
    // Bounded by hangLimitSec(); ASSERT ends the case if no result ever comes.
    ASSERT_TRUE(pumpUntil([&] { return result != nullptr; }));
    EXPECT_EQ(result->errorCodeEnumValue(), c.code);
    EXPECT_EQ(result->errorCode(), c.errorCode);
    EXPECT_EQ(result->errorMsg(), c.errorMsg);
    EXPECT_EQ(result->pictureType(), c.scanMode ? "scan" : "takePhoto");
    EXPECT_EQ(result->eventId(), logId);
    EXPECT_EQ(result->cardImg(), c.code == VEKTrelisErrorCodeSuccess ? picture : nullptr);

    // The saved log is read back from the recorded copy after settle(), even though the upload
    // removes the file.
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(logId);
    settle();
    const json11::Json saved = savedLog(logId);
    const json11::Json& detail = saved["detail"];
    // final_success is true only on success; the duration is a number in every case.
    EXPECT_EQ(detail["final_success"], json11::Json(c.code == VEKTrelisErrorCodeSuccess));
    EXPECT_TRUE(detail["get_card_data_duration"].is_number());
  }
}

TEST_F(MainViewModel, LocalResultsCarryTheCodeTextAndTheLogId) {
  auto model = std::make_shared<VEKOXUMainViewModel>();
  // Without text of its own, the result carries the code's text, e.g. "SCAN_TIMEOUT"; no log id is
  // set yet, so the event id is empty.
  auto result = model->resultWithErrorCode(VEKTrelisErrorCodeScanTimeout);
  EXPECT_EQ(result->errorCode(), "SCAN_TIMEOUT");
  EXPECT_EQ(result->eventId(), "") << "no log yet";
  EXPECT_EQ(result->cardImg(), nullptr);

  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  model->setELogId(logId);
  // Given text replaces the code's own text, and with a log id set the result carries it and the
  // saved log records the text as failed_reason.
  result = model->resultWithErrorCode(VEKTrelisErrorCodeCameraOpenFailed, "CAMERA_BUSY");
  EXPECT_EQ(result->errorCodeEnumValue(), VEKTrelisErrorCodeCameraOpenFailed);
  EXPECT_EQ(result->errorCode(), "CAMERA_BUSY");
  EXPECT_EQ(result->eventId(), logId);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(logId);
  settle();
  EXPECT_EQ(savedLog(logId)["detail"]["failed_reason"], json11::Json("CAMERA_BUSY"));
}

}  // namespace
