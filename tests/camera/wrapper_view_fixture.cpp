/*
 * Implements the camera fixture's setup, waiting and log-reading helpers. SetUp routes file writes
 * through the recording manager and installs the tuning, the scripted engine, camera permission,
 * one back camera and a default successful detection answer; TearDown undoes these after draining
 * the component's queues. settle() drains the camera queues, the main run loop and the log
 * manager's queue. pump() moves the manual clock frame by frame, and pumpUntil() runs the main
 * loop up to hangLimitSec(). savedLog() finds a session's log among the deciphered copies the
 * recording manager kept.
 */
#include "tests/camera/wrapper_view_fixture.h"

#include <algorithm>

#include "camera/VEKOXUFrameProcessor.h"
#include "platform/foundation/run_loop.h"
#include "service/VEKEncryptUtil.h"

namespace wrapper_test {

// The kept contents are copied under the lock and deciphered outside it, so writers are not held
// up. A document that fails to decipher is skipped, and a parse error is ignored.
std::vector<json11::Json> RecordingFileManager::documents() const {
  std::vector<std::string> written;
  {
    std::lock_guard lock(mutex_);
    written = written_;
  }
  std::vector<json11::Json> documents;
  for (const auto& content : written) {
    const auto text = VEKEncryptUtil::decryptData(content, VEKOXUEventLogManager::simulatorUDID());
    std::string error;
    if (text) documents.push_back(json11::Json::parse(*text, error));
  }
  return documents;
}

// The base fixture is set up first; the file manager is swapped in before anything writes a log.
void WrapperViewFixture::SetUp() {
  EventLogFixture::SetUp();
  fnd::FileManager::setDefaultManager(files);
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(camera_test::standardTuning());
  // The factory hands out the same engine each time, so a test scripts that one instance.
  VEKOXUFrameProcessor::setEngineFactory([engine = engine] { return engine; });
  media::CameraPermission::resetForTesting();
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  installCameras({media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack)});
  // A default answer that tests replace with answerDetection().
  answerDetection(service_test::ScriptedAnswer::json(R"({"code":"SUCCESS","transactionId":"T-1"})"));
}

// The camera pointer is kept past component.reset() so both queues can be flushed with empty
// blocks before the devices, engine factory and permission are reset.
void WrapperViewFixture::TearDown() {
  if (component) {
    auto camera = component->oxuView();
    component.reset();
    camera->opQueue()->sync([] {});
    camera->scanQueue()->sync([] {});
  }
  fnd::RunLoop::main().runUntilIdle();
  VEKOXUFrameProcessor::setEngineFactory(nullptr);
  media::CaptureDevice::setSystemDevices({});
  media::CameraPermission::resetForTesting();
  EventLogFixture::TearDown();
}

void WrapperViewFixture::installCameras(const std::vector<media::CaptureDevice::Description>& descriptions) {
  std::vector<media::CaptureDevicePtr> devices;
  // Every device is bound to the fixture's scene.
  for (const auto& description : descriptions) devices.push_back(media::CaptureDevice::create(description, scene));
  media::CaptureDevice::setSystemDevices(devices);
}

namespace {
// The three detection setups differ only in the detection URL and the on-premise flag; event
// tracking always goes to the fake service.
void configureClient(const std::string& detectionUrl, const std::string& serviceUrl, bool onPremise) {
  VEKOXUNetworkClient::shared()->initWithConfigDocument(
      json11::Json::object{{"accessKey", "key-1"},
                           {"sdkType", "oxu-type"},
                           {"detectionUrl", detectionUrl},
                           {"eventTrackingUrl", serviceUrl + "/log"},
                           {"eventTrackingImageUrl", serviceUrl + "/images"}},
      json11::Json::object{{"paramVersion", "v1"}, {"params", "{}"}}, onPremise);
}
}  // namespace

void WrapperViewFixture::useOnPremise() { configureClient(service.url("/detect"), service.url(""), true); }

void WrapperViewFixture::configureService() { configureClient(service.url("/detect"), service.url(""), false); }

void WrapperViewFixture::answerDetection(service_test::ScriptedAnswer answer) {
  service.setAnswer("/detect", std::move(answer));
}

void WrapperViewFixture::detectionUnreachable() {
  // Held by the fixture so the closed port outlives the request; a later call replaces it.
  closedPort = std::make_unique<service_test::ClosedPort>();
  configureClient(closedPort->url("/detect"), service.url(""), false);
}

std::shared_ptr<VEKOXUCameraWrapperView> WrapperViewFixture::makeComponent() {
  component = VEKOXUCameraWrapperView::create({0, 0, 240, 320});
  component->setNeedsLayout();
  component->layoutIfNeeded();
  return component;
}

std::shared_ptr<VEKOXUCameraView> WrapperViewFixture::activeCamera() const {
  return component ? component->oxuView() : nullptr;
}

// Three rounds, because work on one queue can post to another. The operation queue is synced again
// after the scan queue to catch what scan work sends back; then the main loop and the log
// manager's queue run.
void WrapperViewFixture::settle() {
  for (int round = 0; round < 3; ++round) {
    if (const auto camera = activeCamera()) {
      camera->opQueue()->sync([] {});
      camera->scanQueue()->sync([] {});
      camera->opQueue()->sync([] {});
    }
    fnd::RunLoop::main().runUntilIdle();
    manager()->queue()->sync([] {});
  }
}

// Each step goes to the session's next frame time when the camera runs and that time is ahead,
// else one 1/30 s step, never past the end. With the camera off, pump(0.1) steps to 1/30, 2/30 and
// 0.1, settling after each.
void WrapperViewFixture::pump(double seconds) {
  constexpr double kFrameStep = 1.0 / 30;
  const double end = fnd::mediaTime() + seconds;
  // The 1e-9 slack stops a rounding remainder such as 3/30 versus 0.1 from adding a step.
  while (fnd::mediaTime() < end - 1e-9) {
    std::optional<double> next;
    if (const auto camera = activeCamera()) {
      if (auto session = camera->captureSession(); session && session->isRunning()) {
        next = session->nextFrameTime();
      }
    }
    double target = next && *next > fnd::mediaTime() ? *next : fnd::mediaTime() + kFrameStep;
    clock->advanceMediaTimeTo(std::min(target, end));
    settle();
  }
}

double WrapperViewFixture::hangLimitSec() {
  // No measure of speed: what these tests wait for comes over a real socket from the fake service's
  // threads, which a loaded machine may hold up for many seconds, but the client gives up on an
  // exchange after its request time-out and answers with a failure. Twice that time-out leaves room
  // for every answer the component owes, so a wait that outlasts it is one that would never end.
  return 2.0 * VEKOXUNetworkClient::shared()->httpClient().settings().timeout;
}

bool WrapperViewFixture::pumpUntil(const std::function<bool()>& condition) {
  // settle() runs whether or not the condition was met, so late work finishes before the test
  // reads anything.
  const bool met = fnd::RunLoop::main().runUntil(condition, hangLimitSec());
  settle();
  return met;
}

void WrapperViewFixture::releaseHeldAnswersAndLetThemLand() {
  service.releaseHeldAnswers();
  ASSERT_TRUE(service.waitForInFlight(0));
  // An answer that has left the service reaches the main thread the way a probe sent after it does.
  auto probed = std::make_shared<bool>(false);
  fnd::DispatchQueue::global()->async([probed] { fnd::DispatchQueue::main()->async([probed] { *probed = true; }); });
  ASSERT_TRUE(pumpUntil([probed] { return *probed; }));
}

json11::Json WrapperViewFixture::savedLog(const std::string& logId) const {
  const auto documents = files->documents();
  // Searched newest first, so a session's last write wins; a null Json comes back when no document
  // carries the id.
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    if ((*it)["detail"]["sdk_single_start_transaction_id"].string_value() == logId) return *it;
  }
  return json11::Json();
}

std::vector<std::string> WrapperViewFixture::workflowNames(const json11::Json& log) {
  std::vector<std::string> names;
  // A log without a workflow array gives an empty list.
  for (const auto& event : log["detail"]["workflow"].array_items()) names.push_back(event["n"].string_value());
  return names;
}

}  // namespace wrapper_test
