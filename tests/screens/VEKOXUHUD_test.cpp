#include "screens/VEKOXUHUD.h"

#include "screens_test_support.h"

#include "platform/graphics/text_layout.h"

namespace screens_testing {
namespace {

// A host's own kind of panel.
class HostHUD : public VEKOXUHUD {};

class VEKOXUHUDTest : public ScreensTest {
 protected:
  // A host view filling the window, as the capture page's view does.
  std::shared_ptr<ui::View> hostIn(ui::Window& window) {
    auto host = std::make_shared<ui::View>(window.bounds());
    host->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
    window.addSubview(host);
    return host;
  }

  // The height of the text in the panel's font, wrapped at the width.
  static double textHeight(const std::string& text, double width) {
    ui::Label label;
    label.setFont(VEKOXUCommUtil::fontWithSize(14, false));
    label.setNumberOfLines(0);
    label.setText(text);
    return label.sizeThatFits({width, 1000}).height;
  }
};

TEST_F(VEKOXUHUDTest, PanelSizesAndPlacesForWaitAndToastInBothOrientations) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    auto window = makeWindow(portrait);
    auto host = hostIn(*window);
    const gfx::Rect screen = ui::Screen::mainScreen()->bounds();
    const double lh = textHeight("Checking…", 1000);

    auto wait = VEKOXUHUD::showWaitWithMsg("Checking…", host);
    ASSERT_TRUE(wait);
    // A short text: 120 wide; spinner 18 from the top, text 8 below it, 18 below the text.
    EXPECT_EQ(wait->bounds().size, (gfx::Size{120, 81 + lh}));
    EXPECT_EQ(wait->center(), screen.center());
    expectFrame(*wait->indicatorView(), {(120 - 37) / 2.0, 18, 37, 37});
    EXPECT_NEAR(wait->msgLabel()->frame().minY(), 63, 1e-9);
    EXPECT_TRUE(wait->indicatorView()->isAnimating());
    EXPECT_EQ(wait->layer()->cornerRadius(), 4);

    // A long toast wraps and grows to at most 8 points less than the screen's width inside the
    // safe area (in landscape the sensor housing takes 44 points on either side), centred on the
    // screen.
    const gfx::EdgeInsets insets = window->safeAreaInsets();
    const double room = screen.size.width - 2 * std::max(insets.left, insets.right);
    const std::string longText(200, 'x');
    auto toast = VEKOXUHUD::showMsg(longText + " " + longText, host);
    EXPECT_EQ(host->subviews().back(), toast);
    EXPECT_EQ(VEKOXUHUD::hudForView(host), toast);
    EXPECT_FALSE(wait->superview());  // replaced, not updated
    EXPECT_TRUE(toast->indicatorView()->isHidden());
    const gfx::Size size = toast->bounds().size;
    EXPECT_LE(size.width, room - 8);
    EXPECT_GT(size.width, room - 8 - 15);
    EXPECT_EQ(toast->center(), screen.center());
    const double wrapped = toast->msgLabel()->frame().size.height;
    EXPECT_GT(wrapped, 2 * lh);
    EXPECT_EQ(size.height, 36 + wrapped);
    EXPECT_NEAR(toast->msgLabel()->frame().minY(), 18, 1e-9);
    VEKOXUHUD::dismissHUDOnView(host);
    EXPECT_EQ(VEKOXUHUD::hudForView(host), nullptr);
  }
}

TEST_F(VEKOXUHUDTest, ShowFadesInAndDelayedDismissFadesOutOnTheClock) {
  auto window = makeWindow(true);
  auto host = hostIn(*window);
  auto panel = VEKOXUHUD::showMsg("Saved", host, 2.0);
  auto records = ui::Animations::records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].property, "alpha");
  EXPECT_EQ(std::get<double>(records[0].from), 0.0);
  EXPECT_EQ(std::get<double>(records[0].to), 1.0);
  EXPECT_EQ(records[0].duration, 0.3);

  runFor(1.99);
  EXPECT_EQ(panel->alpha(), 1.0);
  EXPECT_EQ(VEKOXUHUD::hudForView(host), panel);
  runFor(0.02);  // the fade starts: 0.3 s to alpha 0
  EXPECT_EQ(ui::Animations::records().back().duration, 0.3);
  EXPECT_EQ(panel->alpha(), 0.0);
  EXPECT_TRUE(panel->superview());
  EXPECT_EQ(VEKOXUHUD::hudForView(host), nullptr);  // a fading panel is no longer found
  runFor(0.31);
  EXPECT_FALSE(panel->superview());

  // Delay 0 still fades over 0.3 s.
  panel = VEKOXUHUD::showWaitWithMsg("Checking…", host);
  VEKOXUHUD::dismissHUDOnView(host, 0);
  pump();
  EXPECT_TRUE(panel->superview());
  runFor(0.31);
  EXPECT_FALSE(panel->superview());
}

TEST_F(VEKOXUHUDTest, HidesOnlyWhatIsThereAndNeverTheNextPanel) {
  auto window = makeWindow(true);
  auto host = hostIn(*window);
  // Without a panel, neither hide does anything.
  VEKOXUHUD::dismissHUDOnView(host);
  VEKOXUHUD::dismissHUDOnView(host, 0.5);
  VEKOXUHUD::dismissHUDOnView(nullptr);
  EXPECT_EQ(VEKOXUHUD::showMsg("x", nullptr), nullptr);
  runFor(1);
  EXPECT_EQ(host->subviews().size(), 0u);

  // A toast set to vanish after 2 s, then a wait panel at 1 s: the wait panel stays.
  VEKOXUHUD::showMsg("Saved", host, 2.0);
  runFor(1);
  auto wait = VEKOXUHUD::showWaitWithMsg("Checking…", host);
  runFor(5);
  EXPECT_EQ(VEKOXUHUD::hudForView(host), wait);
  EXPECT_EQ(wait->alpha(), 1.0);

  // A show during a fade makes a new panel; the fading one still leaves.
  VEKOXUHUD::dismissHUDOnView(host, 0);
  pump();
  auto next = VEKOXUHUD::showMsg("Done", host);
  EXPECT_NE(next, wait);
  EXPECT_EQ(next->alpha(), 1.0);
  runFor(0.31);
  EXPECT_FALSE(wait->superview());
  EXPECT_EQ(VEKOXUHUD::hudForView(host), next);
}

TEST_F(VEKOXUHUDTest, EachClassAddressesOnlyItsOwnPanels) {
  auto window = makeWindow(true);
  auto host = hostIn(*window);
  auto mine = VEKOXUHUD::showWaitWithMsg("Checking…", host);
  auto theirs = VEKOXUHUD::showMsg<HostHUD>("Host toast", host);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(host->subviews().size(), 2u);  // the host's show did not replace ours

  // The host's panel is on top, yet each class finds its own.
  EXPECT_EQ(VEKOXUHUD::hudForView(host), mine);
  EXPECT_EQ(VEKOXUHUD::hudForView<HostHUD>(host), theirs);
  VEKOXUHUD::dismissHUDOnView(host);
  EXPECT_FALSE(mine->superview());
  EXPECT_TRUE(theirs->superview());
  VEKOXUHUD::dismissHUDOnView<HostHUD>(host);
  EXPECT_TRUE(host->subviews().empty());
}

TEST_F(VEKOXUHUDTest, RotationRecentresTheShownPanel) {
  auto window = makeWindow(true);
  auto host = hostIn(*window);
  auto panel = VEKOXUHUD::showWaitWithMsg("Checking…", host);
  EXPECT_EQ(panel->center(), (gfx::Point{187.5, 406}));
  ui::Device::current().rotate(ui::kOrientationLandscapeHomeRight);
  EXPECT_EQ(panel->center(), (gfx::Point{406, 187.5}));
}

TEST_F(VEKOXUHUDTest, RenderingMatchesTheReference) {
  struct Case {
    bool portrait;
    bool wait;
    const char* text;
    const char* name;
  };
  const Case cases[] = {
      {true, true, "Checking your document…", "hud_wait_portrait"},
      {false, true, "Checking your document…", "hud_wait_landscape"},
      {true, false, "We couldn't capture the document automatically. You can take the photo yourself.",
       "hud_toast_portrait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = makeWindow(c.portrait);
    auto host = hostIn(*window);
    auto panel = c.wait ? VEKOXUHUD::showWaitWithMsg(c.text, host) : VEKOXUHUD::showMsg(c.text, host);
    window->layoutIfNeeded();
    // The panel and a margin around it keep the reference small.
    auto crop = std::make_shared<ui::View>(panel->frame().insetBy(-16, -16).integral());
    crop->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
    const gfx::Point origin = crop->frame().origin;
    panel->setCenter({panel->center().x - origin.x, panel->center().y - origin.y});
    crop->addSubview(panel);
    expectRenderingMatches(*crop, c.name);
  }
}

}  // namespace
}  // namespace screens_testing
