// The label that shrinks before it cuts: the share of its size it is drawn at for the room it
// gets, never below its smallest share; a label of two lines that shrinks on one line as far as
// it may, then wraps between words, then shrinks again; never a label of any number of lines.
#include "screens/VEKOXUFittingLabel.h"

#include <cmath>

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
      {natural * 0.5, 0, 1.0},  // a label of any number of lines wraps instead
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

TEST_F(VEKOXUFittingLabelTest, TwoLinesShrinkThenWrapBetweenWordsThenShrinkAgain) {
  VEKOXUFittingLabel label(0.7);
  label.setFont(gfx::Font::boldSystemFont(18));
  label.setText("Scannez votre document");
  label.setNumberOfLines(2);
  const double natural = label.intrinsicContentSize().width;
  const double oneLineHeight = label.font().lineHeight();
  auto lineCount = [&](double width) {
    return std::lround(label.intrinsicHeightForWidth(width) / (oneLineHeight * label.scaleForWidth(width)));
  };
  // A little short of room: one line, a little smaller.
  EXPECT_NEAR(label.scaleForWidth(natural * 0.9), 0.9, 0.01);
  EXPECT_EQ(lineCount(natural * 0.9), 1);
  // Too short for one line at its smallest: two lines at full size.
  const double wrapped = natural * 0.6;
  EXPECT_EQ(label.scaleForWidth(wrapped), 1.0);
  EXPECT_EQ(lineCount(wrapped), 2);
  // Too short for its longest word: two lines, smaller, no word broken.
  const double word = gfx::measureText(gfx::AttributedText("document", label.font()), {}).width;
  const double scale = label.scaleForWidth(word * 0.8);
  EXPECT_LT(scale, 0.81);
  EXPECT_GE(scale, 0.7);
  EXPECT_EQ(lineCount(word * 0.8), 2);
  gfx::TextLayoutOptions unbroken;
  unbroken.maxWidth = word * 0.8;
  unbroken.numberOfLines = 0;
  unbroken.breakWords = false;
  EXPECT_LE(gfx::measureText(label.textFittedToWidth(word * 0.8), unbroken).width, word * 0.8);
  // Never below its smallest share; what still does not fit is cut.
  EXPECT_EQ(label.scaleForWidth(word * 0.3), 0.7);
}

}  // namespace
