// The one-line label that shrinks before it cuts: the share of its size it is drawn at for the
// room it gets, never below its smallest share, and never for a label that may wrap.
#include "screens/VEKOXUFittingLabel.h"

#include "tests/screens/screens_test_support.h"

namespace {

using VEKOXUFittingLabelTest = screens_testing::ScreensTest;

TEST_F(VEKOXUFittingLabelTest, ShrinksToTheRoomDownToItsSmallestShare) {
  VEKOXUFittingLabel label(0.7);
  label.setFont(gfx::Font::boldSystemFont(18));
  label.setText("Scan your document");
  const double natural = label.intrinsicContentSize().width;
  struct Case {
    double room;
    long lines;
    double scale;
  };
  const Case cases[] = {
      {natural + 10, 1, 1.0},   // fits
      {natural, 1, 1.0},        // just fits
      {natural * 0.8, 1, 0.8},  // shrinks to the room
      {natural * 0.5, 1, 0.7},  // no smaller than its smallest share; the rest is cut
      {natural * 0.5, 0, 1.0},  // a wrapping label wraps instead
      {0, 1, 1.0},              // no room at all: nothing to fit to
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    label.setNumberOfLines(c.lines);
    EXPECT_NEAR(label.scaleForWidth(c.room), c.scale, 0.01);
  }
  // Its natural size stays the full-size text's, so the layout gives it all the room there is.
  label.setNumberOfLines(1);
  EXPECT_EQ(label.intrinsicContentSize().width, natural);
  EXPECT_EQ(VEKOXUFittingLabel(-1).minimumScaleFactor(), 0.1);
  EXPECT_EQ(VEKOXUFittingLabel(7).minimumScaleFactor(), 1.0);
}

}  // namespace
