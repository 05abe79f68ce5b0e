#pragma once

// The simulated device: its physical orientation (0..6). Turning it rotates the interface when
// the key window and the controller on top allow the new orientation (controllers hear
// viewWillTransitionToSize first, the screen's bounds and the window follow), and then tells the
// orientation observers.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ui {

class Device {
 public:
  static Device& current();

  // Physical orientation 0..6.
  long orientation() const;
  // Turns the device; values outside 0..6 are ignored.
  void setOrientation(long orientation);
  // The same, under the name tests use for turning the phone.
  void rotate(long orientation) { setOrientation(orientation); }

  // Observers of orientation changes; the registration lasts as long as the returned token.
  using Observer = std::function<void(long orientation)>;
  using Token = std::shared_ptr<void>;
  [[nodiscard]] Token addOrientationObserver(Observer observer);

  // Back to portrait, no observers (tests).
  void reset();

 private:
  Device() = default;
  mutable std::mutex mutex_;
  long orientation_ = 1;
  std::vector<std::pair<std::weak_ptr<void>, std::shared_ptr<Observer>>> observers_;
};

// The orientation change is also posted to the default notification centre under this name,
// with {"orientation": n}, after the observers above have run.
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

// Rotates the interface to the device's orientation when allowed (also called by setOrientation).
void attemptRotationToDeviceOrientation();

}  // namespace ui
