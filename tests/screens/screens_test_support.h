#pragma once

// What the screen tests share: a fresh simulated phone (375 x 812 points at 3x with its safe
// areas) on a manual clock, a host configuration with default settings, English texts unless a
// test picks another language, and rendering a view to a kept reference picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/VEKOXUCommUtil.h"
#include "platform/graphics/bitmap_context.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/renderer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/support/reference_image.h"
#include "trelis/VEKTrelisConfig.h"

namespace screens_testing {

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock_);
    ui::Screen::resetMainScreen();
    ui::Application::shared().reset();
    ui::Device::current().reset();
    ui::Animations::clearRecords();
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    config_ = VEKTrelisConfig::defaultConfig();
    VEKTrelisInternalConfig::shareConfig()->setOriginConfig(config_);
    useLanguage("en");
    pump();
  }
  void TearDown() override {
    pump();
    ui::Application::shared().reset();
    ui::Device::current().reset();
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    VEKOXUCommUtil::resetLanCache();
    fnd::Locale::resetPreferredLanguages();
    fnd::setCurrentClock(nullptr);
  }

  static void pump() { fnd::RunLoop::main().runUntilIdle(); }
  // Moves the manual clock on, running what falls due.
  static void runFor(double seconds) { fnd::RunLoop::main().runFor(seconds); }

  static void useLanguage(const std::string& language) {
    fnd::Locale::setPreferredLanguages({language});
    VEKOXUCommUtil::resetLanCache();
  }

  // A key window in portrait or in landscape (home on the right), laid out.
  // The phone held upright or on its side (its camera turns with it), the interface following.
  static std::shared_ptr<ui::Window> makeWindow(bool portrait) {
    const long orientation = portrait ? ui::kOrientationPortrait : ui::kOrientationLandscapeHomeRight;
    ui::Device::current().setOrientation(orientation);
    ui::Application::shared().setStatusBarOrientation(orientation);
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    return window;
  }

  static std::string orientationName(bool portrait) { return portrait ? "portrait" : "landscape"; }

  // Renders the view at 3x and compares it with tests/screens/reference/<name>.png.
  static void expectRenderingMatches(ui::View& view, const std::string& name) {
    auto image = ui::Renderer::renderImage(view, 3.0);
    ASSERT_NE(image, nullptr);
    trelis::testing::expectMatchesReference(
        *image, std::filesystem::path(__FILE__).parent_path() / "reference" / (name + ".png"));
  }

  std::shared_ptr<fnd::ManualClock> clock_;
  std::shared_ptr<VEKTrelisConfig> config_;
};

// A stand-in for the scan screen's camera view, placed as that screen places it: in portrait 90 %
// of the width and 0.625 of that high, centred; in landscape the height less 106 and 1.55 of that
// wide, 20 below the centre. It shows a card lying on a desk.
inline std::shared_ptr<ui::View> cameraViewIn(ui::View& main, bool portrait) {
  auto camera = std::make_shared<ui::View>();
  camera->setTranslatesAutoresizingMaskIntoConstraints(false);
  camera->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0x8C867C, 1));
  camera->setClipsToBounds(true);
  main.addSubview(camera);
  auto& c = *camera;
  if (portrait) {
    ui::LayoutConstraint::activateConstraints({
        c.widthAnchor().constraintEqualToAnchor(main.widthAnchor(), 0.9, 0),
        c.heightAnchor().constraintEqualToAnchor(c.widthAnchor(), 0.625, 0),
        c.centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()),
        c.centerYAnchor().constraintEqualToAnchor(main.centerYAnchor()),
    });
  } else {
    ui::LayoutConstraint::activateConstraints({
        c.heightAnchor().constraintEqualToAnchor(main.heightAnchor(), 1.0, -106),
        c.widthAnchor().constraintEqualToAnchor(c.heightAnchor(), 1.55, 0),
        c.centerYAnchor().constraintEqualToAnchor(main.centerYAnchor(), 20),
        c.centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()),
    });
  }
  auto card = std::make_shared<ui::View>();
  card->setTranslatesAutoresizingMaskIntoConstraints(false);
  card->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xE9EDF1, 1));
  card->layer()->setCornerRadius(10);
  c.addSubview(card);
  ui::LayoutConstraint::activateConstraints({
      card->widthAnchor().constraintEqualToAnchor(c.widthAnchor(), 0.8, 0),
      card->heightAnchor().constraintEqualToAnchor(c.heightAnchor(), 0.8, 0),
      card->centerXAnchor().constraintEqualToAnchor(c.centerXAnchor()),
      card->centerYAnchor().constraintEqualToAnchor(c.centerYAnchor()),
  });
  return camera;
}

// A photo of a card on a desk, cropped to the viewfinder as the capture page hands it on.
inline gfx::ImagePtr cardPhoto() {
  auto context = gfx::BitmapContext::create({640, 400}, 1, true);
  context->setFillColor(VEKOXUCommUtil::colorWithHexRGB(0x8C867C, 1));
  context->fillRect({0, 0, 640, 400});
  context->setFillColor(VEKOXUCommUtil::colorWithHexRGB(0xE9EDF1, 1));
  context->fillRoundedRect({64, 40, 512, 320}, 24);
  context->setFillColor(VEKOXUCommUtil::colorWithHexRGB(0x9FB3C8, 1));
  context->fillRoundedRect({96, 96, 120, 150}, 8);
  context->setFillColor(VEKOXUCommUtil::colorWithHexRGB(0x5C6B7A, 1));
  for (int line = 0; line < 4; ++line) context->fillRect({248, 110.0 + 34 * line, 260.0 - 40 * (line % 2), 14});
  return context->makeImage();
}

inline void expectFrame(const ui::View& view, gfx::Rect expected, double tolerance = 1e-3) {
  gfx::Rect f = view.frame();
  EXPECT_NEAR(f.origin.x, expected.origin.x, tolerance) << f;
  EXPECT_NEAR(f.origin.y, expected.origin.y, tolerance) << f;
  EXPECT_NEAR(f.size.width, expected.size.width, tolerance) << f;
  EXPECT_NEAR(f.size.height, expected.size.height, tolerance) << f;
}

// The view's frame in window coordinates.
inline gfx::Rect frameInWindow(const ui::View& view) {
  return view.superviewPointer() ? view.superviewPointer()->convertRectToView(view.frame(), nullptr) : view.frame();
}

}  // namespace screens_testing
