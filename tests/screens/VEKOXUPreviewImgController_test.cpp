// The preview page: where photo, hint and buttons go in each orientation, what the UI settings
// change, the reuse of its constraint sets on rotation, its three callbacks, and how it looks.
#include "screens/VEKOXUPreviewImgController.h"

#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUNavController.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScreenSettings.h"
#include "tests/screens/screens_test_support.h"

namespace {

using screens_testing::cardPhoto;
using screens_testing::expectFrame;
using screens_testing::frameInWindow;

class PreviewImgControllerTest : public screens_testing::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    VEKTrelisInternalConfig::TuningValues tuning;
    tuning.edgeLRPaddingRatio = 0.05f;
    tuning.edgeTBPaddingRatio = 0.1f;
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
  }
  void TearDown() override {
    page.reset();
    window.reset();
    ScreensTest::TearDown();
  }

  // The page as the capture page pushes it, in a window of that orientation.
  void showPage(bool portrait) {
    config_->uiConfig()->setOrientation(portrait ? VEKTrelisOrientationPortrait : VEKTrelisOrientationLandscape);
    window = makeWindow(portrait);
    page = std::make_shared<VEKOXUPreviewImgController>();
    page->setPreviewImage(cardPhoto());
    // The title the capture page passes on: the view model's for that orientation.
    page->setTitle(
        VEKOXUCommUtil::localStrForKey(portrait ? "oxu_scan_document" : "oxu_front_side_of_document").value_or(""));
    auto nav = std::make_shared<VEKOXUNavController>(page);
    nav->setNavigationBarHidden(true);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    pump();
    window->layoutIfNeeded();
  }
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
  EXPECT_NEAR(toolbar.width(), 375 * (1 - 0.05f), 1e-2);
  EXPECT_NEAR(toolbar.maxY(), 812 - window->safeAreaInsets().bottom - 20, 1e-2);
  EXPECT_EQ(page->tpToolBarPorCons().back()->priority(), ui::kLayoutPriorityDefaultLow);
  EXPECT_GT(toolbar.minY(), hint.maxY());
  expectFrame(*page->overlayView(), {0, 0, photo.width(), photo.height()}, 1e-2);

  page.reset();
  showPage(false);
  // 812 x 375: height less 106, 1.55 times as wide, 20 below the centre.
  const double height = 375 - 106;
  expectFrame(*page->previewImgView(), {(812 - height * 1.55) / 2, (375 - height) / 2 + 20, height * 1.55, height},
              1e-2);
  const gfx::Rect lanPhoto = page->previewImgView()->frame();
  const gfx::Rect lanHint = page->tipView()->frame();
  EXPECT_NEAR(lanHint.maxY(), lanPhoto.maxY() - 12, 1e-2);
  EXPECT_GE(lanHint.minX(), lanPhoto.minX() - 1e-2);
  EXPECT_LE(lanHint.maxX(), lanPhoto.maxX() + 1e-2);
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
  for (const Case c : {Case{true, false, false}, Case{false, true, true}}) {
    auto ui = config_->uiConfig();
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
      EXPECT_EQ(text->text(), VEKOXUCommUtil::localStrForKey("oxu_take_photo_ensure").value_or("?"));
      EXPECT_EQ(text->textColor(), ui->previewPhotoTipTextColor());
    }
    const auto title = page->navBarView()->titleLabel();
    EXPECT_EQ(c.attributedTitle ? title->attributedText()->string() : title->text(),
              c.attributedTitle ? "Check your photo" : "Scan your document");
    page.reset();
  }
}

TEST_F(PreviewImgControllerTest, RotationReusesTheConstraintSetsOfEachOrientation) {
  config_->uiConfig()->setOrientation(VEKTrelisOrientationAuto);
  window = makeWindow(true);
  page = std::make_shared<VEKOXUPreviewImgController>();
  page->setPreviewImage(cardPhoto());
  auto nav = std::make_shared<VEKOXUNavController>(page);
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  const auto portraitSet = page->imgPorCons();
  ASSERT_FALSE(portraitSet.empty());
  EXPECT_TRUE(page->imgLanCons().empty());
  for (long orientation :
       {ui::kOrientationLandscapeHomeRight, ui::kOrientationPortrait, ui::kOrientationLandscapeHomeLeft}) {
    ui::Device::current().rotate(orientation);
    pump();
    window->layoutIfNeeded();
  }
  const auto landscapeSet = page->imgLanCons();
  ASSERT_FALSE(landscapeSet.empty());
  EXPECT_EQ(page->imgPorCons(), portraitSet);
  for (const auto& constraint : portraitSet) EXPECT_FALSE(constraint->isActive());
  for (const auto& constraint : landscapeSet) EXPECT_TRUE(constraint->isActive());
  EXPECT_FALSE(page->retakeToolbar()->isPortrait());
  EXPECT_GT(page->previewImgView()->frame().width(), page->previewImgView()->frame().height());
}

TEST_F(PreviewImgControllerTest, ButtonsRunTheirCallbacksOnlyWhenSetAndANewPhotoShowsAtOnce) {
  showPage(true);
  page->p_tapRetakeBtnAction();
  page->p_tapContinueBtnAction();
  page->p_tapNavBackBtnAction();
  std::vector<std::string> taps;
  page->tapRetakeBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "retake" : "?"); };
  page->tapContinueBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "continue" : "?"); };
  page->tapNavBackBtnBlk = [&](const auto& p) { taps.push_back(p == page ? "back" : "?"); };
  const auto& buttons = page->retakeToolbar()->porStackView()->arrangedSubviews();
  for (const auto& button :
       {buttons.at(0), buttons.at(1), std::static_pointer_cast<ui::View>(page->navBarView()->backBtn())}) {
    const gfx::Rect frame = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_TRUE(window->tap({frame.midX(), frame.midY()}));
  }
  EXPECT_EQ(taps, (std::vector<std::string>{"retake", "continue", "back"}));

  auto other = gfx::Image::filled({320, 200}, 1, 0xFF336699);
  page->setPreviewImage(other);
  EXPECT_EQ(page->previewImgView()->image(), other);
}

TEST_F(PreviewImgControllerTest, LooksFinishedInBothOrientations) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    showPage(portrait);
    expectRenderingMatches(*window, "preview_page_" + orientationName(portrait));
    page.reset();
  }
}

// The smallest phone, in the language with the longest texts.
TEST_F(PreviewImgControllerTest, LooksFinishedOnASmallPhoneInFrench) {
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
