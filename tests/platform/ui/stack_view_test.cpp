/*
 * Checks how StackView places its arranged items. Each test pins a stack into a shown window, or
 * leaves its size to its content, and lays out once. It then compares item frames, which are in
 * the stack's own coordinates.
 */
#include "platform/ui/stack_view.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class StackViewTest : public UiTest {
 protected:
  // Turning off autoresizing translation leaves only the four constraints to set the frame: left
  // and top offset from the window by frame.origin, and width and height fixed to frame.size.
  std::shared_ptr<StackView> stackIn(Window& window, gfx::Rect frame, std::vector<std::shared_ptr<View>> items) {
    auto stack = std::make_shared<StackView>(items);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    window.addSubview(stack);
    LayoutConstraint::activateConstraints({
        stack->leftAnchor().constraintEqualToAnchor(window.leftAnchor(), frame.origin.x),
        stack->topAnchor().constraintEqualToAnchor(window.topAnchor(), frame.origin.y),
        stack->widthAnchor().constraintEqualToConstant(frame.size.width),
        stack->heightAnchor().constraintEqualToConstant(frame.size.height),
    });
    return stack;
  }
  // The stack sees the given size as the item's natural size.
  static std::shared_ptr<SizedView> item(double w, double h) { return std::make_shared<SizedView>(gfx::Size{w, h}); }
};

TEST_F(StackViewTest, FillEquallySharesTheRowAfterSpacing) {
  auto window = makeWindow();
  auto a = item(50, 42), b = item(90, 17);
  auto stack = stackIn(*window, {10, 20, 300, 42}, {a, b});
  stack->setDistribution(StackViewDistribution::FillEqually);
  stack->setSpacing(21);
  window->layoutIfNeeded();
  // Two items share 300 less the 21 spacing: (300 - 21) / 2 = 139.5 each, so b starts at 139.5 +
  // 21 = 160.5. b's natural height of 17 is stretched to the stack's 42.
  expectFrame(*a, {0, 0, 139.5, 42});
  expectFrame(*b, {160.5, 0, 139.5, 42});
}

TEST_F(StackViewTest, FillStretchesTheItemThatHugsLeast) {
  auto window = makeWindow();
  auto a = item(50, 20), b = item(80, 20);
  b->setContentHuggingPriority(200, LayoutAxis::Horizontal);
  auto stack = stackIn(*window, {0, 0, 300, 20}, {a, b});
  stack->setSpacing(10);
  window->layoutIfNeeded();
  // b gets hugging priority 200 and takes the spare width, while a keeps its natural 50. b is 300
  // - 50 - 10 = 240 wide and starts at 50 + 10 = 60.
  expectFrame(*a, {0, 0, 50, 20});
  expectFrame(*b, {60, 0, 240, 20});
}

TEST_F(StackViewTest, EqualSpacingWithCentredItemsInAColumn) {
  auto window = makeWindow();
  auto a = item(40, 30), b = item(60, 30), c = item(20, 30);
  auto stack = stackIn(*window, {0, 100, 100, 200}, {a, b, c});
  stack->setAxis(LayoutAxis::Vertical);
  stack->setDistribution(StackViewDistribution::EqualSpacing);
  stack->setAlignment(StackViewAlignment::Center);
  window->layoutIfNeeded();
  // Three 30-point items leave 200 - 90 = 110 points, split into two gaps of 55, giving y = 0, 85
  // and 170. Each item is centred in the 100-point width, e.g. a at (100 - 40) / 2 = 30.
  expectFrame(*a, {30, 0, 40, 30});
  expectFrame(*b, {20, 85, 60, 30});
  expectFrame(*c, {40, 170, 20, 30});
}

TEST_F(StackViewTest, HiddenAndRemovedItemsTakeNoRoom) {
  auto window = makeWindow();
  auto a = item(50, 20), b = item(50, 20), c = item(50, 20);
  auto stack = stackIn(*window, {0, 0, 300, 20}, {a, b, c});
  stack->setDistribution(StackViewDistribution::FillEqually);
  b->setHidden(true);
  window->layoutIfNeeded();
  expectFrame(*a, {0, 0, 150, 20});
  expectFrame(*c, {150, 0, 150, 20});
  b->setHidden(false);
  stack->removeArrangedSubview(a);
  window->layoutIfNeeded();
  // removeArrangedSubview stops a being laid out but keeps it among the stack's subviews.
  EXPECT_EQ(a->superviewPointer(), stack.get());  // still a subview
  expectFrame(*b, {0, 0, 150, 20});
  expectFrame(*c, {150, 0, 150, 20});
  stack->insertArrangedSubview(a, 0);
  window->layoutIfNeeded();
  // With a inserted at index 0 there are three arranged items again, so each gets 300 / 3 = 100.
  expectFrame(*a, {0, 0, 100, 20});
  ASSERT_EQ(stack->arrangedSubviews().size(), 3u);
  EXPECT_EQ(stack->arrangedSubviews().front(), a);
}

TEST_F(StackViewTest, ColumnHugsItsContentWhenNothingSizesIt) {
  auto window = makeWindow();
  auto a = item(80, 20), b = item(120, 34);
  auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{a, b});
  stack->setAxis(LayoutAxis::Vertical);
  stack->setAlignment(StackViewAlignment::Center);
  stack->setSpacing(12);
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->addSubview(stack);
  LayoutConstraint::activateConstraints({stack->centerXAnchor().constraintEqualToAnchor(window->centerXAnchor()),
                                         stack->bottomAnchor().constraintEqualToAnchor(window->topAnchor(), 300)});
  window->layoutIfNeeded();
  // Only position is constrained, so the content sets the size: height 20 + 12 + 34 = 66, width
  // the widest item, 120. The top is 300 - 66 = 234, and x = 375 / 2 - 60 = 127.5. Inside, a sits
  // at (120 - 80) / 2 = 20 and b at 20 + 12 = 32.
  expectFrame(*stack, {127.5, 234, 120, 66});
  expectFrame(*a, {20, 0, 80, 20});
  expectFrame(*b, {0, 32, 120, 34});
}

}  // namespace
}  // namespace ui::testing
