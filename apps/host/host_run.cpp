#include "apps/host/host_run.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/built_in_service.h"
#include "apps/common/component_log.h"
#include "apps/common/phone_clock.h"
#include "apps/host/event_log_keeper.h"
#include "apps/host/host_scenarios.h"
#include "apps/host/output_folder.h"
#include "apps/host/phone_store.h"
#include "apps/host/progress_printer.h"
#include "apps/host/screen_probe.h"
#include "apps/host/service_documents.h"
#include "apps/host/simulated_user.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/media/camera_permission.h"
#include "platform/media/camera_types.h"
#include "platform/media/image_folder_source.h"
#include "platform/media/capture_device.h"
#include "platform/ui/device.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "trelis/VEKTrelisSDK.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// How long the main job waits, in real time, for an answer of the service.
constexpr double kServiceWaitSeconds = 60;
// How long, once the flow has left, it waits for each exchange of the event log's upload with a
// real service (the pictures, then the log) before it shows what the phone's store holds.
constexpr double kLogUploadWaitSeconds = 10;
// Simulated seconds the flow gets to end after the user gave up.
constexpr double kGiveUpGraceSeconds = 10;
// The phone: a 360 x 640 point screen.
constexpr gfx::Size kScreenPoints{360, 640};
constexpr double kScreenScale = 2;

// The host's delegate while the flow is being started: keeps the result of a refused start.
class StartRefusal final : public VEKTrelisDelegate {
 public:
  void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& refused) override { result = refused; }
  std::shared_ptr<VEKTrelisResult> result;
};

int setUpFailed(const std::string& reason) {
  std::fprintf(stderr, "trelis_host: %s\n", reason.c_str());
  return kExitSetUpFailed;
}

// What the host's own page shows under the flow: its name, so that screenshots tell it apart.
void addHostPageContent(ui::View& page) {
  page.setBackgroundColor(gfx::Color::fromHexRGB(0xE8EEF4));
  auto label = std::make_shared<ui::Label>(gfx::Rect{20, kScreenPoints.height / 2 - 40, kScreenPoints.width - 40, 80});
  label->setText("The host's page\n(the capture flow is presented over it)");
  label->setNumberOfLines(0);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setFont(gfx::Font::systemFont(16));
  label->setTextColor(gfx::Color::fromHexRGB(0x33475B));
  page.addSubview(label);
}

std::string describeCamera(const HostOptions& options, const media::ImageFolderSource* pictures) {
  if (options.noCamera) return "none";
  if (pictures) {
    return "the pictures of " + options.picturesFolder->string() + " (" + std::to_string(pictures->frameCount()) +
           " filmed upright, " + std::to_string(pictures->skippedFiles().size()) + " skipped)";
  }
  return "synthetic scene \"" + options.scenario + "\"";
}

std::string describeSteps(const std::vector<UserStep>& steps) {
  std::string text;
  for (const auto& step : steps) {
    text += (text.empty() ? "" : ",") + std::string(nameOfAction(step.action));
    if (step.atSeconds) {
      char at[32];
      std::snprintf(at, sizeof at, "@%g", *step.atSeconds);
      text += at;
    }
  }
  return text.empty() ? "none" : text;
}

const char* nameOfMode(long mode) { return mode == 2 ? "scan" : mode == 3 ? "take-photo" : "default"; }

void printEventLog(const EventLogKeeper& keeper, bool decipher) {
  const auto copies = keeper.copies();
  if (copies.empty()) {
    std::printf("Event log: none was saved\n");
    return;
  }
  // The component names a log by the second it was saved, with "ok" in front once it holds no
  // pictures left to send: none were kept, or they went up or were dropped, and the log was
  // rewritten without them under its "ok" name.
  std::printf("Event log saved (enciphered): %s\n", copies.front().c_str());
  for (std::size_t index = 1; index < copies.size(); ++index) {
    const std::string outcome = EventLogKeeper::picturesOutcome(copies[index]);
    std::printf("  rewritten without its pictures%s: %s\n", outcome.empty() ? "" : (" (" + outcome + ")").c_str(),
                copies[index].c_str());
  }
  std::printf("  (named by the second it was saved; \"ok\" in front once no pictures are left to send with it)\n");
  if (!decipher) return;
  const json11::Json document = EventLogKeeper::decipher(copies.front());
  std::printf("Event log, deciphered (long texts such as pictures shown by their length):\n%s\n",
              document.is_null() ? "(it does not decipher)" : EventLogKeeper::abridged(document).dump().c_str());
}

std::string waitedInVain(double seconds) {
  return "the service did not answer within " + std::to_string(static_cast<int>(seconds)) + " s";
}

}  // namespace

int runHost(const HostOptions& options) {
  std::string error;

  // What the host hands the component, and what the camera films.
  ServiceDocuments documents{apps::builtInConfigDocument(), apps::builtInItemParam()};
  if (options.configDocument) {
    const auto text = readJsonObjectFile(*options.configDocument, &error);
    if (!text) return setUpFailed(error);
    documents.configDocument = *text;
  }
  if (options.itemParamDocument) {
    const auto text = readJsonObjectFile(*options.itemParamDocument, &error);
    if (!text) return setUpFailed(error);
    documents.itemParam = *text;
  }
  std::shared_ptr<media::FrameSource> source;
  std::shared_ptr<media::ImageFolderSource> pictures;
  if (options.picturesFolder) {
    source = pictures = pictureFolderSource(*options.picturesFolder, &error);
    if (!pictures) return setUpFailed(error);
  } else if (!options.noCamera) {
    source = scenarioSource(options.scenario);
    if (!source) return setUpFailed("unknown scenario " + options.scenario);
  }
  // The component's log lines go into the run's own output, in simulated time.
  auto componentLog = std::make_shared<apps::ComponentLog>();

  OutputFolder out;
  if (!prepareOutputFolder(options.outputFolder, &out, &error)) return setUpFailed(error);
  const fs::path& screenshots = out.screenshots;

  // The simulated phone: its clock, sandbox, file system, screen, camera and permission.
  apps::PhoneClock phone;
  fnd::setSandboxRoot(out.sandbox);
  // What an earlier run into the same folder could not send is still in the phone's store.
  const std::vector<std::string> leftEarlier = storedLogNames();
  auto keeper = std::make_shared<EventLogKeeper>(out.eventLogs);
  fnd::FileManager::setDefaultManager(keeper);
  // From here on every way out of the run, a failure's too, puts the phone away last: no page,
  // camera, queue or thread of ours outlives main(), so nothing of ours runs while the program's
  // statics are destroyed. The component takes a flow still on screen down itself.
  struct PutAwayLast {
    ~PutAwayLast() {
      VEKTrelisSDK::shutdown();
      fnd::FileManager::setDefaultManager(nullptr);
    }
  } putAwayLast;
  ui::Screen::setMainScreen(ui::Screen::create(kScreenPoints, kScreenScale));
  std::vector<media::CaptureDevicePtr> cameras;
  if (source) {
    cameras.push_back(media::CaptureDevice::create(
        media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), source));
  }
  media::CaptureDevice::setSystemDevices(cameras);
  if (options.denyCamera) {
    // The system asks; the user answers "don't allow" a moment later.
    media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusNotDetermined);
    media::CameraPermission::setScriptedAnswer(false, 1.0);
  } else {
    media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  }

  // The host's own page, in the key window.
  auto window = ui::Window::create();
  auto hostPage = ui::ViewController::create();
  addHostPageContent(*hostPage->view());
  window->setRootViewController(hostPage);
  window->makeKeyAndVisible();
  if (options.startLandscape) ui::Device::current().setOrientation(3);

  // The host's calls, in the order the component asks for.
  const auto configured =
      VEKTrelisSDK::configService(documents.configDocument, documents.itemParam, options.onPremise());
  if (!configured) return setUpFailed("the service configuration was refused: " + configured.error);
  auto config = VEKTrelisConfig::defaultConfig();
  config->setOperatingMode(options.operatingMode);
  if (options.scanSeconds) config->setDetectionTimeoutInterval(*options.scanSeconds);
  if (options.language) config->setLanguageLprojName(*options.language);
  ScreenProbe probe(window, hostPage);
  auto printer = std::make_shared<ProgressPrinter>(probe, screenshots, componentLog);
  // Until the flow is on screen the delegate is one that only keeps a refusal of the start.
  auto refusal = std::make_shared<StartRefusal>();
  config->setDelegate(refusal);
  VEKTrelisSDK::initWithConfig(config);
  VEKTrelisSDK::bindUser("trelis-host-user");

  const std::optional<double> cardInViewfinder =
      options.picturesFolder ? std::nullopt : cardInViewfinderFrom(options.scenario);
  SimulatedUser user(options.userSteps, cardInViewfinder, probe, *printer);

  printer->startClock();
  printer->holdLines();
  printer->poll();
  printer->print("host: starts the capture flow");
  VEKTrelisSDK::startWithRootVC(hostPage);
  if (!probe.flow()) {
    // A start the component refuses (a resource bundle that is missing or damaged...) presents
    // nothing and is answered on the main queue: a run that cannot be set up.
    printer->dropHeldLines();
    fnd::RunLoop::main().runUntilIdle();
    const auto& result = refusal->result;
    const std::string why = result && result->errorMsg() ? *result->errorMsg() : "no reason was given";
    return setUpFailed("the capture flow was not started: " + why);
  }
  config->setDelegate(printer);
  // Once the flow has delivered its result it waits for the service no more: the event log's
  // upload, sent as the flow goes, runs on by itself instead of holding the phone's clock (and the
  // flow's way off the screen) for as long as the service takes to answer.
  phone.leaveServiceCallsRunningWhile([printer = printer.get()] { return !printer->results().empty(); });

  // The screen as the user sees it, held the way the run starts.
  const gfx::Size held = options.startLandscape ? gfx::Size{kScreenPoints.height, kScreenPoints.width} : kScreenPoints;
  std::printf("Phone: %g x %g points, %s; camera: %s; camera permission: %s\n", held.width, held.height,
              options.startLandscape ? "landscape" : "portrait", describeCamera(options, pictures.get()).c_str(),
              options.denyCamera ? "refused when asked" : "allowed");
  if (pictures) {
    for (const auto& skipped : pictures->skippedFiles()) std::printf("  skipped picture %s\n", skipped.c_str());
  }
  printLogsLeftByAnEarlierRun(leftEarlier);
  std::printf("Service: %s (%s)\n", options.onPremise() ? "answered on the phone (on premise)" : "over the network",
              options.configDocument ? options.configDocument->c_str() : "built-in documents");
  std::printf("Capture: component %s, mode %s, language %s, user steps: %s, gives up after %g s\n",
              VEKTrelisSDK::sdkVersion().c_str(), nameOfMode(options.operatingMode),
              options.language ? options.language->c_str() : "of the phone", describeSteps(options.userSteps).c_str(),
              options.timeLimitSeconds);
  std::printf("\n");

  printer->releaseLines();
  // The scan screen exists now; its first countdown tick comes once the camera runs.
  printer->poll();
  phone.settle();

  bool gaveUp = false;
  std::string failure;
  while (true) {
    printer->poll();
    const double now = printer->secondsSinceStart();
    const bool delivered = !printer->results().empty();
    if (delivered && !probe.flow()) break;
    if (now > options.timeLimitSeconds + kGiveUpGraceSeconds) {
      failure = delivered ? "the flow did not leave the screen after its result"
                          : "no result was delivered, even after the user gave up";
      break;
    }
    if (!delivered && user.act(now)) {
      // What the touch did at once (a request sent on "continue" is answered meanwhile).
      printer->poll();
      phone.settle(kServiceWaitSeconds);
      continue;
    }
    if (!delivered && !gaveUp && now >= options.timeLimitSeconds && user.giveUp()) {
      gaveUp = true;
      phone.settle(kServiceWaitSeconds);
      continue;
    }
    // While the flow waits for the service's verdict the clock stands still: the answer comes from
    // another thread.
    if (!phone.step()) {
      failure = waitedInVain(kServiceWaitSeconds);
      break;
    }
  }

  // The capture page saves the session's log as the flow leaves, and its upload runs on by itself:
  // the summary waits for it, giving each exchange with the service its own time (the pictures,
  // then the log rewritten without them; logs an earlier run left go up beside them). Then the
  // component stops, ending what is still out, so that what the store holds from then on is what a
  // later capture sends. A flow still on screen after a failure has saved no log yet: nothing is
  // waited for, and the shutdown comes last.
  const bool flowLeft = !probe.flow();
  bool uploadsAnswered = true;
  if (flowLeft) {
    uploadsAnswered = phone.settleGivingEachServiceCall(kLogUploadWaitSeconds, kServiceWaitSeconds);
    VEKTrelisSDK::shutdown();
  }
  printer->poll();

  std::printf("\n");
  if (!printer->results().empty()) {
    std::printf("Result delivered to the host (JSON):\n%s\n",
                ProgressPrinter::describe(*printer->results().front()).dump().c_str());
  }
  printEventLog(*keeper, options.showLog);
  if (flowLeft) {
    printLogsStillInStore(keeper->copies(),
                          uploadsAnswered ? "the service did not take it" : waitedInVain(kLogUploadWaitSeconds));
  }
  std::printf("Screenshots (%zu, one per screen state, in order): %s\n", printer->screenshots().size(),
              screenshots.c_str());
  if (const auto left = user.stepsLeft(); !left.empty()) {
    std::printf("User steps not done (the flow ended before the screen offered them): %s\n",
                describeSteps(left).c_str());
  }
  std::fflush(stdout);

  if (printer->results().size() > 1) {
    failure = "the flow delivered " + std::to_string(printer->results().size()) + " results instead of one";
  }
  // An upload still out ends with the phone's shutdown; its log stays in the store.
  if (!failure.empty()) return setUpFailed(failure);
  return kExitResultDelivered;
}

}  // namespace host
