#pragma once

// A window: the root of a view tree on the simulated screen. It fills the screen, holds a root
// view controller, knows the safe-area insets of the current interface orientation and the
// orientations it allows, and takes injected taps.

#include <memory>
#include <optional>

#include "platform/ui/orientation.h"
#include "platform/ui/view.h"

namespace ui {

class ViewController;

class Window : public View {
 public:
  // A window that fills the main screen (or the given frame).
  Window();
  explicit Window(const gfx::Rect& frame);
  ~Window() override;

  static std::shared_ptr<Window> create() { return std::make_shared<Window>(); }

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // Loads the controller's view and puts it in the window, filling it.
  void setRootViewController(const std::shared_ptr<ViewController>& controller);
  // Registers the window with the application as its key window; the root controller's view
  // appears.
  void makeKeyAndVisible();
  bool isKeyWindow() const;

  // The orientations this window allows (a mask; default: all but portrait upside down).
  unsigned long supportedInterfaceOrientations() const { return orientationMask_; }
  void setSupportedInterfaceOrientations(unsigned long mask) { orientationMask_ = mask; }

  // The screen's insets for the current interface orientation, unless overridden.
  gfx::EdgeInsets windowSafeAreaInsets() const;
  void setSafeAreaInsetsOverride(std::optional<gfx::EdgeInsets> insets);
  gfx::EdgeInsets safeAreaInsets() const override { return windowSafeAreaInsets(); }

  // The view a touch at the point (window coordinates) goes to.
  std::shared_ptr<View> hitTestAt(gfx::Point point);
  // A tap: lays out, hit-tests, and delivers touch down and up inside to the control that takes
  // it. True when a control took the tap.
  bool tap(gfx::Point point);

  // The controller whose view is on top: the last presented one, or the root.
  std::shared_ptr<ViewController> topPresentedViewController() const;

  // Layout passes of all windows are run together on the main run loop after changes.
  static void scheduleLayoutPass();
  static void layoutAllWindows();

  // Internal to the layout pass: the insets its last solve used differ from today's (a turn from
  // one landscape to the other keeps the bounds and swaps the insets); noting a solve.
  bool safeAreaInsetsMovedSinceLayout() const { return laidOutInsets_ != windowSafeAreaInsets(); }
  void noteSafeAreaInsetsLaidOut() { laidOutInsets_ = windowSafeAreaInsets(); }

 private:
  std::shared_ptr<ViewController> root_;
  unsigned long orientationMask_ = kOrientationMaskAllButUpsideDown;
  std::optional<gfx::EdgeInsets> insetsOverride_;
  std::optional<gfx::EdgeInsets> laidOutInsets_;
};

}  // namespace ui
