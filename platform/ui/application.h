#pragma once

// The simulated application: the interface (status-bar) orientation, its windows and the key
// window, and the orientation masks the windows allow.

#include <atomic>
#include <memory>
#include <vector>

namespace ui {

class Window;

class Application {
 public:
  static Application& shared();

  // Interface orientation 0..4 (0 unknown). Starts in portrait.
  long statusBarOrientation() const { return orientation_.load(); }
  // Sets the orientation at once, without a transition (tests and start-up).
  void setStatusBarOrientation(long orientation);

  std::shared_ptr<Window> keyWindow() const;
  std::vector<std::shared_ptr<Window>> windows() const;
  // The orientations a window allows: its own mask.
  unsigned long supportedInterfaceOrientationsForWindow(const std::shared_ptr<Window>& window) const;

  // Forgets windows and returns to portrait (tests).
  void reset();

 private:
  friend class Window;
  Application() = default;
  void registerWindow(const std::shared_ptr<Window>& window);
  void makeKey(const std::shared_ptr<Window>& window);

  std::atomic<long> orientation_{1};
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> key_;
};

}  // namespace ui
