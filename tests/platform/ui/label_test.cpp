#include "platform/ui/label.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

// A label with padding around its text, as the countdown label has.
class PaddedLabel : public Label {
 public:
  gfx::EdgeInsets padding{0, 8, 0, 8};
  gfx::Rect lastTextRect;
  gfx::Size intrinsicContentSize() const override {
    gfx::Size s = Label::intrinsicContentSize();
    return {s.width + padding.left + padding.right, s.height + padding.top + padding.bottom};
  }
  void drawTextInRect(gfx::BitmapContext& ctx, const gfx::Rect& rect) override {
    lastTextRect = {rect.origin.x + padding.left, rect.origin.y + padding.top,
                    rect.size.width - padding.left - padding.right, rect.size.height - padding.top - padding.bottom};
    Label::drawTextInRect(ctx, lastTextRect);
  }
};

TEST(LabelTest, MeasuresItsTextAndWraps) {
  Label label;
  EXPECT_EQ(label.intrinsicContentSize(), (gfx::Size{0, 0}));
  EXPECT_FALSE(label.isUserInteractionEnabled());
  label.setFont(gfx::Font::systemFont(14));
  label.setText("20 s");
  gfx::Size one = label.intrinsicContentSize();
  EXPECT_GT(one.width, 10);
  EXPECT_GT(one.height, 10);
  EXPECT_EQ(one.width, std::ceil(one.width));  // whole points
  label.setFont(gfx::Font::boldSystemFont(14));
  EXPECT_GT(label.intrinsicContentSize().width, one.width - 1);

  label.setText("one two three four five six seven eight nine ten");
  label.setNumberOfLines(0);
  gfx::Size wide = label.intrinsicContentSize();
  EXPECT_TRUE(label.hasHeightForWidth());
  EXPECT_GT(label.intrinsicHeightForWidth(wide.width / 3), 2.5 * label.intrinsicHeightForWidth(wide.width + 10) - 1);
  label.setPreferredMaxLayoutWidth(wide.width / 2);
  EXPECT_LE(label.intrinsicContentSize().width, wide.width / 2 + 1);

  // Attributed runs are measured and shown as they are.
  gfx::AttributedText runs("Back ", gfx::Font::boldSystemFont(18), gfx::Color::black());
  runs.append(gfx::TextRun{"side", gfx::Font::systemFont(12), gfx::Color::white()});
  label.setAttributedText(runs);
  EXPECT_EQ(label.text(), "Back side");
  EXPECT_EQ(label.displayedText(), runs);
  label.setText("plain");
  EXPECT_FALSE(label.attributedText().has_value());
}

TEST(LabelTest, OverriddenIntrinsicSizeAndTextRect) {
  auto label = std::make_shared<PaddedLabel>();
  label->setFont(gfx::Font::systemFont(14));
  label->setText("20 s");
  Label plain;
  plain.setFont(gfx::Font::systemFont(14));
  plain.setText("20 s");
  EXPECT_EQ(label->intrinsicContentSize().width, plain.intrinsicContentSize().width + 16);
  label->setFrame({0, 0, 60, 24});
  auto ctx = gfx::BitmapContext::create({60, 24}, 1.0);
  label->draw(*ctx, label->bounds());
  EXPECT_EQ(label->lastTextRect, (gfx::Rect{8, 0, 44, 24}));
}

}  // namespace
}  // namespace ui::testing
