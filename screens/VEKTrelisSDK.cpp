#include "trelis/VEKTrelisSDK.h"

#include <utility>
#include <vector>

#include "camera/VEKOXUModelAssets.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/background_threads.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/http_session.h"
#include "platform/ui/application.h"
#include "platform/ui/orientation.h"
#include "platform/ui/window.h"
#include "screens/VEKOXUBaseViewController.h"
#include "screens/VEKOXUControlImages.h"
#include "screens/VEKOXUNavController.h"
#include "screens/VEKOXUScreenClasses.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/model_config_sync.h"

namespace {

// A start that cannot run still ends with a result, so a host waiting for one is not left waiting.
// It comes from the main queue like every other result, never from inside the start call. The
// reason reaches the host once: in the result, or in the log when no delegate hears it.
void refuseStart(const std::string& reason, long code = VEKTrelisErrorCodeDeviceNotSupport) {
  auto result = std::make_shared<VEKTrelisResult>();
  result->setErrorCodeEnumValue(code);
  result->setErrorMsg(reason);
  fnd::DispatchQueue::main()->async([result, reason] {
    auto config = VEKTrelisSDK::sdkConfig();
    if (auto delegate = config ? config->delegate() : nullptr) {
      delegate->oxuOnDetectionComplete(result);
    } else {
      fnd::log("capture flow not started: %s", reason.c_str());
    }
  });
}

// The flows started here that may still exist, so that a shutdown can take one still on screen down
// whatever the host holds of its window and pages. Main thread only, like every entry call.
std::vector<std::weak_ptr<ui::NavigationController>>& startedFlows() {
  static std::vector<std::weak_ptr<ui::NavigationController>> flows;
  return flows;
}

void rememberStartedFlow(const std::shared_ptr<ui::NavigationController>& flow) {
  auto& flows = startedFlows();
  std::erase_if(flows, [](const auto& started) { return started.expired(); });
  flows.push_back(flow);
}

// Dismisses every flow still presented, at once and without a result, the way a host removes the
// flow itself: each capture page then ends its session as forced closed and saves its log, and
// stops its camera, while the threads that work needs are still there.
void takeDownStartedFlows() {
  // A presentation or dismissal under way ends first: the platform dismisses nothing in between.
  fnd::RunLoop::main().runUntilIdle();
  for (const auto& started : std::exchange(startedFlows(), {})) {
    const auto flow = started.lock();
    if (const auto presenter = flow ? flow->presentingViewController() : nullptr) {
      presenter->dismissViewControllerAnimated(false);
    }
  }
  // The dismissal ends on the main queue, and lets go of the pages there.
  fnd::RunLoop::main().runUntilIdle();
}

// Whether a capture flow is presented in the window of the host's view controller: on the host's
// page itself or on any controller presented above it (the flow's own pages included).
bool captureFlowOnScreen(const std::shared_ptr<ui::ViewController>& rootVC) {
  const auto window = rootVC ? rootVC->viewWindow() : nullptr;
  for (auto controller = window ? window->rootViewController() : nullptr; controller;
       controller = controller->presentedViewController()) {
    if (std::dynamic_pointer_cast<VEKOXUNavController>(controller)) return true;
  }
  return false;
}

// A document handed in as text: parsed, and refused unless it is a JSON object.
bool parseDocument(const std::string& text, const char* what, json11::Json& document, std::string& error) {
  std::string parseError;
  document = json11::Json::parse(text, parseError);
  if (!parseError.empty()) {
    error = std::string("the ") + what + " is not JSON: " + parseError;
    return false;
  }
  if (!document.is_object()) {
    error = std::string("the ") + what + " is not a JSON object";
    return false;
  }
  return true;
}

}  // namespace

void VEKTrelisSDK::initWithConfig(const std::shared_ptr<VEKTrelisConfig>& config) {
  auto shared = VEKTrelisInternalConfig::shareConfig();
  if (config) {
    shared->setOriginConfig(config);
    shared->setRegion(config->region());
    shared->setCardType(config->cardType());
    shared->setCardSide(config->cardSide());
    shared->setDetectionTimeoutInterval(config->detectionTimeoutInterval());
    shared->setReturnEmptyOfOCR(config->returnEmptyOfOCR());
  }
  shared->setUserId(std::nullopt);
  VEKOXUCommUtil::resetLanCache();
}

std::shared_ptr<VEKTrelisConfig> VEKTrelisSDK::sdkConfig() {
  return VEKTrelisInternalConfig::shareConfig()->originConfig();
}

void VEKTrelisSDK::bindUser(const std::optional<std::string>& userId) {
  VEKTrelisInternalConfig::shareConfig()->setUserId(userId);
}

void VEKTrelisSDK::configExtra(const json11::Json& extra) { VEKOXUNetworkClient::shared()->configExtra(extra); }

VEKTrelisServiceConfigStatus VEKTrelisSDK::configService(const std::string& configDocument,
                                                         const std::string& itemParam, bool onPremise) {
  VEKTrelisServiceConfigStatus status;
  json11::Json config;
  json11::Json params;
  if (!parseDocument(configDocument, "configuration document", config, status.error) ||
      !parseDocument(itemParam, "item-parameter document", params, status.error)) {
    return status;
  }
  VEKOXUNetworkClient::shared()->initWithConfigDocument(config, params, onPremise);
  syncModelConfig(*VEKTrelisInternalConfig::shareConfig());
  status.ok = true;
  return status;
}

void VEKTrelisSDK::checkSupportOriention(const std::shared_ptr<ui::ViewController>& rootVC) {
  auto config = sdkConfig();
  auto uiConfig = config ? config->uiConfig() : nullptr;
  if (!uiConfig || uiConfig->orientation() == VEKTrelisOrientationAuto) {
    return;
  }
  const unsigned long mask =
      ui::Application::shared().supportedInterfaceOrientationsForWindow(rootVC ? rootVC->viewWindow() : nullptr);
  const long setting = uiConfig->orientation();
  const bool landscapeMissing = setting == VEKTrelisOrientationLandscape && (mask & ui::kOrientationMaskLandscape) == 0;
  const bool portraitMissing = setting == VEKTrelisOrientationPortrait && (mask & ui::kOrientationMaskPortrait) == 0;
  if (landscapeMissing || portraitMissing) {
    uiConfig->setOrientation(VEKTrelisOrientationAuto);
  }
}

std::shared_ptr<ui::NavigationController> VEKTrelisSDK::createSDKNavigationController(std::string* refusal) {
  std::string reason;
  auto page =
      VEKOXUScreenClasses::instanceOfModuleOrRefusal<VEKOXUBaseViewController>(VEKTrelisModuleTypeScanPage, reason);
  if (!page) {
    if (refusal) *refusal = reason;
    return nullptr;
  }
  auto nav = std::make_shared<VEKOXUNavController>(page);
  nav->setNavigationBarHidden(true);
  nav->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  return nav;
}

void VEKTrelisSDK::startWithRootVC(const std::shared_ptr<ui::ViewController>& rootVC) {
  if (!sdkConfig()) {
    // Without a configuration there is no delegate to tell either.
    fnd::log("capture flow not started: initWithConfig was not called with a configuration");
    return;
  }
  if (!rootVC || !rootVC->viewWindow()) {
    refuseStart("the host view controller is not in a window");
    return;
  }
  // A second start while the flow is on screen is not a session of its own: it starts nothing and
  // is answered with nothing, and the flow on screen goes on to deliver its session's one result.
  // No result code tells "already running", and a result now would reach the same delegate as the
  // running session's, as if that session had ended (with code 2, as if there were no camera).
  if (captureFlowOnScreen(rootVC)) {
    fnd::log("capture flow not started: it is already on screen, and its session delivers its own result");
    return;
  }
  // Without its models the capture page could only show a camera that judges nothing; without the
  // images of its controls, a page the user cannot leave.
  auto problem = VEKOXUModelAssets::setUpProblem();
  if (!problem) problem = VEKOXUControlImages::setUpProblem();
  if (problem) {
    refuseStart(*problem, VEKTrelisErrorCodeModelError);
    return;
  }
  checkSupportOriention(rootVC);
  std::string refusal;
  auto nav = createSDKNavigationController(&refusal);
  if (!nav) {
    refuseStart(refusal);
    return;
  }
  // Presented, not pushed into a navigation stack of the host's: the flow ends by asking its
  // presenter to dismiss it, and a delayed result is delivered from that dismissal's completion.
  rootVC->presentViewController(nav, true);
  if (!nav->presentingViewController()) {
    refuseStart("the host view controller already presents another one");
    return;
  }
  rememberStartedFlow(nav);
}

std::string VEKTrelisSDK::sdkVersion() { return VEKTrelisInternalConfig::sdkVersion(); }

void VEKTrelisSDK::shutdown() {
  // Whatever the host still holds of a flow on screen (its window, its own page), nothing of the
  // flow is left to start work once the threads have ended.
  takeDownStartedFlows();
  // What the last capture queued (its log's save, an upload pass) runs first; then the exchanges
  // still under way end at once, and their answers (failures: the files stay) land on the event
  // queue before it is drained once more.
  VEKOXUEventLogManager::finishQueuedWork();
  vek::network::HTTPSession::setExchangesCancelled(true);
  const bool settled = fnd::waitForBackgroundWork();
  VEKOXUEventLogManager::finishQueuedWork();
  vek::network::HTTPSession::setExchangesCancelled(false);
  VEKOXUEventLogManager::stopWatchingNetwork();
  if (settled) fnd::stopBackgroundThreads();
}
