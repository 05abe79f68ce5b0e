/*
 * Builds the simulated host around the capture flow and drives it. SetUp resets the shared screen,
 * application, device, language and language-cache state, then makes a configuration, a key window
 * and the host's root page; TearDown takes them down in reverse and resets the same state. start
 * remembers the capture page, its camera and its log id, the first two only weakly. The flow's
 * pages are found through the navigation controller the root presents.
 */
#include "tests/screens/capture_flow_fixture.h"

#include "common/VEKOXUCommUtil.h"
#include "platform/foundation/locale.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "screens/VEKOXUHUD.h"

namespace capture_flow_testing {

void CaptureFlowFixture::SetUp() {
  WrapperViewFixture::SetUp();
  ui::Screen::resetMainScreen();
  ui::Application::shared().reset();
  ui::Device::current().reset();
  fnd::Locale::setPreferredLanguages({"en"});
  VEKOXUCommUtil::resetLanCache();
  config = VEKTrelisConfig::defaultConfig();
  config->setDelegate(host);
  config->setDetectionTimeoutInterval(3);
  config->setMaxRetryTimes(0);
  config->setSoundPlayEnable(false);
  window = ui::Window::create();
  window->makeKeyAndVisible();
  root = std::make_shared<HostViewController>(events);
  window->setRootViewController(root);
  window->layoutIfNeeded();
  // Lets the window's first appearance finish, then clears the events it recorded on the root, so
  // only the flow's own presentation and dismissal appear in the list.
  fnd::RunLoop::main().runUntilIdle();
  events->clear();
}

void CaptureFlowFixture::TearDown() {
  // A flow still on screen is dismissed and settled before the window and root are released.
  if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
  settle();
  window.reset();
  root.reset();
  settle();
  ui::Application::shared().reset();
  ui::Device::current().reset();
  fnd::Locale::resetPreferredLanguages();
  VEKOXUCommUtil::resetLanCache();
  WrapperViewFixture::TearDown();
}

void CaptureFlowFixture::start() {
  VEKTrelisSDK::initWithConfig(config);
  VEKTrelisSDK::startWithRootVC(root);
  // When start presents no capture page, the remembered page, camera and log id keep their earlier
  // values.
  if (auto page = capturePage()) {
    startedPage_ = page;
    camera_ = page->cameraView();
    logId_ = page->eLogId();
  }
  settle();
}

std::shared_ptr<VEKOXUScanController> CaptureFlowFixture::capturePage() const {
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
  // Null when nothing is presented, the presented page is not a navigation controller, or its
  // stack is empty.
  if (!nav || nav->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<VEKOXUScanController>(nav->viewControllers().front());
}

std::shared_ptr<ui::ViewController> CaptureFlowFixture::topPage() const {
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
  return nav ? nav->topViewController() : nullptr;
}

std::shared_ptr<VEKOXUPreviewImgController> CaptureFlowFixture::previewPage() const {
  return std::dynamic_pointer_cast<VEKOXUPreviewImgController>(topPage());
}

bool CaptureFlowFixture::tap(const ui::ViewPtr& view) {
  if (!view) return false;
  window->layoutIfNeeded();
  const gfx::Rect frame = view->convertRectToView(view->bounds(), nullptr);
  // Taps the centre in window coordinates: a frame at (10, 20) sized 100 by 40 is tapped at (60,
  // 40).
  const bool taken = window->tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
  settle();
  return taken;
}

bool CaptureFlowFixture::runUntil(const std::function<bool()>& condition, double limitSec) {
  const double end = fnd::mediaTime() + limitSec;
  while (!condition() && fnd::mediaTime() < end) {
    auto page = capturePage();
    auto top = topPage();
    // The wait panel is up exactly while the picture is being checked.
    const bool uploading = page && top && VEKOXUHUD::hudForView(top->view()) && !page->sessionEnded();
    if (uploading) {
      // An upload whose answer never comes makes runUntil fail at once, without the final settle.
      if (!pumpUntil([&] { return page->sessionEnded(); })) return false;
    } else {
      pump(1.0 / 30);
    }
  }
  settle();
  // The condition is checked again after settling, so a time limit that ran out or a settle that
  // undoes the condition gives false.
  return condition();
}

}  // namespace capture_flow_testing
