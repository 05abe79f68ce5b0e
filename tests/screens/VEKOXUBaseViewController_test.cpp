/*
 * Tests how VEKOXUBaseViewController answers from the shared configuration: orientation policy,
 * page background colour and status bar style, plus the defaults without a host configuration.
 * VEKOXUNavController hands those questions to its top page, and a landscape policy holds the
 * interface in landscape as the device turns. A capture-style page built from the bar, mask and
 * tip views is laid out and rendered in both orientations. config_ and the layout and rendering
 * helpers come from the ScreensTest fixture.
 */
#include "screens/VEKOXUBaseViewController.h"

#include "screens/VEKOXUMaskView.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUNavController.h"
#include "screens/VEKOXUTipView.h"
#include "screens_test_support.h"

namespace screens_testing {
namespace {

// A page pushed on top with answers of its own, as the preview page would have.
class FixedPage : public ui::ViewController {
 public:
  // Fixed answers, so the navigation test can tell whether the pushed page or the root answered.
  unsigned long supportedInterfaceOrientations() const override { return ui::kOrientationMaskPortrait; }
  long preferredInterfaceOrientationForPresentation() const override { return ui::kOrientationPortrait; }
  long preferredStatusBarStyle() const override { return 3; }
  bool shouldAutorotate() const override { return false; }
};

class VEKOXUBaseViewControllerTest : public ScreensTest {};

TEST_F(VEKOXUBaseViewControllerTest, OrientationPolicyDecidesMaskAndPresentation) {
  struct Case {
    long policy;
    long statusBar;
    unsigned long mask;
    long presentation;
  };
  // A portrait policy presents 1 whatever the status bar. Landscape keeps a status bar of 3 or 4
  // and answers 3 otherwise. Auto, and values the component does not define such as 7 and -1, give
  // the platform mask and repeat the status bar.
  const Case cases[] = {
      {VEKTrelisOrientationPortrait, 3, ui::kOrientationMaskPortrait, 1},
      {VEKTrelisOrientationLandscape, 4, ui::kOrientationMaskLandscape, 4},
      {VEKTrelisOrientationLandscape, 3, ui::kOrientationMaskLandscape, 3},
      {VEKTrelisOrientationLandscape, 1, ui::kOrientationMaskLandscape, 3},
      // Following the device: the platform's answers; also for settings the component does not
      // have, as the camera preview and the layout read them.
      {VEKTrelisOrientationAuto, 1, ui::kOrientationMaskAllButUpsideDown, 1},
      {VEKTrelisOrientationAuto, 4, ui::kOrientationMaskAllButUpsideDown, 4},
      {7, 4, ui::kOrientationMaskAllButUpsideDown, 4},
      {-1, 1, ui::kOrientationMaskAllButUpsideDown, 1},
  };
  // One page serves all cases, so each answer must come from the configuration and the status bar
  // at the time of asking.
  auto page = std::make_shared<VEKOXUBaseViewController>();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "policy " << c.policy << " status bar " << c.statusBar);
    config_->uiConfig()->setOrientation(c.policy);  // read at each question, never cached
    ui::Application::shared().setStatusBarOrientation(c.statusBar);
    EXPECT_EQ(page->supportedInterfaceOrientations(), c.mask);
    EXPECT_EQ(page->preferredInterfaceOrientationForPresentation(), c.presentation);
  }
}

TEST_F(VEKOXUBaseViewControllerTest, PageLooksFollowTheSettings) {
  config_->uiConfig()->setPageBackgroundColor(gfx::Color::fromHexRGB(0x102030));
  config_->uiConfig()->setStatusBarStyle(1);
  auto page = std::make_shared<VEKOXUBaseViewController>();
  // The configured colour and style apply when the view loads, and shouldAutorotate stays true.
  EXPECT_EQ(page->view()->backgroundColor(), gfx::Color::fromHexRGB(0x102030));
  EXPECT_EQ(page->preferredStatusBarStyle(), 1);
  EXPECT_TRUE(page->shouldAutorotate());
  // Without a host configuration the pages keep the default look.
  VEKTrelisInternalConfig::shareConfig()->setOriginConfig(nullptr);
  // Created after the configuration is cleared, so its view loads with the defaults.
  auto early = std::make_shared<VEKOXUBaseViewController>();
  EXPECT_EQ(early->view()->backgroundColor(), gfx::Color::fromHexRGB(0xF6F6F5));
  EXPECT_EQ(early->preferredStatusBarStyle(), 0);
}

TEST_F(VEKOXUBaseViewControllerTest, NavigationStackLetsTheTopPageDecide) {
  auto empty = std::make_shared<VEKOXUNavController>();
  // A plain platform controller supplies the mask an empty stack is expected to match.
  const ui::ViewController platform;
  EXPECT_EQ(empty->supportedInterfaceOrientations(), platform.supportedInterfaceOrientations());
  EXPECT_EQ(empty->preferredStatusBarStyle(), 0);
  EXPECT_TRUE(empty->shouldAutorotate());

  config_->uiConfig()->setOrientation(VEKTrelisOrientationLandscape);
  config_->uiConfig()->setStatusBarStyle(1);
  auto root = std::make_shared<VEKOXUBaseViewController>();
  auto nav = std::make_shared<VEKOXUNavController>(root);
  // With one page, the stack answers as that page does under the landscape policy.
  EXPECT_EQ(nav->supportedInterfaceOrientations(), ui::kOrientationMaskLandscape);
  EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), ui::kOrientationLandscapeHomeRight);
  EXPECT_EQ(nav->preferredStatusBarStyle(), 1);

  // Once pushed, the fixed page's answers win every question, and popping it brings back the
  // root's.
  nav->pushViewController(std::make_shared<FixedPage>(), false);
  EXPECT_EQ(nav->supportedInterfaceOrientations(), ui::kOrientationMaskPortrait);
  EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), ui::kOrientationPortrait);
  EXPECT_EQ(nav->preferredStatusBarStyle(), 3);
  EXPECT_FALSE(nav->shouldAutorotate());
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(nav->supportedInterfaceOrientations(), ui::kOrientationMaskLandscape);
}

TEST_F(VEKOXUBaseViewControllerTest, LandscapePolicyKeepsTheInterfaceInLandscapeWhenTheDeviceTurns) {
  config_->uiConfig()->setOrientation(VEKTrelisOrientationLandscape);
  auto nav = std::make_shared<VEKOXUNavController>(std::make_shared<VEKOXUBaseViewController>());
  nav->setNavigationBarHidden(true);
  auto window = ui::Window::create();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeLeft);
  EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::kOrientationLandscapeHomeLeft);
  // Portrait is outside the landscape mask, so the interface keeps the last landscape orientation.
  ui::Device::current().rotate(ui::kOrientationPortrait);
  EXPECT_EQ(ui::Application::shared().statusBarOrientation(), ui::kOrientationLandscapeHomeLeft);
  // Drains the turn's transition completion before teardown.
  pump();
}

// The building blocks together on a page in the navigation stack, as the capture page shows them:
// bar on top, viewfinder in the middle, tip below (portrait) or over its lower edge (landscape).
TEST_F(VEKOXUBaseViewControllerTest, PageWithTheBuildingBlocksInBothOrientations) {
  // The status bar orientation is set before the window is created, so the window and page start
  // in it, as the expected screen size shows.
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    ui::Application::shared().setStatusBarOrientation(portrait ? 1 : 3);
    auto page = std::make_shared<VEKOXUBaseViewController>();
    auto nav = std::make_shared<VEKOXUNavController>(page);
    nav->setNavigationBarHidden(true);
    auto window = ui::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto& main = *page->view();

    auto bar = VEKOXUNavBarView::create();
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    main.addSubview(bar);
    bar->titleLabel()->setText(
        VEKOXUCommUtil::localStrForKey(portrait ? "oxu_scan_document" : "oxu_front_side_of_document").value_or(""));
    bar->pushBarItem(std::make_shared<ui::ImageView>(VEKOXUCommUtil::imgWithName("oxu_light_off")));
    // The bar's height is left to the bar itself, checked below as 88 in portrait and 44 in
    // landscape.
    ui::LayoutConstraint::activateConstraints({
        bar->topAnchor().constraintEqualToAnchor(main.topAnchor()),
        bar->leftAnchor().constraintEqualToAnchor(main.leftAnchor()),
        bar->rightAnchor().constraintEqualToAnchor(main.rightAnchor()),
    });
    auto camera = cameraViewIn(main, portrait);
    // The mask covers the camera view edge to edge and is drawn in the page's background colour.
    auto mask = std::make_shared<VEKOXUMaskView>();
    mask->setBackgroundColor(gfx::Color::clear());
    mask->setMaskColor(*main.backgroundColor());
    mask->setTranslatesAutoresizingMaskIntoConstraints(false);
    camera->addSubview(mask);
    ui::LayoutConstraint::activateConstraints({
        mask->topAnchor().constraintEqualToAnchor(camera->topAnchor()),
        mask->leftAnchor().constraintEqualToAnchor(camera->leftAnchor()),
        mask->bottomAnchor().constraintEqualToAnchor(camera->bottomAnchor()),
        mask->rightAnchor().constraintEqualToAnchor(camera->rightAnchor()),
    });
    auto tip = VEKOXUTipView::tipWithIfPortrait(portrait);
    tip->setTranslatesAutoresizingMaskIntoConstraints(false);
    main.addSubview(tip);
    // The tip's bottom is pinned at low priority, in portrait to the page bottom and in landscape
    // 10 points above the camera view's bottom. In portrait the required top-to-camera constraint
    // below prevails if the two conflict.
    auto tipBottom = portrait ? tip->bottomAnchor().constraintEqualToAnchor(main.bottomAnchor())
                              : tip->bottomAnchor().constraintEqualToAnchor(camera->bottomAnchor(), -10);
    tipBottom->setPriority(ui::kLayoutPriorityDefaultLow);
    ui::LayoutConstraint::activateConstraints(
        {tip->centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()), tipBottom});
    if (portrait) {
      ui::LayoutConstraint::activateConstraints({tip->topAnchor().constraintEqualToAnchor(camera->bottomAnchor())});
    }
    tip->oxuOnDetectionWarn(0);
    window->layoutIfNeeded();

    const gfx::Size screen = portrait ? gfx::Size{375, 812} : gfx::Size{812, 375};
    expectFrame(main, {0, 0, screen.width, screen.height});
    expectFrame(*bar, portrait ? gfx::Rect{0, 0, 375, 88} : gfx::Rect{0, 0, 812, 44});
    // The camera view must start below the bar, and the tip must end within the screen.
    EXPECT_GE(camera->frame().minY(), bar->frame().maxY());
    EXPECT_LE(tip->frame().maxY(), screen.height + 1e-3);
    // Each orientation compares against its own reference named for it.
    expectRenderingMatches(main, "page_" + orientationName(portrait));
    // Drains pending work before the next round builds a new window.
    pump();
  }
}

}  // namespace
}  // namespace screens_testing
