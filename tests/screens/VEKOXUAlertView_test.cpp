// The time-out alert: no counter before a card exists, the newest card's counter after, the card
// never wider than the page less 40 points nor closer than 20 to the safe area's sides, and the
// fade-in.
#include "screens/VEKOXUAlertView.h"

#include "tests/screens/screens_test_support.h"

namespace {

class VEKOXUAlertViewTest : public screens_testing::ScreensTest {
 protected:
  // A message longer than any page is wide.
  void useLongMessage() {
    config_->uiConfig()->setLoadLocalizedString(
        [](const std::string& key, const auto&, const auto&) -> std::optional<std::string> {
          if (key != "oxu_time_out_tips") return std::nullopt;
          return std::string(
              "Scanning took too long. Hold the document flat inside the frame, in good light, and take the "
              "picture yourself in a moment.");
        });
  }
};

TEST_F(VEKOXUAlertViewTest, CounterBelongsToTheNewestCard) {
  auto alert = std::make_shared<VEKOXUAlertView>();
  EXPECT_EQ(alert->countLabel(), nullptr);
  alert->showWithAnimation();
  const auto first = alert->countLabel();
  ASSERT_NE(first, nullptr);
  alert->showWithAnimation();
  EXPECT_NE(alert->countLabel(), first);
  EXPECT_EQ(alert->subviews().size(), 2u);
}

TEST_F(VEKOXUAlertViewTest, LongMessageWrapsInsideThePage) {
  useLongMessage();
  auto page = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 812});
  auto alert = std::make_shared<VEKOXUAlertView>();
  alert->setFrame(page->bounds());
  page->addSubview(alert);
  alert->showWithAnimation();
  alert->countLabel()->setText("3s");
  page->layoutIfNeeded();
  const auto card = alert->subviews().front();
  EXPECT_LE(card->frame().size.width, 335.0 + 1e-6);
  const gfx::Rect counter = alert->countLabel()->frame();
  EXPECT_GT(counter.size.width, 0);
  EXPECT_LE(counter.origin.x + counter.size.width, card->bounds().size.width);
  EXPECT_NEAR(alert->backgroundColor()->alpha, VEKOXUAlertView::kDimAlpha, 1e-9);
  EXPECT_EQ(card->alpha(), 1.0);
}

TEST_F(VEKOXUAlertViewTest, CardKeepsItsMarginInsideTheSafeArea) {
  // In landscape the sensor housing takes 44 points on either side of the 812-point-wide page.
  useLongMessage();
  auto window = makeWindow(false);
  auto alert = std::make_shared<VEKOXUAlertView>();
  alert->setFrame(window->bounds());
  window->addSubview(alert);
  alert->showWithAnimation();
  alert->countLabel()->setText("3s");
  window->layoutIfNeeded();
  const gfx::Rect card = screens_testing::frameInWindow(*alert->subviews().front());
  EXPECT_NEAR(card.minX(), 44 + 20, 1e-6);
  EXPECT_NEAR(card.maxX(), 812 - 44 - 20, 1e-6);
  EXPECT_NEAR(card.midX(), 406, 1e-6);
}

}  // namespace
