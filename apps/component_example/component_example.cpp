// Example host of the camera component: a host screen of its own embeds VEKOXUCameraWrapperView
// on the simulated device, whose camera films a synthetic card. It runs one scan-mode session and
// one photo-mode session (capture, discard, capture, use) with the service answering on premise,
// prints every delegate message as it arrives and each session's result as JSON, and writes a
// picture of the component showing the kept photo.
//
//   trelis_component_example [OUTPUT_FOLDER]
//
// Time runs on a manual clock that the host moves one camera frame at a time, so the run takes a
// moment and prints the same lines every time (the ids and the event-log sandbox aside).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/component_example/example_delegate.h"
#include "camera/VEKOXUCameraView.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/media/camera_permission.h"
#include "platform/media/capture_device.h"
#include "platform/media/synthetic_scene.h"
#include "platform/ui/renderer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/model_config_sync.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKTrelisSDK.h"

namespace {

using media::SceneStep;

// The camera films nothing, then a card too far away, then a card across the edge, then a card
// held still in the middle.
std::shared_ptr<media::SyntheticScene> cardScene() {
  return media::SyntheticScene::create(
      640, 480,
      {SceneStep::absent(0.5), SceneStep::cardAt(0.5, {0.42, 0.42, 0.16, 0.16}),
       SceneStep::cardAt(0.5, {0.6, 0.2, 0.6, 0.6}), SceneStep::cardAt(60, {0.15, 0.15, 0.7, 0.7})});
}

// The service configuration step with the tuning values a real configuration would carry; in
// on-premise mode no request leaves the device.
void configureService() {
  const json11::Json params = json11::Json::object{{"holdStillTimeMills", 1000},  {"autoFocusInterval", 2000},
                                                   {"compressQuality", 80},       {"outputPictureMinSize", 512},
                                                   {"compressSize", 128},         {"card_blur_threshold", 0.5},
                                                   {"cardMinAreaThreshold", 0.2}, {"edgeLRPaddingRatio", 0.1},
                                                   {"edgeTBPaddingRatio", 0.1},   {"edgeMinGapRatioThresholdV3", 0.05}};
  VEKOXUNetworkClient::shared()->initWithConfigDocument(
      json11::Json::object{{"accessKey", "example-key"},
                           {"sdkType", "example"},
                           {"detectionUrl", "https://service.invalid/detect"},
                           {"eventTrackingUrl", "https://service.invalid/log"},
                           {"eventTrackingImageUrl", "https://service.invalid/images"}},
      json11::Json::object{{"paramVersion", "example"}, {"params", params.dump()}}, true);
  syncModelConfig(*VEKTrelisInternalConfig::shareConfig());
}

// The host's main loop, one camera frame at a time: move the clock to the next frame (or by a
// frame period while the camera is off) and let everything it causes run to its end.
class FrameStepper {
 public:
  // The camera, not the component: the host lets the component go before the end and still waits
  // for the work the component left on the camera's queues.
  FrameStepper(std::shared_ptr<fnd::ManualClock> clock, std::shared_ptr<VEKOXUCameraView> camera)
      : clock_(std::move(clock)), camera_(std::move(camera)) {}

  void step() {
    constexpr double kFramePeriodSec = 1.0 / 30;
    std::optional<double> next;
    if (auto session = camera_->captureSession(); session && session->isRunning()) next = session->nextFrameTime();
    clock_->advanceMediaTimeTo(next && *next > fnd::mediaTime() ? *next : fnd::mediaTime() + kFramePeriodSec);
    settle();
  }
  void run(double seconds) {
    const double end = fnd::mediaTime() + seconds;
    while (fnd::mediaTime() < end) step();
  }
  // Steps until the condition holds. While an upload is out the clock stands still: its answer
  // comes from another thread, and the printed times stay the same from run to run.
  bool runUntil(const std::function<bool()>& condition, const std::function<bool()>& uploading, double limitSec = 30) {
    const double end = fnd::mediaTime() + limitSec;
    while (!condition() && fnd::mediaTime() < end) {
      if (uploading()) {
        if (!fnd::RunLoop::main().runUntil([&] { return !uploading(); }, 30)) return false;
        settle();
      } else {
        step();
      }
    }
    return condition();
  }
  void settle() {
    for (int round = 0; round < 2; ++round) {
      camera_->opQueue()->sync([] {});
      camera_->scanQueue()->sync([] {});
      fnd::RunLoop::main().runUntilIdle();
      VEKOXUEventLogManager::shared()->queue()->sync([] {});
    }
  }

 private:
  std::shared_ptr<fnd::ManualClock> clock_;
  std::shared_ptr<VEKOXUCameraView> camera_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [OUTPUT_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path output = argc == 2 ? argv[1] : TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR;
  std::error_code error;
  std::filesystem::create_directories(output / "sandbox", error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", output.c_str(), error.message().c_str());
    return 1;
  }
  setenv("TRELIS_RESOURCE_DIR", TRELIS_DEFAULT_RESOURCE_DIR, 0);

  // The simulated device: its screen, its clock, its sandbox, one back camera, permission given.
  auto clock = std::make_shared<fnd::ManualClock>();
  fnd::setCurrentClock(clock);
  fnd::setSandboxRoot(output / "sandbox");
  ui::Screen::setMainScreen(ui::Screen::create({360, 640}, 2));
  media::CaptureDevice::setSystemDevices({media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), cardScene())});
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  configureService();

  // The host's screen: its window, with the component filling it below a bar of its own.
  auto window = ui::Window::create();
  window->makeKeyAndVisible();
  auto component = VEKOXUCameraWrapperView::create({0, 64, 360, 576});
  window->addSubview(component);
  window->layoutIfNeeded();
  FrameStepper host(clock, component->oxuView());
  auto delegate = std::make_shared<ExampleDelegate>();

  std::printf("A host screen of 360 x 640 points embeds the camera component (360 x 576 below its own bar).\n");
  std::printf("The camera films a synthetic card; the document service answers on premise.\n");

  std::printf("\n== Scan mode ==\n");
  auto scanConfig = std::make_shared<VEKOXUCameraWrapperViewScanConfig>();
  scanConfig->setDetectionTimeoutInterval(4);
  std::printf("host: startScanModeWithConfig(%s)\n", scanConfig->toDict().dump().c_str());
  delegate->startSession();
  const std::string scanLog = component->startScanModeWithConfig(scanConfig, delegate);
  std::printf("      -> event log %s\n", scanLog.c_str());
  host.runUntil([&] { return delegate->sessionComplete(); }, [&] { return delegate->uploading(); });
  if (delegate->lastResultCode() == VEKTrelisErrorCodeScanTimeout) {
    std::printf(
        "  (The bundled networks are small untrained stand-ins: they follow the card but never judge it\n"
        "   good, so no card is kept and the scan ends when its countdown runs out.)\n");
  }

  std::printf("\n== Photo mode ==\n");
  auto photoConfig = std::make_shared<VEKOXUCameraWrapperViewPhotoConfig>();
  photoConfig->setCardSide(VEKTrelisCardSideBack);
  std::printf("host: startPhotoModeWithConfig(%s)\n", photoConfig->toDict().dump().c_str());
  delegate->startSession();
  const std::string photoLog = component->startPhotoModeWithConfig(photoConfig, delegate);
  std::printf("      -> event log %s\n", photoLog.c_str());
  for (const char* action : {"capturePhoto", "discardCapturedPhoto", "capturePhoto", "useCapturedPhoto"}) {
    host.run(0.5);
    delegate->hostCalls(action);
    const std::string name = action;
    if (name == "capturePhoto") component->capturePhoto();
    if (name == "discardCapturedPhoto") component->discardCapturedPhoto();
    if (name == "useCapturedPhoto") component->useCapturedPhoto();
  }
  host.runUntil([&] { return delegate->sessionComplete(); }, [&] { return delegate->uploading(); });

  const std::filesystem::path picture = output / "component_photo.png";
  component->layoutIfNeeded();
  const auto written = ui::Renderer::writePNG(*component, picture);
  std::printf("\nThe component shows the kept photo over the camera picture: %s (%s)\n", picture.c_str(),
              written ? "written" : written.error().c_str());

  host.settle();
  std::printf("Each session's event log was saved enciphered under %s and uploaded (on premise).\n",
              (output / "sandbox").c_str());
  // The scan may end at its time-out; the photo session must have gone through.
  const bool ok = written && delegate->lastResultCode() == VEKTrelisErrorCodeSuccess;
  // The device is put away before the process ends. The component stops its camera as it goes, on
  // the camera's queue, and frames already handed to the scan queue still reach the component:
  // both run to their end here, not while main() returns and the component's shared parts go.
  component->removeFromSuperview();
  window.reset();
  component.reset();
  host.settle();
  VEKTrelisSDK::shutdown();
  return ok ? 0 : 1;
}
