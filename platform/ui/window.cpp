/*
 * Makes a window the root of a view tree. It holds the root controller's view beneath the window's
 * other subviews, forwards appearance to that controller when the window becomes key, and routes
 * taps to the nearest enclosing Control. Layout passes for all of the application's windows are
 * merged: a process-wide flag allows at most one queued pass on the main queue at a time.
 */
#include "platform/ui/window.h"

#include <atomic>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/control.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"

namespace ui {

namespace {

constexpr unsigned kFill = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;
// True from the moment a pass is queued until that pass starts.
std::atomic<bool> passScheduled{false};

gfx::Rect screenBounds() {
  auto screen = Screen::mainScreen();
  return screen ? screen->bounds() : gfx::Rect{};
}

}  // namespace

Window::Window() : View(screenBounds()) {}

Window::Window(const gfx::Rect& frame) : View(frame) {}

Window::~Window() = default;

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
  // Setting the same controller again does nothing. The old root's view is removed only if it was
  // loaded, so no view is loaded just to be removed.
  if (root_ == controller) return;
  if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
  root_ = controller;
  if (!root_) return;
  auto v = root_->view();
  v->setFrame(bounds());
  v->setAutoresizingMask(kFill);
  // Index 0 puts the root view beneath views already in the window, such as presented ones.
  insertSubview(v, 0);
}

void Window::makeKeyAndVisible() {
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  bool wasKey = isKeyWindow();
  Application::shared().makeKey(self);
  // The appearance hooks run only when the window was not already key, so a second call does not
  // repeat them.
  if (!wasKey && root_) {
    root_->beginAppearance(true, false);
    root_->endAppearance(true, false);
  }
  layoutIfNeeded();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

gfx::EdgeInsets Window::windowSafeAreaInsets() const {
  // An override wins over the screen's insets; with no main screen the insets are zero.
  if (insetsOverride_) return *insetsOverride_;
  auto screen = Screen::mainScreen();
  if (!screen) return {};
  return screen->safeAreaInsets(Application::shared().statusBarOrientation());
}

void Window::setSafeAreaInsetsOverride(std::optional<gfx::EdgeInsets> insets) {
  insetsOverride_ = insets;
  markLayoutChanged();
}

std::shared_ptr<View> Window::hitTestAt(gfx::Point point) {
  layoutIfNeeded();
  return hitTest(point);
}

bool Window::tap(gfx::Point point) {
  auto hit = hitTestAt(point);
  if (!hit) return false;
  std::shared_ptr<Control> control;
  // The first Control found from the hit view upward takes the tap. If that control is disabled,
  // the tap fails and no outer control is tried.
  for (auto v = hit; v; v = v->superview()) {
    if (auto c = std::dynamic_pointer_cast<Control>(v)) {
      control = c;
      break;
    }
  }
  if (!control || !control->isEnabled()) return false;
  control->sendTap();
  return true;
}

std::shared_ptr<ViewController> Window::topPresentedViewController() const {
  auto vc = root_;
  while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
  return vc;
}

void Window::scheduleLayoutPass() {
  // With no windows nothing is queued. The exchange lets only one of several racing callers queue
  // the pass.
  if (passScheduled.load()) return;
  if (Application::shared().windows().empty()) return;
  if (passScheduled.exchange(true)) return;
  fnd::DispatchQueue::main()->async([]() {
    // The flag is cleared before the pass runs, so changes made during the pass schedule another
    // one.
    passScheduled.store(false);
    layoutAllWindows();
  });
}

void Window::layoutAllWindows() {
  for (auto& w : Application::shared().windows()) w->layoutIfNeeded();
}

}  // namespace ui
