/*
 * Checks the layout and appearance helpers of VEKOXUCommUtil on a simulated platform: hex colours,
 * the font rule, plain colour pictures, the image-above-title button and its insets, the
 * theme-coloured buttons, safe-area constraints, screen size and orientation rules. Each test
 * starts and ends from the same reset state. In that state the main screen is 375 × 812 points at
 * scale 3 and no host configuration is installed. hostUI() installs a default configuration when a
 * test needs host settings.
 */
#include <gtest/gtest.h>

#include "common/VEKOXUCommUtil.h"
#include "trelis/VEKTrelisConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKTrelisUIConfig.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace {

class CommUtilLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Clears every shared singleton the helpers read, then drains the main run loop so that work
  // queued by one test cannot land in the next.
  static void reset() {
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    ui::Screen::resetMainScreen();
    ui::Application::shared().reset();
    ui::Device::current().reset();
    fnd::RunLoop::main().runUntilIdle();
  }
  // Installs a host configuration and returns its UI settings.
  static std::shared_ptr<VEKTrelisUIConfig> hostUI() {
    // The helpers consult the configuration installed as the origin config, so changes to the
    // returned UI settings take effect on the next helper call.
    auto config = VEKTrelisConfig::defaultConfig();
    VEKTrelisInternalConfig::shareConfig()->setOriginConfig(config);
    return config->uiConfig();
  }
};

TEST_F(CommUtilLayoutTest, ColoursFromHexIgnoreBitsAbove24) {
  const gfx::Color green = VEKOXUCommUtil::colorWithHexRGB(0x30B043, 1.0);
  // Each channel is one byte of the 24-bit value divided by 255: 0x30, 0xB0 and 0x43 give 48, 176
  // and 67.
  EXPECT_DOUBLE_EQ(green.red, 48 / 255.0);
  EXPECT_DOUBLE_EQ(green.green, 176 / 255.0);
  EXPECT_DOUBLE_EQ(green.blue, 67 / 255.0);
  EXPECT_DOUBLE_EQ(green.alpha, 1.0);
  // Bits above the low 24 are dropped, so 0x7F30B043 yields the same colour as 0x30B043, and -1,
  // whose low 24 bits are all set, gives white.
  EXPECT_EQ(VEKOXUCommUtil::colorWithHexRGB(0x7F30B043, 0.4), VEKOXUCommUtil::colorWithHexRGB(0x30B043, 0.4));
  EXPECT_EQ(VEKOXUCommUtil::colorWithHexRGB(-1, 1.0), gfx::Color::white());
}

TEST_F(CommUtilLayoutTest, FontRule) {
  // No host configuration: the system fonts.
  EXPECT_EQ(VEKOXUCommUtil::fontWithSize(14, false), gfx::Font::systemFont(14));
  EXPECT_EQ(VEKOXUCommUtil::fontWithSize(18, true), gfx::Font::boldSystemFont(18));
  auto ui = hostUI();
  ui->setFontName(std::string("No Such Font Family"));
  // A family the system lacks falls back to the system font and still honours the bold flag.
  EXPECT_EQ(VEKOXUCommUtil::fontWithSize(18, true), gfx::Font::boldSystemFont(18));
  // A family the system has wins and the bold flag is ignored.
  ui->setFontName(std::string("DejaVu Serif"));
  gfx::Font f = VEKOXUCommUtil::fontWithSize(18, true);
  // Only checked where the machine has the family installed, so the test passes on hosts without
  // it.
  if (gfx::Font::familyExists("DejaVu Serif")) {
    EXPECT_EQ(f.size, 18);
    EXPECT_FALSE(f.bold);
    EXPECT_NE(f.family, gfx::Font::kSystemFamily);
  }
}

TEST_F(CommUtilLayoutTest, PlainColourPictureAtScreenScale) {
  auto img = VEKOXUCommUtil::imgWithColor(gfx::Color::fromHexRGB(0x30B043, 0.6), {80, 42});
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->size(), (gfx::Size{80, 42}));
  // The picture takes the default main screen's scale of 3, so 80 points become 240 pixels.
  EXPECT_EQ(img->scale(), 3.0);
  EXPECT_EQ(img->pixelWidth(), 240);
  // The alpha byte is 0.6 × 255 = 153, which shows that the requested opacity reaches the pixels.
  EXPECT_EQ(img->pixels().pixel(10, 10) >> 24, 153u);  // not opaque
}

TEST_F(CommUtilLayoutTest, ImageAboveTitleMetrics) {
  // With a 40 × 17 title and a 24 × 24 image, the button is max(40, 24) = 40 wide and 17 + 24 = 41
  // high. The title moves down by the image height and left by the image width. The image moves up
  // by the title height, and its right inset pulls it left by the title width.
  auto m = VEKOXUCommUtil::porButtonMetrics({40, 17}, {24, 24});
  EXPECT_EQ(m.size, (gfx::Size{40, 41}));
  EXPECT_EQ(m.titleInsets, (gfx::EdgeInsets{24, -24, 0, 0}));
  EXPECT_EQ(m.imageInsets, (gfx::EdgeInsets{-17, 0, 0, -40}));
  // A wide image sets the width.
  EXPECT_EQ(VEKOXUCommUtil::porButtonMetrics({20, 17}, {30, 24}).size, (gfx::Size{30, 41}));
}

TEST_F(CommUtilLayoutTest, ImageAboveTitleButtonCentresBothInItsFrame) {
  auto icon = gfx::Image::filled({24, 24}, 1.0, 0xFF000000u);
  // A title wider than the image, and one narrower.
  for (const std::string title : {"A rather long title", "Go"}) {
    auto button = VEKOXUCommUtil::porButtonWithTitle(title, icon);
    auto window = ui::Window::create();
    window->addSubview(button);
    window->layoutIfNeeded();
    const gfx::Rect frame = button->bounds();
    const gfx::Rect image = button->imageView()->frame();
    const gfx::Rect text = button->titleLabel()->frame();
    SCOPED_TRACE(title);
    // Image and title share the frame's centre line; the image sits at the top and the title
    // starts where the image ends.
    EXPECT_NEAR(image.midX(), frame.midX(), 0.01);
    EXPECT_NEAR(text.midX(), frame.midX(), 0.01);
    EXPECT_GE(text.minX(), frame.minX() - 0.01);
    EXPECT_LE(text.maxX(), frame.maxX() + 0.01);
    EXPECT_NEAR(image.minY(), frame.minY(), 0.01);
    EXPECT_NEAR(text.minY(), image.maxY(), 0.01);
  }
}

TEST_F(CommUtilLayoutTest, ToolBarButtonsUseTheThemeColour) {
  auto ui = hostUI();
  ui->setToolButtonThemeColor(gfx::Color::fromHexRGB(0x112233, 1.0));
  const gfx::Color theme = gfx::Color::fromHexRGB(0x112233, 1.0);

  auto filled = VEKOXUCommUtil::buttonWithTitle("Continue");
  // The filled button uses a 6-point corner radius with clipping, so its background picture is cut
  // to the rounded shape.
  EXPECT_EQ(filled->layer()->cornerRadius(), 6);
  EXPECT_TRUE(filled->clipsToBounds());
  EXPECT_EQ(filled->titleLabel()->font(), gfx::Font::systemFont(15));
  EXPECT_EQ(filled->titleColorForState(ui::kControlStateHighlighted), gfx::Color::white().withAlpha(0.5));
  ASSERT_NE(filled->backgroundImageForState(ui::kControlStateNormal), nullptr);
  EXPECT_EQ(filled->backgroundImageForState(ui::kControlStateNormal)->size(), (gfx::Size{80, 42}));
  // The background is a plain 80 × 42 picture of the theme colour, compared in premultiplied ARGB
  // as the pixels store it.
  EXPECT_EQ(filled->backgroundImageForState(ui::kControlStateNormal)->pixels().pixel(1, 1),
            theme.premultipliedARGB32());
  EXPECT_EQ(filled->intrinsicContentSize().height, 42);

  auto outlined = VEKOXUCommUtil::borderButtonWithTitle("Retake");
  EXPECT_EQ(outlined->layer()->borderWidth(), 1);
  // The outlined button draws its 1-point border and its title in the theme colour, and the
  // highlighted title is the same colour at half alpha.
  EXPECT_EQ(outlined->layer()->borderColor(), theme);
  EXPECT_EQ(outlined->titleColorForState(ui::kControlStateNormal), theme);
  EXPECT_EQ(outlined->titleColorForState(ui::kControlStateHighlighted), theme.withAlpha(0.5));

  auto icon = gfx::Image::filled({24, 24}, 1.0, 0xFF000000u);
  auto stacked = VEKOXUCommUtil::porButtonWithTitle("Retake", icon);
  const gfx::Size t = stacked->titleLabel()->intrinsicContentSize();
  // The stacked button's width is the wider of the 24-point icon and the title; its height is the
  // title height plus the icon's 24.
  const double w = std::max(24.0, t.width);
  EXPECT_EQ(stacked->titleEdgeInsets(), (gfx::EdgeInsets{24, -24, 0, 0}));
  EXPECT_EQ(stacked->imageEdgeInsets(), (gfx::EdgeInsets{-t.height, 0, 0, -t.width}));
  // The button is set up for Auto Layout, so its size comes from layout only after it joins a
  // window.
  EXPECT_FALSE(stacked->translatesAutoresizingMaskIntoConstraints());
  auto window = ui::Window::create();
  window->addSubview(stacked);
  window->layoutIfNeeded();
  EXPECT_EQ(stacked->frame().size, (gfx::Size{w, t.height + 24}));
}

TEST_F(CommUtilLayoutTest, SafeAreaConstraintsAreInactiveEqualitiesToTheGuide) {
  auto window = ui::Window::create();
  window->makeKeyAndVisible();
  auto bar = std::make_shared<ui::View>();
  bar->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(bar);
  auto top = VEKOXUCommUtil::topContraintOf(bar.get(), window.get(), 0);
  auto left = VEKOXUCommUtil::leftContraintOf(bar.get(), window.get(), 5);
  auto right = VEKOXUCommUtil::rightContraintOf(bar.get(), window.get(), -5);
  auto bottom = VEKOXUCommUtil::bottomContraintOf(bar.get(), window.get(), -20);
  for (const auto& c : {top, left, right, bottom}) {
    ASSERT_NE(c, nullptr);
    // The helpers return their constraints inactive, leaving the caller to activate them together
    // as below.
    EXPECT_FALSE(c->isActive());
    EXPECT_EQ(c->relation(), ui::LayoutRelation::Equal);
  }
  ui::LayoutConstraint::activateConstraints({top, left, right, bottom});
  window->layoutIfNeeded();
  // Width is 375 − 5 − 5 = 365. The top sits on the guide's top at 44, and the height is 812 less
  // the guide's top 44, its bottom 34 and the 20-point bottom offset.
  EXPECT_EQ(bar->frame(), (gfx::Rect{5, 44, 365, 812 - 44 - 34 - 20}));
  // A null view gives no constraint.
  EXPECT_EQ(VEKOXUCommUtil::topContraintOf(nullptr, window.get(), 0), nullptr);
}

TEST_F(CommUtilLayoutTest, ScreenSizeIsShorterByLongerInBothOrientations) {
  EXPECT_EQ(VEKOXUCommUtil::currScreenSize(), (gfx::Size{375, 812}));
  // Status-bar orientation 3 swaps the main screen's bounds, yet the helper still reports the
  // shorter side first.
  ui::Application::shared().setStatusBarOrientation(3);
  EXPECT_EQ(ui::Screen::mainScreen()->bounds().size, (gfx::Size{812, 375}));
  EXPECT_EQ(VEKOXUCommUtil::currScreenSize(), (gfx::Size{375, 812}));
  ui::Screen::setMainScreen(nullptr);
  // Without a main screen the size is zero.
  EXPECT_EQ(VEKOXUCommUtil::currScreenSize(), (gfx::Size{0, 0}));
}

TEST_F(CommUtilLayoutTest, PortraitAndVideoOrientationRules) {
  struct Case {
    long device;
    long interface;
    bool portrait;
    long video;
  };
  // Each row gives a device orientation, an interface orientation, the expected portrait flag and
  // the expected video orientation.
  const Case cases[] = {
      {1, 3, true, 3},  // the device decides portrait; the interface decides the video
      {2, 1, true, 1},  {3, 1, false, 1}, {4, 4, false, 4}, {5, 3, false, 3},  // face up in a landscape interface
      {5, 4, false, 4}, {5, 0, true, 1},  // face up, interface unknown: portrait; video by the device (face up -> 1)
      {6, 1, true, 1},  {0, 0, true, 1},  {3, 0, false, 3},  // interface unknown: the device's pose, same numbering
      {4, 0, false, 4}, {2, 0, true, 2},  {0, 2, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << ", interface " << c.interface);
    // Every row starts from reset singletons so the previous row's orientation cannot carry over.
    // The interface is set after the device so that its value overrides whatever turning the
    // device did to it.
    ui::Device::current().reset();
    ui::Application::shared().reset();  // no window: turning the device turns the interface too
    ui::Device::current().setOrientation(c.device);
    ui::Application::shared().setStatusBarOrientation(c.interface);
    EXPECT_EQ(VEKOXUCommUtil::isPortraitOrientation(), c.portrait);
    EXPECT_EQ(VEKOXUCommUtil::videoOrientation(), c.video);
  }
}

}  // namespace
