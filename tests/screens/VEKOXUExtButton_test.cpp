/*
 * Checks the hit test of a button whose touch area grows to an extension size. Each case makes a
 * fresh button, gives it a frame and an extension, and compares pointInside for a point in the
 * button's own coordinates with the expected answer. Each axis grows by half of the extension
 * minus the button's size, and the right and bottom ends are excluded.
 */
#include "screens/VEKOXUExtButton.h"

#include <gtest/gtest.h>

namespace {

// One hit-test case. The name is streamed into the failure message so that a failing row can be
// told apart.
struct TouchCase {
  const char* name;
  gfx::Size buttonSize;
  gfx::Size touchExtSize;
  gfx::Point point;
  bool inside;
};

TEST(VEKOXUExtButton, TouchAreaGrowsEvenlyUpToTheExtensionSize) {
  const TouchCase cases[] = {
      // 24 x 24 with (44, 40): 10 points more left and right, 8 above and below.
      {"left edge of the grown area", {24, 24}, {44, 40}, {-10, 12}, true},
      {"just past the left", {24, 24}, {44, 40}, {-10.01, 12}, false},
      {"right end excluded", {24, 24}, {44, 40}, {34, 12}, false},
      {"just inside the right", {24, 24}, {44, 40}, {33.99, 12}, true},
      {"top of the grown area", {24, 24}, {44, 40}, {12, -8}, true},
      {"above it", {24, 24}, {44, 40}, {12, -8.01}, false},
      {"bottom end excluded", {24, 24}, {44, 40}, {12, 32}, false},
      {"corner of the grown area", {24, 24}, {44, 40}, {-10, -8}, true},
      // No extension, or one smaller than the button: exactly the bounds.
      {"no extension inside", {24, 24}, {0, 0}, {0, 0}, true},
      {"no extension outside", {24, 24}, {0, 0}, {-0.5, 12}, false},
      {"smaller extension keeps bounds", {60, 30}, {44, 20}, {-1, 10}, false},
      {"smaller extension inside", {60, 30}, {44, 20}, {59.5, 29.5}, true},
      // Grown in one direction only.
      {"wider only: x grows", {24, 24}, {44, 10}, {-9, 5}, true},
      {"wider only: y stays", {24, 24}, {44, 10}, {5, -1}, false},
  };
  // A new button for each case, so no extension set by an earlier row carries over.
  for (const auto& c : cases) {
    VEKOXUExtButton button;
    // The origin at 100, 100 has no effect on the results: pointInside is asked in the button's
    // own coordinates, where -10 is left of its edge.
    button.setFrame({100, 100, c.buttonSize.width, c.buttonSize.height});
    button.setTouchExtSize(c.touchExtSize);
    EXPECT_EQ(button.pointInside(c.point), c.inside) << c.name;
  }
}

}  // namespace
