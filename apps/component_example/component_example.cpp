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
#include <functional>
#include <memory>
#include <string>

#include "apps/common/built_in_service.h"
#include "apps/common/component_log.h"
#include "apps/common/example_arguments.h"
#include "apps/common/phone_clock.h"
#include "apps/component_example/example_delegate.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/sandbox.h"
#include "platform/graphics/image_file.h"
#include "platform/media/camera_permission.h"
#include "platform/media/capture_device.h"
#include "platform/media/synthetic_scene.h"
#include "platform/ui/renderer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKTrelisSDK.h"

namespace {

// The scene in front of the phone, as its upright screen shows it: a generated identity card of
// the resource bundle slides in from the right and is held still, with a slight hand shake.
std::shared_ptr<media::SyntheticScene> cardScene(std::string* error) {
  const auto resources = fnd::Bundle::resources();
  if (!resources) {
    *error = "the resource bundle is missing: " + fnd::Bundle::missingResourcesReason();
    return nullptr;
  }
  const auto path = resources->pathForResource("id_card_1", "png", "scene_cards");
  if (!path) {
    *error = "the resource bundle has no scene_cards/id_card_1.png";
    return nullptr;
  }
  const auto card = gfx::loadImage(*path);
  if (!card.ok()) {
    *error = card.error();
    return nullptr;
  }
  // The component's shape (360 x 576), so the whole scene is in view.
  constexpr int kWidth = 360;
  constexpr int kHeight = 576;
  return media::SyntheticScene::create(kWidth, kHeight, media::cardComingIntoView(kWidth, kHeight, card.value(), 60));
}

// The component's log lines, told among the delegate's messages.
void tellComponentLog(apps::ComponentLog& log, const ExampleDelegate& delegate) {
  for (const auto& line : log.take()) delegate.print("component log: " + line);
}

// Moves the phone's time until the session is over. While an upload is out the clock stands
// still: its answer comes from another thread, and the printed times stay the same from run to run.
bool runUntilComplete(apps::PhoneClock& phone, apps::ComponentLog& log, const ExampleDelegate& delegate,
                      double limitSec = 30) {
  const double end = phone.now() + limitSec;
  while (!delegate.sessionComplete() && phone.now() < end) {
    const bool settled = phone.step();
    tellComponentLog(log, delegate);
    if (!settled) return false;
  }
  return delegate.sessionComplete();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto end = apps::exampleArgumentsEnd(
          argc, argv, 1, "[OUTPUT_FOLDER]",
          "Embeds the camera component in a host screen of its own on a simulated phone filming a\n"
          "synthetic card, runs a scan and a photo session answered on premise, prints what the host\n"
          "hears and each result as JSON, and writes a picture of the component and the phone's sandbox\n"
          "into OUTPUT_FOLDER (default: " TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR ").\n"
          "Exit status 0 only when both sessions succeed.\n")) {
    return *end;
  }
  const std::filesystem::path output = argc == 2 ? argv[1] : TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR;
  std::error_code error;
  std::filesystem::create_directories(output / "sandbox", error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", output.c_str(), error.message().c_str());
    return 1;
  }
  setenv("TRELIS_RESOURCE_DIR", TRELIS_DEFAULT_RESOURCE_DIR, 0);

  // The simulated device: its clock, its sandbox, its screen, one back camera, permission given.
  // The component's log lines come to this host instead of standard error.
  apps::PhoneClock phone;
  apps::ComponentLog componentLog;
  fnd::setSandboxRoot(output / "sandbox");
  ui::Screen::setMainScreen(ui::Screen::create({360, 640}, 2));
  std::string problem;
  const auto scene = cardScene(&problem);
  if (!scene) {
    std::fprintf(stderr, "cannot make the camera's scene: %s\n", problem.c_str());
    return 1;
  }
  media::CaptureDevice::setSystemDevices({media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), scene)});
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  // The service configuration step: the built-in documents, answered on premise.
  const auto configured = VEKTrelisSDK::configService(apps::builtInConfigDocument(), apps::builtInItemParam(), true);
  if (!configured) {
    std::fprintf(stderr, "the service configuration was refused: %s\n", configured.error.c_str());
    return 1;
  }

  // The host's screen: its window, with the component filling it below a bar of its own.
  auto window = ui::Window::create();
  window->makeKeyAndVisible();
  auto component = VEKOXUCameraWrapperView::create({0, 64, 360, 576});
  window->addSubview(component);
  window->layoutIfNeeded();
  auto delegate = std::make_shared<ExampleDelegate>();

  std::printf("A host screen of 360 x 640 points embeds the camera component (360 x 576 below its own bar).\n");
  std::printf("The camera films a generated identity card sliding into view and held still; the shipped\n");
  std::printf("networks judge every frame, and the document service answers on premise.\n");

  std::printf("\n== Scan mode ==\n");
  auto scanConfig = std::make_shared<VEKOXUCameraWrapperViewScanConfig>();
  scanConfig->setDetectionTimeoutInterval(10);
  std::printf("host: startScanModeWithConfig(%s)\n", scanConfig->toDict().dump().c_str());
  delegate->startSession();
  const std::string scanLog = component->startScanModeWithConfig(scanConfig, delegate);
  std::printf("      -> event log %s\n", scanLog.c_str());
  const bool scanEnded = runUntilComplete(phone, componentLog, *delegate);
  const long scanCode = delegate->lastResultCode();

  std::printf("\n== Photo mode ==\n");
  auto photoConfig = std::make_shared<VEKOXUCameraWrapperViewPhotoConfig>();
  photoConfig->setCardSide(VEKTrelisCardSideBack);
  std::printf("host: startPhotoModeWithConfig(%s)\n", photoConfig->toDict().dump().c_str());
  delegate->startSession();
  const std::string photoLog = component->startPhotoModeWithConfig(photoConfig, delegate);
  std::printf("      -> event log %s\n", photoLog.c_str());
  // The card is held still from 0.8 s of filming on; the user takes a photo once it is.
  const std::pair<double, std::function<void()>> steps[] = {
      {1.5, [&] { component->capturePhoto(); }},
      {0.5, [&] { component->discardCapturedPhoto(); }},
      {0.5, [&] { component->capturePhoto(); }},
      {0.5, [&] { component->useCapturedPhoto(); }},
  };
  const char* names[] = {"capturePhoto", "discardCapturedPhoto", "capturePhoto", "useCapturedPhoto"};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    phone.run(steps[i].first);
    tellComponentLog(componentLog, *delegate);
    delegate->hostCalls(names[i]);
    steps[i].second();
  }
  const bool photoEnded = runUntilComplete(phone, componentLog, *delegate);
  const long photoCode = delegate->lastResultCode();

  const std::filesystem::path picture = output / "component_photo.png";
  component->layoutIfNeeded();
  const auto written = ui::Renderer::writePNG(*component, picture);
  std::printf("\nThe component shows the kept photo over the camera picture: %s (%s)\n", picture.c_str(),
              written ? "written" : written.error().c_str());

  phone.settle();
  tellComponentLog(componentLog, *delegate);
  std::printf("Each session's event log was saved enciphered under %s and uploaded (on premise).\n",
              (output / "sandbox").c_str());
  // Both sessions must have come back with the service's success.
  const bool ok = written && scanEnded && photoEnded && scanCode == VEKTrelisErrorCodeSuccess &&
                  photoCode == VEKTrelisErrorCodeSuccess;
  if (!ok) std::fprintf(stderr, "the example did not end as it should: scan %ld, photo %ld\n", scanCode, photoCode);
  // The device is put away before the process ends. The component stops its camera as it goes, on
  // the camera's queue, and frames already handed on still reach the component: all of that runs
  // to its end here, not while main() returns and the component's shared parts go.
  component->removeFromSuperview();
  window.reset();
  component.reset();
  phone.settle();
  VEKTrelisSDK::shutdown();
  return ok ? 0 : 1;
}
