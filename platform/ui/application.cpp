/*
 * Keeps the process-wide application state. Windows and the key window are held through weak
 * pointers, so a destroyed window drops out of windows() and keyWindow() without being removed.
 * The orientation is atomic. Windows enter the list only through the private makeKey and
 * registerWindow, which Window reaches as a friend.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/ui/window.h"

namespace ui {

Application& Application::shared() {
  static Application app;
  return app;
}

void Application::setStatusBarOrientation(long orientation) {
  // Values outside 0..4 are dropped silently, so the stored value always stays in the interface
  // range.
  if (orientation < 0 || orientation > 4) return;
  orientation_.store(orientation);
}

std::shared_ptr<Window> Application::keyWindow() const { return key_.lock(); }

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (const auto& w : windows_)
    if (auto s = w.lock()) out.push_back(s);
  return out;
}

unsigned long Application::supportedInterfaceOrientationsForWindow(const std::shared_ptr<Window>& window) const {
  return window ? window->supportedInterfaceOrientations() : kOrientationMaskAllButUpsideDown;
}

void Application::registerWindow(const std::shared_ptr<Window>& window) {
  // Expired entries are pruned first, so the list does not fill with dead windows and the
  // duplicate check below compares only live ones.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                 windows_.end());
  for (const auto& w : windows_)
    if (w.lock() == window) return;
  windows_.push_back(window);
}

void Application::makeKey(const std::shared_ptr<Window>& window) {
  registerWindow(window);
  key_ = window;
}

void Application::reset() {
  windows_.clear();
  key_.reset();
  orientation_.store(kOrientationPortrait);
}

}  // namespace ui
