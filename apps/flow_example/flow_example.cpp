// Example host of the built-in capture flow: a host application on the simulated phone whose
// camera films a folder of photographs (upright, as they were taken). It registers a capture page
// of its own (a subclass of the component's, with the camera placed higher and the scan heard by
// the host), configures the service and the capture through VEKTrelisSDK, starts the flow over
// its own page and prints what it hears until the flow delivers its result and leaves the screen.
// It writes a picture of the screen at the first "good" verdict.
//
//   trelis_flow_example [PICTURES_FOLDER [OUTPUT_FOLDER]]
//
// Without a folder it films the resource bundle's sample card. The flow scans only (no picture by
// hand): it ends with the service's verdict on the card it kept, or with a time-out when no
// picture shows a good card. Exit status 0 only for a successful verdict.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/built_in_service.h"
#include "apps/common/component_log.h"
#include "apps/common/example_arguments.h"
#include "apps/common/phone_clock.h"
#include "apps/common/result_json.h"
#include "apps/flow_example/example_capture_page.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/sandbox.h"
#include "platform/media/camera_permission.h"
#include "platform/media/capture_device.h"
#include "platform/media/image_folder_source.h"
#include "platform/ui/renderer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisDelegate.h"
#include "trelis/VEKTrelisSDK.h"

namespace {

namespace fs = std::filesystem;

// The host's delegate: keeps the flow's one result.
class ResultKeeper final : public VEKTrelisDelegate {
 public:
  void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) override { result_ = result; }
  const std::shared_ptr<VEKTrelisResult>& result() const { return result_; }

 private:
  std::shared_ptr<VEKTrelisResult> result_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto end = apps::exampleArgumentsEnd(
          argc, argv, 2, "[PICTURES_FOLDER [OUTPUT_FOLDER]]",
          "Films the PNG and JPEG photographs of PICTURES_FOLDER (default: the resource bundle's sample\n"
          "card) on a simulated phone, 2 s each, with a capture page of the host's own, until the flow\n"
          "delivers the service's verdict. Writes the screen at the first good verdict and the phone's\n"
          "sandbox into OUTPUT_FOLDER (default: " TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR ").\n"
          "Exit status 0 only for a successful verdict.\n")) {
    return *end;
  }
  setenv("TRELIS_RESOURCE_DIR", TRELIS_DEFAULT_RESOURCE_DIR, 0);
  const auto resources = fnd::Bundle::resources();
  if (argc < 2 && !resources) {
    std::fprintf(stderr, "cannot film the resource bundle's sample card: the resource bundle is missing: %s\n",
                 fnd::Bundle::missingResourcesReason().c_str());
    return 1;
  }
  const fs::path pictures = argc >= 2 ? fs::path(argv[1]) : resources->bundlePath() / "samples";
  const fs::path output = argc == 3 ? fs::path(argv[2]) : fs::path(TRELIS_EXAMPLE_DEFAULT_OUTPUT_DIR);
  std::error_code error;
  fs::create_directories(output / "sandbox", error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", output.c_str(), error.message().c_str());
    return 1;
  }

  // The simulated phone: its clock, sandbox and screen; one back camera filming the pictures, two
  // seconds each; the camera permission given.
  apps::PhoneClock phone;
  apps::ComponentLog componentLog;  // the component's log lines, told among the host's
  fnd::setSandboxRoot(output / "sandbox");
  ui::Screen::setMainScreen(ui::Screen::create({360, 640}, 2));
  std::string problem;
  const auto photos = media::ImageFolderSource::create(pictures, 2.0, &problem);
  if (!photos) {
    std::fprintf(stderr, "cannot film %s: %s\n", pictures.c_str(), problem.c_str());
    return 1;
  }
  media::CaptureDevice::setSystemDevices({media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), photos)});
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  // The service configuration step: the built-in documents, answered on premise.
  const auto configured = VEKTrelisSDK::configService(apps::builtInConfigDocument(), apps::builtInItemParam(), true);
  if (!configured) {
    std::fprintf(stderr, "the service configuration was refused: %s\n", configured.error.c_str());
    return 1;
  }

  std::printf("The camera films %zu picture(s) of %s, upright as taken, 2 s each:\n", photos->frameCount(),
              pictures.c_str());
  for (const auto& file : photos->usedFiles()) std::printf("  %s\n", file.filename().c_str());
  for (const auto& skipped : photos->skippedFiles()) std::printf("  skipped %s\n", skipped.c_str());

  // The host's own page in the key window.
  auto window = ui::Window::create();
  auto hostPage = ui::ViewController::create();
  window->setRootViewController(hostPage);
  window->makeKeyAndVisible();

  // The capture: scan only, 10 s to find the card, on the host's own capture page.
  auto listener = std::make_shared<ScanListener>(phone.now());
  auto keeper = std::make_shared<ResultKeeper>();
  auto config = VEKTrelisConfig::defaultConfig();
  config->setOperatingMode(VEKTrelisOperatingModeScan);
  config->setDetectionTimeoutInterval(10);
  config->registerClass(ExampleCapturePage::registerClass(listener), VEKTrelisModuleTypeScanPage);
  config->setDelegate(keeper);
  VEKTrelisSDK::initWithConfig(config);
  listener->print("host: starts the capture flow on its own capture page");
  VEKTrelisSDK::startWithRootVC(hostPage);

  // Until the flow has delivered its result and left the screen (30 simulated seconds at most).
  const double end = phone.now() + 30;
  bool pictureWritten = false;
  while ((!keeper->result() || hostPage->presentedViewController()) && phone.now() < end) {
    const bool settled = phone.step();
    for (const auto& line : componentLog.take()) listener->print("component log: " + line);
    if (!settled) break;
    if (!pictureWritten && listener->heardGood()) {
      const fs::path picture = output / "flow_scanning.png";
      const auto written = ui::Renderer::writePNG(*window, picture, 1.0);
      listener->print("host: the screen as the card is judged good: " + picture.string() +
                      (written ? "" : " (not written: " + written.error() + ")"));
      pictureWritten = true;
    }
  }
  // The session's log is saved as the flow's pages go.
  phone.settle();
  for (const auto& line : componentLog.take()) listener->print("component log: " + line);
  const auto result = keeper->result();

  // The phone is put away before the process ends: no page, camera, queue or thread of the
  // component outlives main().
  window.reset();
  hostPage.reset();
  phone.settle();
  VEKTrelisSDK::shutdown();

  if (!result) {
    std::fprintf(stderr, "no result was delivered\n");
    return 1;
  }
  json11::Json::object fields = apps::describeResult(*result);
  std::printf("\nResult delivered to the host (JSON):\n%s\n", json11::Json(fields).dump().c_str());
  return result->errorCodeEnumValue() == VEKTrelisErrorCodeSuccess ? 0 : 1;
}
