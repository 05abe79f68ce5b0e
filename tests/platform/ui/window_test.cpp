/*
 * Tests touch handling. It covers which view hitTestAt returns among overlapping, hidden,
 * transparent and non-interactive views, and how Window::tap drives a button's touch-down and
 * touch-up-inside targets within an enlarged touch area. It also checks how button titles and
 * colours fall back to the normal state, and how edge insets place an image above its title.
 */
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class HitTest : public UiTest {};

// A button whose touch area is larger than its drawn size.
class WideTouchButton : public Button {
 public:
  // Negative insets grow the bounds by 10 points left and right and 8 top and bottom. For the 24 x
  // 24 button at (100, 100), touches count from x 90 to 134 and y 92 to 132.
  bool pointInside(gfx::Point p) const override { return bounds().insetBy(-10, -8).contains(p); }
};

TEST_F(HitTest, TopmostVisibleInteractiveViewTakesTheTouch) {
  auto window = makeWindow();
  auto back = std::make_shared<View>(gfx::Rect{0, 0, 200, 200});
  auto middle = std::make_shared<View>(gfx::Rect{50, 50, 100, 100});
  auto hiddenTop = std::make_shared<View>(gfx::Rect{50, 50, 100, 100});
  auto inert = std::make_shared<View>(gfx::Rect{60, 60, 20, 20});
  window->addSubview(back);
  back->addSubview(middle);
  back->addSubview(hiddenTop);
  middle->addSubview(inert);
  hiddenTop->setHidden(true);
  inert->setUserInteractionEnabled(false);

  struct Case {
    gfx::Point point;
    View* expected;
  };
  // (300, 300) misses back but lies in the window, which takes it; (-1, 5) is outside the window,
  // so nothing does.
  for (const Case& c : std::vector<Case>{{{10, 10}, back.get()},
                                         {{100, 100}, middle.get()},  // not the hidden one above it
                                         {{65, 65}, middle.get()},    // not the inert one
                                         {{300, 300}, window.get()},
                                         {{-1, 5}, nullptr}}) {
    auto hit = window->hitTestAt(c.point);
    EXPECT_EQ(hit.get(), c.expected) << c.point;
  }
  hiddenTop->setHidden(false);
  EXPECT_EQ(window->hitTestAt({100, 100}).get(), hiddenTop.get());
  hiddenTop->setAlpha(0.0);
  // Alpha 0 excludes the view as hiding does, so the touch falls through to middle.
  EXPECT_EQ(window->hitTestAt({100, 100}).get(), middle.get());
}

TEST_F(HitTest, TapRunsTouchUpInsideOfTheControlUnderIt) {
  auto window = makeWindow();
  auto button = std::make_shared<WideTouchButton>();
  button->setFrame({100, 100, 24, 24});
  button->setTitle("Go", kControlStateNormal);
  window->addSubview(button);
  int taps = 0;
  bool highlightedAtTouchDown = false;
  button->addTarget([&](const std::shared_ptr<Control>& c) { highlightedAtTouchDown = c->isHighlighted(); },
                    kControlEventTouchDown);
  button->addTarget([&](const std::shared_ptr<Control>&) { ++taps; }, kControlEventTouchUpInside);

  // tap reports whether a control handled the touch. A tap on the title label still counts for the
  // button.
  EXPECT_TRUE(window->tap({112, 112}));  // on the title label inside the button
  EXPECT_TRUE(window->tap({91, 95}));    // in the extended touch area
  // x 89 is one point left of the extended area's edge at 90.
  EXPECT_FALSE(window->tap({89, 112}));  // just outside it
  EXPECT_EQ(taps, 2);
  // The touch-down target saw the button highlighted, and the highlight is cleared once the tap
  // ends.
  EXPECT_TRUE(highlightedAtTouchDown);
  EXPECT_FALSE(button->isHighlighted());

  button->setEnabled(false);
  EXPECT_FALSE(window->tap({112, 112}));
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_FALSE(window->tap({112, 112}));
  // Neither the disabled nor the hidden button took a tap, so the count stays at 2.
  EXPECT_EQ(taps, 2);
}

TEST_F(HitTest, ButtonStatesFallBackToNormal) {
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setTitle("Off", kControlStateNormal);
  button->setTitle("On", kControlStateSelected);
  button->setTitleColor(gfx::Color::white(), kControlStateNormal);
  button->setTitleColor(gfx::Color::white().withAlpha(0.5), kControlStateHighlighted);
  // States without their own value use the normal one: highlighted has a colour but no title,
  // selected a title but no colour.
  EXPECT_EQ(button->currentTitle(), "Off");
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Off");
  EXPECT_EQ(button->currentTitleColor(), gfx::Color::white().withAlpha(0.5));
  // The title label follows the current state.
  EXPECT_EQ(button->titleLabel()->textColor(), gfx::Color::white().withAlpha(0.5));
  button->setHighlighted(false);
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "On");
  EXPECT_EQ(button->titleLabel()->text(), "On");
  EXPECT_EQ(button->currentTitleColor(), gfx::Color::white());
}

TEST_F(HitTest, ButtonInsetsPlaceImageAboveTitle) {
  // A 24 x 24 image over a 40 x 17 title in a 40 x 41 button, with the insets the tool bars use.
  auto image = gfx::Image::filled({24, 24}, 1.0, 0xFF00FF00u);
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setImage(image, kControlStateNormal);
  button->setTitle("Retake", kControlStateNormal);
  gfx::Size t = button->titleLabel()->intrinsicContentSize();
  // Width is the wider of the image and the title, and height is the title's plus the 24-point
  // image. For a 40 x 17 title that gives 40 x 41.
  button->setFrame({0, 0, std::max(24.0, t.width), t.height + 24});
  // The title moves down by the image's 24 points and left by the full width, and the image moves
  // up by the title's height. The image then ends at y = 0 and the title starts at y = 24.
  button->setTitleEdgeInsets({24, -std::max(24.0, t.width), 0, 0});
  button->setImageEdgeInsets({-t.height, 0, 0, 0});
  button->layoutIfNeeded();
  gfx::Rect img = button->imageView()->frame();
  gfx::Rect title = button->titleLabel()->frame();
  EXPECT_NEAR(img.origin.y, 0.0, 1e-9);
  EXPECT_NEAR(title.origin.y, 24.0, 1e-9);
  EXPECT_NEAR(title.size.height, t.height, 1e-9);
  EXPECT_LE(img.maxY(), title.minY());
}

}  // namespace
}  // namespace ui::testing
