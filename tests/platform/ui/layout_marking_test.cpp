// A window is solved again only when something marked it changed: a settled screen costs no solve
// however often the run loop turns, and every change that moves something still lays it out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/stack_view.h"
#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class LayoutMarkingTest : public UiTest {
 protected:
  // A countdown-like label pinned to the window's safe area top right, a band beside it, and a
  // stack of two bands under them.
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    label = std::make_shared<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(gfx::Font::systemFont(14));
    label->setText("20 s");
    window->addSubview(label);
    band = std::make_shared<View>();
    band->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(band);
    first = std::make_shared<SizedView>(gfx::Size{50, 20});
    second = std::make_shared<SizedView>(gfx::Size{50, 30});
    stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{first, second});
    stack->setAxis(LayoutAxis::Vertical);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(stack);
    bandWidth = band->widthAnchor().constraintEqualToConstant(40);
    LayoutConstraint::activateConstraints({
        label->topAnchor().constraintEqualToAnchor(window->safeAreaLayoutGuide().topAnchor(), 10),
        label->rightAnchor().constraintEqualToAnchor(window->safeAreaLayoutGuide().rightAnchor(), -10),
        band->rightAnchor().constraintEqualToAnchor(label->leftAnchor(), -8),
        band->centerYAnchor().constraintEqualToAnchor(label->centerYAnchor()),
        band->heightAnchor().constraintEqualToConstant(10),
        bandWidth,
        stack->topAnchor().constraintEqualToAnchor(label->bottomAnchor(), 20),
        stack->leftAnchor().constraintEqualToAnchor(window->safeAreaLayoutGuide().leftAnchor()),
    });
    settle();
  }

  void settle() {
    pump();
    window->layoutIfNeeded();
  }

  std::shared_ptr<Window> window;
  std::shared_ptr<Label> label;
  std::shared_ptr<View> band;
  std::shared_ptr<View> first;
  std::shared_ptr<View> second;
  std::shared_ptr<StackView> stack;
  LayoutConstraintPtr bandWidth;
};

TEST_F(LayoutMarkingTest, ASettledWindowIsNotSolvedAgain) {
  const std::size_t solves = LayoutEngine::solveCount();
  const gfx::Rect before = band->frame();
  for (int turn = 0; turn < 5; ++turn) {
    settle();
    Window::layoutAllWindows();
    window->hitTestAt({10, 10});
  }
  EXPECT_EQ(LayoutEngine::solveCount(), solves) << "turns of the run loop";
  // Nor by what changes in another tree.
  auto elsewhere = std::make_shared<View>(gfx::Rect{0, 0, 100, 100});
  elsewhere->addSubview(std::make_shared<View>(gfx::Rect{10, 10, 20, 20}));
  settle();
  EXPECT_EQ(LayoutEngine::solveCount(), solves) << "a change in another tree";
  // Nor by a text that keeps the label's size (the system font's digits are all as wide), or the
  // same text set again.
  label->setText("19 s");
  label->setText("19 s");
  settle();
  EXPECT_EQ(LayoutEngine::solveCount(), solves) << "a text of the same size";
  EXPECT_EQ(band->frame(), before);
}

// Every kind of change still lays the window out: what it moves is where it belongs after the
// next turn of the run loop.
TEST_F(LayoutMarkingTest, EveryChangeThatMovesSomethingLaysTheWindowOutAgain) {
  struct Change {
    std::string what;
    std::function<void()> make;
    std::function<bool()> shows;
  };
  const gfx::Rect labelBefore = label->frame();
  const gfx::Rect bandBefore = band->frame();
  const std::vector<Change> changes = {
      {"a text of another width", [&] { label->setText("9 s"); },
       [&] { return label->frame().width() < labelBefore.width() && band->frame().minX() > bandBefore.minX(); }},
      {"a larger font", [&] { label->setFont(gfx::Font::systemFont(20)); },
       [&] { return label->frame().height() > labelBefore.height(); }},
      {"a constraint's constant", [&] { bandWidth->setConstant(60); }, [&] { return band->frame().width() == 60; }},
      {"a constraint switched off and another on",
       [&] {
         bandWidth->setActive(false);
         band->widthAnchor().constraintEqualToConstant(70)->setActive(true);
       },
       [&] { return band->frame().width() == 70; }},
      {"a view hidden in a stack", [&] { first->setHidden(true); }, [&] { return second->frame().minY() == 0; }},
      {"a view added to a stack",
       [&] {
         stack->addArrangedSubview(std::make_shared<SizedView>(gfx::Size{80, 5}));
       },
       [&] { return stack->frame().width() == 80; }},
      {"the window's safe area overridden",
       [&] {
         window->setSafeAreaInsetsOverride(gfx::EdgeInsets{100, 0, 0, 0});
       },
       [&] { return label->frame().minY() == 110; }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    pump();  // the pass the change scheduled
    EXPECT_TRUE(change.shows()) << "label " << label->frame() << ", band " << band->frame() << ", stack "
                                << stack->frame();
  }
}

// A turn from one landscape to the other keeps the window's bounds and swaps its unsafe edges:
// what hangs on the safe area follows, though nothing was marked.
TEST_F(LayoutMarkingTest, ATurnBetweenTheTwoLandscapesFollowsTheSafeArea) {
  auto screen = Screen::mainScreen();
  screen->setSafeAreaInsets(kOrientationLandscapeHomeRight, {0, 44, 21, 0});
  screen->setSafeAreaInsets(kOrientationLandscapeHomeLeft, {0, 0, 21, 44});
  Device::current().setOrientation(kOrientationLandscapeHomeRight);
  attemptRotationToDeviceOrientation();
  settle();
  EXPECT_EQ(stack->frame().minX(), 44);
  EXPECT_EQ(label->frame().maxX(), window->bounds().maxX() - 10);
  Device::current().setOrientation(kOrientationLandscapeHomeLeft);
  attemptRotationToDeviceOrientation();
  settle();
  EXPECT_EQ(stack->frame().minX(), 0);
  EXPECT_EQ(label->frame().maxX(), window->bounds().maxX() - 44 - 10);
}

}  // namespace
}  // namespace ui::testing
