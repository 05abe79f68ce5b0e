/*
 * The Device holds the physical orientation and its observers under one mutex. setOrientation
 * stores the value, tries to rotate the interface, then calls the live observers and posts a
 * notification. attemptRotationToDeviceOrientation reads Device and Application state, checks the
 * window and top controller masks, and carries out the rotation in a fixed order.
 */
#include "platform/ui/device.h"

#include <algorithm>

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/orientation.h"
#include "platform/ui/screen.h"
#include "platform/ui/transition_coordinator.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

Device& Device::current() {
  static Device device;
  return device;
}

long Device::orientation() const {
  std::lock_guard lock(mutex_);
  return orientation_;
}

void Device::setOrientation(long orientation) {
  if (orientation < 0 || orientation > 6) return;
  {
    std::lock_guard lock(mutex_);
    // A repeated value returns before any rotation attempt, observer call or notification.
    if (orientation_ == orientation) return;
    orientation_ = orientation;
  }
  attemptRotationToDeviceOrientation();
  // Observers are copied out under the lock and called after releasing it, so an observer can call
  // orientation() or add observers without deadlocking. Entries whose token has expired are pruned
  // first.
  std::vector<std::shared_ptr<Observer>> observers;
  {
    std::lock_guard lock(mutex_);
    observers_.erase(
        std::remove_if(observers_.begin(), observers_.end(), [](const auto& o) { return o.first.expired(); }),
        observers_.end());
    for (auto& o : observers_) observers.push_back(o.second);
  }
  for (auto& o : observers) (*o)(orientation);
  fnd::NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, nullptr,
                                                json11::Json::object{{"orientation", static_cast<int>(orientation)}});
}

Device::Token Device::addOrientationObserver(Observer observer) {
  // The token is only an owned int; the list keeps a weak pointer to it, and an expired pointer
  // ends the registration.
  auto token = std::make_shared<int>(0);
  std::lock_guard lock(mutex_);
  observers_.emplace_back(token, std::make_shared<Observer>(std::move(observer)));
  return token;
}

void Device::reset() {
  std::lock_guard lock(mutex_);
  orientation_ = kOrientationPortrait;
  observers_.clear();
}

void attemptRotationToDeviceOrientation() {
  long o = Device::current().orientation();
  // An orientation that is not a valid interface orientation leaves the interface unchanged.
  if (!isValidInterfaceOrientation(o)) return;
  auto& app = Application::shared();
  auto window = app.keyWindow();
  if (!window) {
    auto windows = app.windows();
    if (!windows.empty()) window = windows.front();
  }
  // With no window at all, only the status-bar orientation follows the device.
  if (!window) {
    app.setStatusBarOrientation(o);
    return;
  }
  auto top = window->topPresentedViewController();
  unsigned long mask = window->supportedInterfaceOrientations();
  if (top) {
    if (!top->shouldAutorotate()) return;
    // The new orientation needs both the window's mask and the top controller's mask, and that
    // controller must agree to autorotate.
    mask &= top->supportedInterfaceOrientations();
  }
  if (!(mask & orientationMaskFor(o)) || app.statusBarOrientation() == o) return;
  auto screen = Screen::mainScreen();
  gfx::Rect bounds = screen ? screen->boundsForOrientation(o) : window->bounds();
  auto coordinator = std::make_shared<TransitionCoordinator>(bounds.size);
  // The root controller hears the new size while the old orientation and frames are still in
  // place. The frames change next, then animations run, then layout. Completions are scheduled
  // last.
  if (auto root = window->rootViewController()) root->viewWillTransitionToSize(bounds.size, coordinator);
  app.setStatusBarOrientation(o);
  for (auto& w : app.windows()) w->setFrame(bounds);
  coordinator->runAnimations();
  Window::layoutAllWindows();
  coordinator->scheduleCompletions(coordinator);
}

}  // namespace ui
