#include "screens/VEKOXUNavBarView.h"

#include "screens_test_support.h"

#include "platform/ui/image_view.h"

namespace screens_testing {
namespace {

class VEKOXUNavBarViewTest : public ScreensTest {
 protected:
  // A bar pinned to the window's top, left and right, as the pages place it.
  std::shared_ptr<VEKOXUNavBarView> barIn(ui::Window& window) {
    auto bar = VEKOXUNavBarView::create();
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    window.addSubview(bar);
    ui::LayoutConstraint::activateConstraints({
        bar->topAnchor().constraintEqualToAnchor(window.topAnchor()),
        bar->leftAnchor().constraintEqualToAnchor(window.leftAnchor()),
        bar->rightAnchor().constraintEqualToAnchor(window.rightAnchor()),
    });
    return bar;
  }

  // An item as the pages build theirs: its size pinned to its image's, so that a long title,
  // which resists compression as much as the item's content would, is what gives way.
  static std::shared_ptr<ui::ImageView> item(const gfx::ImagePtr& image) {
    auto view = std::make_shared<ui::ImageView>(image);
    ui::LayoutConstraint::activateConstraints({
        view->widthAnchor().constraintEqualToConstant(image->size().width),
        view->heightAnchor().constraintEqualToConstant(image->size().height),
    });
    return view;
  }
  static std::shared_ptr<ui::ImageView> item(gfx::Color colour) {
    return item(gfx::Image::filled({24, 24}, 3.0, colour.premultipliedARGB32()));
  }
};

TEST_F(VEKOXUNavBarViewTest, BarFramesInBothOrientations) {
  struct Case {
    bool portrait;
    gfx::Rect bar, content, back;
  };
  // The back image is 24 x 24 points; the content sits under the safe-area top and between the
  // landscape side insets.
  const Case cases[] = {
      {true, {0, 0, 375, 88}, {0, 44, 375, 44}, {21, 10, 24, 24}},
      {false, {0, 0, 812, 44}, {44, 0, 724, 44}, {21, 10, 24, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orientationName(c.portrait));
    auto window = makeWindow(c.portrait);
    auto bar = barIn(*window);
    bar->titleLabel()->setText("Scan your document");
    window->layoutIfNeeded();
    expectFrame(*bar, c.bar);
    expectFrame(*bar->contentView(), c.content);
    expectFrame(*bar->backBtn(), c.back);
    const gfx::Rect title = bar->titleLabel()->frame();
    EXPECT_NEAR(title.midX(), c.content.size.width / 2, 0.5);
    EXPECT_NEAR(title.midY(), 22, 0.5);
    EXPECT_EQ(bar->titleLabel()->font(), gfx::Font::boldSystemFont(18));
  }
}

TEST_F(VEKOXUNavBarViewTest, WithoutItemsALongTitleKeepsTheMarginOnTheRight) {
  ui::Screen::setMainScreen(ui::Screen::create({320, 568}));
  auto window = makeWindow(true);
  auto bar = barIn(*window);
  bar->titleLabel()->setText("A title far too long to fit between the back button and the edge");
  window->layoutIfNeeded();
  const gfx::Rect title = bar->titleLabel()->frame();
  EXPECT_NEAR(title.minX(), bar->backBtn()->frame().maxX() + 21, 0.5);
  EXPECT_NEAR(title.maxX(), 320 - 21, 0.5);
}

TEST_F(VEKOXUNavBarViewTest, PushedItemsLineUpFromTheRightAndLimitTheTitle) {
  auto window = makeWindow(true);
  auto bar = barIn(*window);
  bar->titleLabel()->setText("A title far too long to fit between the back button and the items");
  EXPECT_FALSE(bar->barItems().has_value());
  bar->pushBarItem(nullptr, 10);
  EXPECT_FALSE(bar->barItems().has_value());

  auto a = item(gfx::Color::black());
  auto b = item(gfx::Color::gray());
  bar->pushBarItem(a, 99);  // the margin argument has no effect
  bar->pushBarItem(b);
  window->layoutIfNeeded();
  ASSERT_TRUE(bar->barItems().has_value());
  EXPECT_EQ(bar->barItems()->size(), 2u);
  expectFrame(*a, {375 - 21 - 24, 10, 24, 24});
  expectFrame(*b, {375 - 21 - 24 - 28 - 24, 10, 24, 24});
  // Too long to stay centred, the title takes all the room between the back button and the
  // left-most item; a title that fits stays in the middle.
  gfx::Rect title = bar->titleLabel()->frame();
  EXPECT_NEAR(title.maxX(), b->frame().minX() - 21, 0.5);
  EXPECT_NEAR(title.minX(), bar->backBtn()->frame().maxX() + 21, 0.5);
  // It takes two lines, inside the bar's 44 points, rather than lose its end.
  EXPECT_EQ(bar->titleLabel()->numberOfLines(), 2);
  EXPECT_GT(title.height(), 1.5 * bar->titleLabel()->font().lineHeight() * 0.7);
  EXPECT_GE(title.minY(), 0);
  EXPECT_LE(title.maxY(), 44);
  bar->titleLabel()->setText("Scan");
  window->layoutIfNeeded();
  title = bar->titleLabel()->frame();
  EXPECT_NEAR(title.midX(), 187.5, 0.5);
  EXPECT_LE(title.maxX(), b->frame().minX() - 21 + 1e-3);
  EXPECT_NEAR(title.height(), bar->titleLabel()->font().lineHeight(), 1);
}

TEST_F(VEKOXUNavBarViewTest, BackTapRunsTheBlockOnlyWhenSet) {
  auto window = makeWindow(true);
  auto bar = barIn(*window);
  window->layoutIfNeeded();
  // No block: the tap is taken and nothing happens.
  EXPECT_TRUE(window->tap({21 + 12, 44 + 22}));

  int taps = 0;
  std::shared_ptr<VEKOXUNavBarView> tapped;
  bar->setTapBackBtnBlk([&](const std::shared_ptr<VEKOXUNavBarView>& sender) {
    ++taps;
    tapped = sender;
  });
  // The touch extension reaches 10 points left of the 24-point icon.
  EXPECT_TRUE(window->tap({21 - 9, 44 + 22}));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tapped, bar);
  // Another control's action is not the back action.
  bar->tapBtnAction(std::make_shared<ui::Button>());
  EXPECT_EQ(taps, 1);
}

TEST_F(VEKOXUNavBarViewTest, RenderingMatchesTheReference) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    auto window = makeWindow(portrait);
    window->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
    auto bar = barIn(*window);
    bar->setBackgroundColor(gfx::Color::white());
    bar->titleLabel()->setText("Scan your document");
    bar->pushBarItem(item(VEKOXUCommUtil::imgWithName("oxu_light_off")));
    bar->pushBarItem(item(VEKOXUCommUtil::imgWithName("oxu_transform_camera")));
    window->layoutIfNeeded();
    expectRenderingMatches(*bar, "navbar_" + orientationName(portrait));
  }
}

}  // namespace
}  // namespace screens_testing
