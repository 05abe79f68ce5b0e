// The preview page's toolbar: each layout built once and swapped on rotation, taps reported only
// through callbacks that are set.
#include "screens/VEKOXURetakeToolbar.h"

#include "tests/screens/screens_test_support.h"

namespace {

using VEKOXURetakeToolbarTest = screens_testing::ScreensTest;

TEST_F(VEKOXURetakeToolbarTest, LayoutsAreBuiltOnceAndSwapped) {
  auto bar = std::make_shared<VEKOXURetakeToolbar>(true);
  EXPECT_FALSE(bar->isPortrait());
  EXPECT_TRUE(bar->subviews().empty());
  bar->setPortrait(true);
  const auto row = bar->porStackView();
  bar->setPortrait(true);
  EXPECT_EQ(bar->subviews().size(), 1u);
  bar->setPortrait(false);
  EXPECT_EQ(row->superview(), nullptr);
  ASSERT_NE(bar->lanStackView(), nullptr);
  EXPECT_EQ(bar->lanStackView()->superview(), bar);
  bar->setPortrait(true);
  EXPECT_EQ(bar->porStackView(), row);
  EXPECT_EQ(bar->subviews(), std::vector<ui::ViewPtr>{row});

  int retakes = 0;
  int continues = 0;
  auto tap = [&](std::size_t index) {
    auto button = std::dynamic_pointer_cast<ui::Control>(row->arrangedSubviews().at(index));
    button->sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  };
  tap(0);  // no callbacks yet: nothing happens
  bar->setTapRetakeBtnBlk([&](const auto&) { ++retakes; });
  bar->setTapContinueBtnBlk([&](const auto&) { ++continues; });
  tap(0);
  tap(1);
  EXPECT_EQ(retakes, 1);
  EXPECT_EQ(continues, 1);
}

}  // namespace
