#pragma once

// The scan screens with their camera really running on the simulated device: a back camera films
// a synthetic scene whose card the engine finds the way the networks would, everything on the
// manual clock, and each session's event log saved in a fresh sandbox and read back from its file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <json11.hpp>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/media/synthetic_scene.h"
#include "screens/VEKOXUScreenSettings.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLogManager.h"
#include "tests/camera/camera_test_support.h"
#include "tests/screens/scan_screen_fixture.h"

namespace scan_screen_testing {

class LiveScanScreenTest : public ScanMainViewTest {
 protected:
  void SetUp() override {
    ScanMainViewTest::SetUp();
    root_ = std::filesystem::path(::testing::TempDir()) / ("screens-" + fnd::makeUUIDString());
    std::filesystem::create_directories(root_);
    fnd::setSandboxRoot(root_);
    fnd::UserDefaults::resetStandard();
    VEKOXUEventLogManager::resetSharedForTesting();
    // The saved file is what the tests read: uploads are taken and never answered, so it stays.
    auto ignore = [](const json11::Json&, const std::shared_ptr<fnd::DispatchQueue>&,
                     VEKOXUEventLogManager::UploadCompletion) {};
    VEKOXUEventLogManager::setUploadTransportForTesting(VEKOXUEventLogManager::UploadTransport{ignore, ignore});
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(camera_test::standardTuning());
    VEKOXUFrameProcessor::setEngineFactory([] { return std::make_shared<camera_test::SceneReadingEngine>(); });
    film({media::SceneStep::absent(1)});
    // The host's delegate records; asked about a time-out it lets the screen go on as it would alone.
    delegate->autoAnswer = VEKOXUTimeoutDispositionRetry;
  }

  void TearDown() override {
    if (view) {
      auto camera = view->oxuView();
      view->stopRunning();
      camera->opQueue()->sync([] {});
      camera->scanQueue()->sync([] {});
      view.reset();
    }
    fnd::RunLoop::main().runUntilIdle();
    media::CaptureDevice::setSystemDevices({});
    VEKOXUFrameProcessor::setEngineFactory(nullptr);
    VEKOXUEventLogManager::shared()->queue()->sync([] {});
    VEKOXUEventLogManager::setUploadTransportForTesting(std::nullopt);
    VEKOXUEventLogManager::resetSharedForTesting();
    fnd::setSandboxRoot({});
    fnd::UserDefaults::resetStandard();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    ScanMainViewTest::TearDown();
  }

  // The back camera (with a torch) films this script from the moment it starts (a 320 x 240 scene,
  // as the screen shows it upright); with a front camera, that one (without a torch) films the same.
  void film(std::vector<media::SceneStep> script, bool withFrontCamera = false) {
    scene = media::SyntheticScene::create(320, 240, std::move(script));
    backCamera = media::CaptureDevice::create(
        media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), scene);
    std::vector<media::CaptureDevicePtr> cameras = {backCamera};
    if (withFrontCamera) {
      auto front = media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionFront);
      front.uniqueID = "front";
      front.hasTorch = false;
      front.torchModes.clear();
      cameras.push_back(media::CaptureDevice::create(front, scene));
    }
    media::CaptureDevice::setSystemDevices(cameras);
  }

  // Where a card lies in the scene so that the user sees it well placed in the viewfinder, or far
  // away in the middle of it. Both viewfinders are wider than tall and show the scene's full width,
  // so the places hold whichever way the phone is held.
  static gfx::Rect cardInFrame() { return {0.15, 0.2, 0.7, 0.6}; }
  static gfx::Rect smallCard() { return {0.42, 0.4, 0.16, 0.2}; }

  // The screen built in a key window as the capture page builds it, with its event log created,
  // bound and the camera started; returns once the camera runs.
  std::shared_ptr<ui::Window> startLiveScreen(bool portrait = true) {
    auto window = makeWindow(portrait);
    view = makeView ? makeView(window->bounds()) : VEKOXUScanMainView::create(window->bounds());
    view->setBackgroundColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
    VEKOXUEventLogManager::generateEventLogWithLogId(logId);
    view->setELogId(logId);
    view->loadCameraView();
    view->loadAdditionalUI();
    view->onScanTimeout = [this](const auto&, long remaining) { timeouts.push_back(remaining); };
    view->onDetectionSuccess = [this](const gfx::ImagePtr& image, const auto&, const auto&, const auto&) {
      ++successes;
      picture = image;
    };
    view->setDetectionDelegate(delegate);
    window->addSubview(view);
    window->layoutIfNeeded();
    view->bindViewModel(viewModel);
    view->startRunning();
    settle();
    return window;
  }

  // Runs every queue the screen touches until nothing is left to do now.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      if (view) {
        view->oxuView()->opQueue()->sync([] {});
        view->oxuView()->scanQueue()->sync([] {});
      }
      fnd::RunLoop::main().runUntilIdle();
      VEKOXUEventLogManager::shared()->queue()->sync([] {});
    }
  }

  // Moves the clock frame by frame (in frame-sized steps while the camera is off), letting every
  // frame, countdown tick and callback run to its end.
  void runCamera(double seconds) {
    constexpr double kFrameStep = 1.0 / 30;
    const double end = fnd::mediaTime() + seconds;
    while (fnd::mediaTime() < end - 1e-9) {
      std::optional<double> next;
      if (auto session = view ? view->oxuView()->captureSession() : nullptr; session && session->isRunning()) {
        next = session->nextFrameTime();
      }
      const double target = next && *next > fnd::mediaTime() ? *next : fnd::mediaTime() + kFrameStep;
      clock_->advanceMediaTimeTo(std::min(target, end));
      settle();
    }
  }

  // Saves the session's log as the capture page does at its end and reads the file back.
  json11::Json savedLog() {
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(logId);
    settle();
    const auto folder = fnd::documentsDirectory() / VEKOXUEventLogManager::kLogFolderName;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return json11::Json();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const auto content = fnd::FileManager::defaultManager()->contentsOfFile(entry.path());
      const auto text = VEKEncryptUtil::decryptData(content, VEKOXUEventLogManager::simulatorUDID());
      std::string parseError;
      auto document = text ? json11::Json::parse(*text, parseError) : json11::Json();
      if (document["detail"]["sdk_single_start_transaction_id"].string_value() == logId) return document;
    }
    return json11::Json();
  }

  // An id as the capture page makes one (too long to sit inside a string's own room).
  const std::string logId = VEKOXUEventLogManager::randomStr();
  std::shared_ptr<media::SyntheticScene> scene;
  media::CaptureDevicePtr backCamera;
  gfx::ImagePtr picture;

 private:
  std::filesystem::path root_;
};

}  // namespace scan_screen_testing
