// The preview page: where photo, hint and buttons go in each orientation, what the UI settings
// change, the reuse of its constraint sets on rotation, its three callbacks, and how it looks.
#include "screens/VEKOXUPreviewImgController.h"

#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUNavController.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScreenSettings.h"
#include "tests/screens/partial_preview_pages.h"
#include "tests/screens/screens_test_support.h"

namespace {

using screens_testing::cardPhoto;
using screens_testing::expectFrame;
using screens_testing::frameInWindow;

// Each test gets the padding ratios set in SetUp, a page shown through one of the showPage
// overloads, and the window and page held in the two fields until TearDown releases them.
class PreviewImgControllerTest : public screens_testing::ScreensTest {
 protected:
  // The base SetUp runs first and the ratios are set on the shared config after it. The expected
  // frames below are worked out from these ratios; for example, 0.05 on each side of a 375-wide
  // window leaves a photo 337.5 wide.
  void SetUp() override {
    ScreensTest::SetUp();
    VEKTrelisInternalConfig::TuningValues tuning;
    tuning.edgeLRPaddingRatio = 0.05f;
    tuning.edgeTBPaddingRatio = 0.1f;
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
  }
  // The page is released before the window that shows it, and both go before the base fixture
  // tears down. A test that resets the page itself leaves nothing for the first reset to do.
  void TearDown() override {
    page.reset();
    window.reset();
    ScreensTest::TearDown();
  }

  // The page as the capture page pushes it, in a window of that orientation.
  void showPage(bool portrait) {
    config_->uiConfig()->setOrientation(portrait ? VEKTrelisOrientationPortrait : VEKTrelisOrientationLandscape);
    auto built = std::make_shared<VEKOXUPreviewImgController>();
    // The title the capture page passes on: the view model's for that orientation.
    built->setTitle(
        VEKOXUCommUtil::localStrForKey(portrait ? "oxu_scan_document" : "oxu_front_side_of_document").value_or(""));
    // The other overload does the window, photo and layout work, so this page and a host's page
    // are placed in the same way.
    showPage(built, portrait);
  }
  // That page, or a host's, with the photo, in a window held upright or on its side.
  void showPage(std::shared_ptr<VEKOXUPreviewImgController> shown, bool portrait) {
    window = makeWindow(portrait);
    page = std::move(shown);
    page->setPreviewImage(cardPhoto());
    auto nav = std::make_shared<VEKOXUNavController>(page);
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    pump();
    window->layoutIfNeeded();
  }
  // Returns the first label in the tip view whose text is not "i", or null if there is none. The
  // settings test relies on this to find the hint text whether or not a second subview is there.
  std::shared_ptr<ui::Label> hintText() const {
    for (const auto& sub : page->tipView()->subviews()) {
      auto label = std::dynamic_pointer_cast<ui::Label>(sub);
      if (label && label->text() != "i") return label;
    }
    return nullptr;
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<VEKOXUPreviewImgController> page;
};

// Portrait worked numbers: width 375 × 0.9 = 337.5, x = (375 − 337.5) / 2 = 18.75, height 337.5 ×
// 0.625 + 0.5 = 211.4375, top 30 below the bar.
TEST_F(PreviewImgControllerTest, PhotoHintAndButtonsTakeTheirPlacesInEachOrientation) {
  showPage(true);
  const gfx::Rect bar = frameInWindow(*page->navBarView());
  // 375 wide, 5 % margins on each side; height 0.625 of the width plus the rounding half point.
  const double width = 375 * (1 - 2 * 0.05f);
  expectFrame(*page->previewImgView(), {(375 - width) / 2, bar.maxY() + 30, width, width * 0.625 + 0.5}, 1e-2);
  const gfx::Rect photo = page->previewImgView()->frame();
  const gfx::Rect hint = page->tipView()->frame();
  EXPECT_NEAR(hint.minY(), photo.maxY() + 16, 1e-2);
  EXPECT_NEAR(hint.minX(), photo.minX(), 1e-2);
  EXPECT_NEAR(hint.width(), photo.width(), 1e-2);
  const gfx::Rect toolbar = page->retakeToolbar()->frame();
  // The toolbar is 375 × 0.95 = 356.25 wide, and its bottom sits 20 above the bottom safe-area
  // inset of the 812-high window.
  EXPECT_NEAR(toolbar.width(), 375 * (1 - 0.05f), 1e-2);
  EXPECT_NEAR(toolbar.maxY(), 812 - window->safeAreaInsets().bottom - 20, 1e-2);
  // The last portrait toolbar constraint has default-low priority, so it gives way to the others
  // when they conflict.
  EXPECT_EQ(page->tpToolBarPorCons().back()->priority(), ui::kLayoutPriorityDefaultLow);
  EXPECT_GT(toolbar.minY(), hint.maxY());
  // The overlay spans the whole photo from the origin of its own superview.
  expectFrame(*page->overlayView(), {0, 0, photo.width(), photo.height()}, 1e-2);

  // The page is dropped before the landscape run; showPage then makes a new window of its own.
  page.reset();
  showPage(false);
  // 812 x 375: height less 106, 1.55 times as wide, 20 below the centre.
  const double height = 375 - 106;
  expectFrame(*page->previewImgView(), {(812 - height * 1.55) / 2, (375 - height) / 2 + 20, height * 1.55, height},
              1e-2);
  const gfx::Rect lanPhoto = page->previewImgView()->frame();
  const gfx::Rect lanHint = page->tipView()->frame();
  // In landscape the hint sits inside the photo, with its bottom 12 above the photo's bottom, and
  // does not stick out on either side.
  EXPECT_NEAR(lanHint.maxY(), lanPhoto.maxY() - 12, 1e-2);
  EXPECT_GE(lanHint.minX(), lanPhoto.minX() - 1e-2);
  EXPECT_LE(lanHint.maxX(), lanPhoto.maxX() + 1e-2);
  // The toolbar is as tall as the photo and centred on it vertically, with its right edge 40
  // inside the right safe-area inset.
  const gfx::Rect lanToolbar = page->retakeToolbar()->frame();
  EXPECT_NEAR(lanToolbar.height(), lanPhoto.height(), 1e-2);
  EXPECT_NEAR(lanToolbar.midY(), lanPhoto.midY(), 1e-2);
  EXPECT_NEAR(lanToolbar.maxX(), 812 - window->safeAreaInsets().right - 40, 1e-2);
}

TEST_F(PreviewImgControllerTest, HintAndTitleFollowTheSettings) {
  struct Case {
    bool badge;
    bool attributedHint;
    bool attributedTitle;
  };
  // The two cases turn each setting both ways between them: badge on with a plain hint and title,
  // then badge off with attributed ones.
  for (const Case c : {Case{true, false, false}, Case{false, true, true}}) {
    auto ui = config_->uiConfig();
    // These settings are read when the page is built, so they are set before showPage.
    ui->setPreviewPhotoTipLeftIconVisible(c.badge);
    ui->setPreviewPhotoTipAttrText(c.attributedHint ? std::optional(gfx::AttributedText(
                                                          "Hold the card flat", VEKOXUCommUtil::fontWithSize(15, true)))
                                                    : std::nullopt);
    ui->setNavBarAttrTitle(c.attributedTitle ? std::optional(gfx::AttributedText(
                                                   "Check your photo", VEKOXUCommUtil::fontWithSize(17, true)))
                                             : std::nullopt);
    showPage(true);
    auto text = hintText();
    ASSERT_NE(text, nullptr);
    // 8 from the edge, or 8 right of the 16-point badge that itself sits 8 from the edge.
    EXPECT_NEAR(text->frame().minX(), c.badge ? 8 + 16 + 8 : 8, 1e-2);
    EXPECT_EQ(page->tipView()->subviews().size(), c.badge ? 2u : 1u);
    if (c.attributedHint) {
      EXPECT_EQ(text->attributedText()->string(), "Hold the card flat");
    } else {
      // The "?" fallback makes a missing localisation key fail the check instead of matching an
      // empty label.
      EXPECT_EQ(text->text(), VEKOXUCommUtil::localStrForKey("oxu_take_photo_ensure").value_or("?"));
      EXPECT_EQ(text->textColor(), ui->previewPhotoTipTextColor());
    }
    const auto title = page->navBarView()->titleLabel();
    // The plain title is the portrait title that showPage passes; the attributed one replaces it.
    EXPECT_EQ(c.attributedTitle ? title->attributedText()->string() : title->text(),
              c.attributedTitle ? "Check your photo" : "Scan your document");
    // The page is released so that the next case builds a fresh page with its own settings.
    page.reset();
  }
}

TEST_F(PreviewImgControllerTest, RotationReusesTheConstraintSetsOfEachOrientation) {
  // Auto lets the page follow device rotations. The page is built here without showPage, so the
  // navigation bar is left as the controller has it.
  config_->uiConfig()->setOrientation(VEKTrelisOrientationAuto);
  window = makeWindow(true);
  page = std::make_shared<VEKOXUPreviewImgController>();
  page->setPreviewImage(cardPhoto());
  auto nav = std::make_shared<VEKOXUNavController>(page);
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  const auto portraitSet = page->imgPorCons();
  ASSERT_FALSE(portraitSet.empty());
  // Only the portrait set exists after the first layout; the landscape set is made on the first
  // turn to landscape.
  EXPECT_TRUE(page->imgLanCons().empty());
  // The turns are right, upright, left: the page leaves portrait, comes back to it, then leaves it
  // again, so a rebuilt set would show up.
  for (long orientation :
       {ui::kOrientationLandscapeHomeRight, ui::kOrientationPortrait, ui::kOrientationLandscapeHomeLeft}) {
    ui::Device::current().rotate(orientation);
    pump();
    window->layoutIfNeeded();
  }
  const auto landscapeSet = page->imgLanCons();
  ASSERT_FALSE(landscapeSet.empty());
  // The portrait vector still holds the same constraint objects after the round trip, so they were
  // reused and not made again.
  EXPECT_EQ(page->imgPorCons(), portraitSet);
  for (const auto& constraint : portraitSet) EXPECT_FALSE(constraint->isActive());
  for (const auto& constraint : landscapeSet) EXPECT_TRUE(constraint->isActive());
  EXPECT_FALSE(page->retakeToolbar()->isPortrait());
  EXPECT_GT(page->previewImgView()->frame().width(), page->previewImgView()->frame().height());
}

// Where a page's parts are in the window; those not built are missing.
struct PartsInWindow {
  // Each rect is empty when the page did not build that part, so absent parts can be compared as
  // well.
  std::optional<gfx::Rect> toolbar, photo, hint;
  bool toolbarPortrait = false;
};

PartsInWindow partsInWindow(const VEKOXUPreviewImgController& page) {
  PartsInWindow parts;
  if (const auto& toolbar = page.retakeToolbar()) {
    parts.toolbar = frameInWindow(*toolbar);
    parts.toolbarPortrait = toolbar->isPortrait();
  }
  if (const auto& photo = page.previewImgView()) parts.photo = frameInWindow(*photo);
  if (const auto& hint = page.tipView()) parts.hint = frameInWindow(*hint);
  return parts;
}

// Both rects must be present or both absent. A failed ASSERT returns only from this helper, and
// the SCOPED_TRACE names the part in any message.
void expectSameRect(const std::optional<gfx::Rect>& turned, const std::optional<gfx::Rect>& started, const char* part) {
  SCOPED_TRACE(part);
  ASSERT_EQ(turned.has_value(), started.has_value());
  if (!turned) return;
  EXPECT_NEAR(turned->minX(), started->minX(), 1e-3) << *turned << " " << *started;
  EXPECT_NEAR(turned->minY(), started->minY(), 1e-3) << *turned << " " << *started;
  EXPECT_NEAR(turned->width(), started->width(), 1e-3) << *turned << " " << *started;
  EXPECT_NEAR(turned->height(), started->height(), 1e-3) << *turned << " " << *started;
}

struct HostPreviewPage {
  const char* name;
  std::function<std::shared_ptr<VEKOXUPreviewImgController>()> make;
};

// Host pages that build only part of the page follow a turn of the phone as the built-in one
// does: each part they built goes where it is on the same page started in the new orientation,
// the buttons inside the safe area, and nothing they left out is built on the turn.
TEST_F(PreviewImgControllerTest, APartlyBuiltPageFollowsATurnAsIfStartedThatWay) {
  // The built-in page is listed too, so the partial host pages are judged against the same rule as
  // the page they derive from.
  const HostPreviewPage pages[] = {
      {"built-in", [] { return std::make_shared<VEKOXUPreviewImgController>(); }},
      {"toolbar only", [] { return std::make_shared<screens_testing::ToolbarOnlyPreviewPage>(); }},
      {"bar only", [] { return std::make_shared<screens_testing::BarOnlyPreviewPage>(); }},
      {"buttons hidden", [] { return std::make_shared<screens_testing::ButtonsHiddenPreviewPage>(); }},
      {"empty", [] { return std::make_shared<screens_testing::EmptyPreviewPage>(); }},
  };
  config_->uiConfig()->setOrientation(VEKTrelisOrientationAuto);
  for (const auto& host : pages) {
    for (const bool toPortrait : {false, true}) {
      SCOPED_TRACE(std::string(host.name) + (toPortrait ? " turned upright" : " turned on its side"));
      // The reference layout comes from the same kind of page started directly in the target
      // orientation.
      showPage(host.make(), toPortrait);
      const PartsInWindow started = partsInWindow(*page);
      page.reset();

      // The page is then started the other way and turned. The subview count taken before the turn
      // lets the test see whether the turn built anything.
      showPage(host.make(), !toPortrait);
      const std::size_t partsBuilt = page->view()->subviews().size();
      // LandscapeHomeRight stands for a sideways phone.
      ui::Device::current().rotate(toPortrait ? ui::kOrientationPortrait : ui::kOrientationLandscapeHomeRight);
      pump();
      window->layoutIfNeeded();
      // This guards the rest of the checks: if the window did not actually turn, the frame
      // comparisons would mean nothing.
      ASSERT_EQ(window->bounds().width() < window->bounds().height(), toPortrait);
      const PartsInWindow turned = partsInWindow(*page);
      EXPECT_EQ(page->view()->subviews().size(), partsBuilt);
      expectSameRect(turned.toolbar, started.toolbar, "toolbar");
      expectSameRect(turned.photo, started.photo, "photo");
      expectSameRect(turned.hint, started.hint, "hint");
      if (turned.toolbar) {
        EXPECT_EQ(turned.toolbarPortrait, toPortrait);
        // The toolbar must lie within the window bounds less the safe-area insets of the turned
        // window.
        const gfx::Rect safe = window->bounds().insetBy(window->safeAreaInsets());
        EXPECT_TRUE(safe.contains(*turned.toolbar)) << *turned.toolbar << " outside " << safe;
      }
      page.reset();
    }
  }
}

TEST_F(PreviewImgControllerTest, ButtonsRunTheirCallbacksOnlyWhenSetAndANewPhotoShowsAtOnce) {
  showPage(true);
  // Calling the three actions with no callbacks set must do nothing. The taps vector does not
  // exist yet, so nothing is recorded.
  page->p_tapRetakeBtnAction();
  page->p_tapContinueBtnAction();
  page->p_tapNavBackBtnAction();
  std::vector<std::string> taps;
  // Each callback receives the page. A different page would record "?" and make the order check
  // fail.
  page->tapRetakeBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "retake" : "?"); };
  page->tapContinueBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "continue" : "?"); };
  page->tapNavBackBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "back" : "?"); };
  // In the portrait row index 0 is retake and index 1 is continue, matching the expected order of
  // the taps.
  const auto& buttons = page->retakeToolbar()->porStackView()->arrangedSubviews();
  for (const auto& button :
       {buttons.at(0), buttons.at(1), std::static_pointer_cast<ui::View>(page->navBarView()->backBtn())}) {
    // Button bounds are converted to window coordinates because window->tap takes a point in the
    // window.
    const gfx::Rect frame = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_TRUE(window->tap({frame.midX(), frame.midY()}));
  }
  EXPECT_EQ(taps, (std::vector<std::string>{"retake", "continue", "back"}));

  // A 320 × 200 image at scale 1, set after the page is on screen; the image view must show it at
  // once, with no layout or pump in between.
  auto other = gfx::Image::filled({320, 200}, 1, 0xFF336699);
  page->setPreviewImage(other);
  EXPECT_EQ(page->previewImgView()->image(), other);
}

TEST_F(PreviewImgControllerTest, LooksFinishedInBothOrientations) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    showPage(portrait);
    // The window rendering is compared with a stored image for each orientation, and the page is
    // dropped between runs.
    expectRenderingMatches(*window, "preview_page_" + orientationName(portrait));
    page.reset();
  }
}

// The smallest phone, in the language with the longest texts.
TEST_F(PreviewImgControllerTest, LooksFinishedOnASmallPhoneInFrench) {
  // 320 × 568 becomes the main screen before any window is made, so makeWindow uses it.
  ui::Screen::setMainScreen(ui::Screen::create({320, 568}));
  useLanguage("fr");
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    showPage(portrait);
    expectRenderingMatches(*window, "preview_page_" + orientationName(portrait) + "_fr_320x568");
    page.reset();
  }
}

}  // namespace
