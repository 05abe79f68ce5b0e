// The padded label: natural size grown by the padding, text drawn inside it.
#include "screens/VEKOXULabel.h"

#include "tests/screens/screens_test_support.h"

namespace {

using VEKOXULabelTest = screens_testing::ScreensTest;

TEST_F(VEKOXULabelTest, PaddingWidensTheNaturalSize) {
  VEKOXULabel padded;
  ui::Label plain;
  // Both labels get the same font and text, so the plain label's natural size is the baseline.
  for (auto* label : {static_cast<ui::Label*>(&padded), &plain}) {
    label->setFont(VEKOXUCommUtil::fontWithSize(14, false));
    label->setText("20 s");
  }
  EXPECT_EQ(padded.padding(), gfx::EdgeInsets{});
  EXPECT_EQ(padded.intrinsicContentSize(), plain.intrinsicContentSize());
  // The order is top, left, bottom, right, so the width grows by 8 + 8 = 16 and the height by 1 +
  // 3 = 4.
  padded.setPadding({1, 8, 3, 8});
  const gfx::Size base = plain.intrinsicContentSize();
  EXPECT_EQ(padded.intrinsicContentSize(), (gfx::Size{base.width + 16, base.height + 4}));
}

}  // namespace
