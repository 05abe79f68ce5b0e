/*
 * Shared fixtures for the platform UI tests. UiTest resets the simulated screen, application,
 * device, animation records and clock around each test. SizedView gives a view a fixed natural
 * size, and two helpers check frames and add constraint-driven children.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui::testing {

// A fresh simulated phone (375 x 812 points at 3x, portrait) on a manual clock.
class UiTest : public ::testing::Test {
 protected:
  // The manual clock is installed before the singletons are reset. The run loop is drained last,
  // so work posted earlier does not run inside the test.
  void SetUp() override {
    clock_ = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock_);
    Screen::resetMainScreen();
    Application::shared().reset();
    Device::current().reset();
    Animations::clearRecords();
    fnd::RunLoop::main().runUntilIdle();
  }
  // Draining first lets pending completions run while the application and device are still set up;
  // the clock is cleared last.
  void TearDown() override {
    fnd::RunLoop::main().runUntilIdle();
    Application::shared().reset();
    Device::current().reset();
    fnd::setCurrentClock(nullptr);
  }

  static void pump() { fnd::RunLoop::main().runUntilIdle(); }

  std::shared_ptr<Window> makeWindow() {
    auto w = Window::create();
    w->makeKeyAndVisible();
    return w;
  }

  std::shared_ptr<fnd::ManualClock> clock_;
};

// A view with a fixed natural size.
class SizedView : public View {
 public:
  explicit SizedView(gfx::Size size) : size_(size) {}
  gfx::Size intrinsicContentSize() const override { return size_; }

 private:
  gfx::Size size_;
};

// All four components must match within the tolerance, and any failure prints the actual frame.
inline void expectFrame(const View& v, gfx::Rect expected, double tolerance = 1e-3) {
  gfx::Rect f = v.frame();
  EXPECT_NEAR(f.origin.x, expected.origin.x, tolerance) << f;
  EXPECT_NEAR(f.origin.y, expected.origin.y, tolerance) << f;
  EXPECT_NEAR(f.size.width, expected.size.width, tolerance) << f;
  EXPECT_NEAR(f.size.height, expected.size.height, tolerance) << f;
}

// The child opts out of autoresizing translation, so the caller must give it constraints before
// layout.
inline std::shared_ptr<View> constrainedChild(View& parent) {
  auto v = std::make_shared<View>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent.addSubview(v);
  return v;
}

}  // namespace ui::testing
