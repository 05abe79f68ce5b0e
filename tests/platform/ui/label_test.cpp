/*
 * Checks how Label measures its text: intrinsic size from font and text, wrapping when
 * numberOfLines is 0, a width cap from preferredMaxLayoutWidth, and attributed runs. It also
 * checks that each setting which reshapes the text invalidates cached measurements, by comparing a
 * label that measured before the change with one given the same settings from the start. A
 * subclass overriding intrinsicContentSize and drawTextInRect checks that padding flows into both
 * measuring and drawing.
 */
#include "platform/ui/label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

// A label with padding around its text, as the countdown label has.
class PaddedLabel : public Label {
 public:
  // Eight points on the left and right add 16 to the width, and the vertical padding is zero.
  gfx::EdgeInsets padding{0, 8, 0, 8};
  gfx::Rect lastTextRect;
  gfx::Size intrinsicContentSize() const override {
    gfx::Size s = Label::intrinsicContentSize();
    return {s.width + padding.left + padding.right, s.height + padding.top + padding.bottom};
  }
  // The rect is shrunk by the padding before the base class draws into it, and the shrunk rect is
  // stored so the test can check it.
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
  // The measured width is rounded up to whole points.
  EXPECT_EQ(one.width, std::ceil(one.width));  // whole points
  label.setFont(gfx::Font::boldSystemFont(14));
  // A bold font must measure at least as wide as the regular one, with one point of rounding
  // slack.
  EXPECT_GT(label.intrinsicContentSize().width, one.width - 1);

  label.setText("one two three four five six seven eight nine ten");
  label.setNumberOfLines(0);
  gfx::Size wide = label.intrinsicContentSize();
  EXPECT_TRUE(label.hasHeightForWidth());
  // At a third of the one-line width the text needs at least three lines, while at wide.width + 10
  // it fits on one; 2.5 times that height minus 1 leaves room for rounding.
  EXPECT_GT(label.intrinsicHeightForWidth(wide.width / 3), 2.5 * label.intrinsicHeightForWidth(wide.width + 10) - 1);
  label.setPreferredMaxLayoutWidth(wide.width / 2);
  // Capping the layout width at half keeps the measured width within that cap, plus one point of
  // slack.
  EXPECT_LE(label.intrinsicContentSize().width, wide.width / 2 + 1);

  // Attributed runs are measured and shown as they are.
  gfx::AttributedText runs("Back ", gfx::Font::boldSystemFont(18), gfx::Color::black());
  runs.append(gfx::TextRun{"side", gfx::Font::systemFont(12), gfx::Color::white()});
  label.setAttributedText(runs);
  // text() is the characters of all runs joined together: "Back " + "side".
  EXPECT_EQ(label.text(), "Back side");
  EXPECT_EQ(label.displayedText(), runs);
  label.setText("plain");
  // Setting plain text clears the attributed text.
  EXPECT_FALSE(label.attributedText().has_value());
}

// Measured sizes are kept between layout rounds; each change that reshapes the text must be
// measured afresh, compared with a label given the same settings from the start.
TEST(LabelTest, EveryChangeThatReshapesTheTextIsMeasuredAfresh) {
  const std::string wrapping = "one two three four five six seven eight nine ten";
  gfx::AttributedText runs("Back ", gfx::Font::boldSystemFont(18), gfx::Color::black());
  runs.append(gfx::TextRun{"side", gfx::Font::systemFont(12), gfx::Color::white()});
  struct Case {
    const char* name;
    std::function<void(Label&)> change;
  };
  const std::vector<Case> cases = {
      {"longer text", [&](Label& l) { l.setText(wrapping + " eleven twelve"); }},
      {"bigger font", [](Label& l) { l.setFont(gfx::Font::systemFont(22)); }},
      {"one line", [](Label& l) { l.setNumberOfLines(1); }},
      {"two lines", [](Label& l) { l.setNumberOfLines(2); }},
      {"attributed", [&](Label& l) { l.setAttributedText(runs); }},
      {"preferred width", [](Label& l) { l.setPreferredMaxLayoutWidth(90); }},
      {"centred", [](Label& l) { l.setTextAlignment(TextAlignment::Center); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Label changed, fresh;
    // Both labels get the same base settings: 14 pt font, the long text, and unlimited lines.
    for (Label* l : {&changed, &fresh}) {
      l->setFont(gfx::Font::systemFont(14));
      l->setText(wrapping);
      l->setNumberOfLines(0);
    }
    // Only the changed label measures here, filling its cache at width 120, so any stale cached
    // size would differ from the fresh label's.
    static_cast<void>(changed.intrinsicContentSize());
    static_cast<void>(changed.intrinsicHeightForWidth(120));
    c.change(changed);
    c.change(fresh);
    EXPECT_EQ(changed.intrinsicContentSize(), fresh.intrinsicContentSize());
    EXPECT_EQ(changed.intrinsicHeightForWidth(120), fresh.intrinsicHeightForWidth(120));
    // Width 150 differs from the cached 120, so sizeThatFits is also checked at a width that was
    // never cached.
    EXPECT_EQ(changed.sizeThatFits({150, 0}), fresh.sizeThatFits({150, 0}));
  }

  // Attributed text dropped for plain text of the same characters is shown, and measured, plainly.
  Label label;
  label.setAttributedText(runs);
  const gfx::Size attributed = label.intrinsicContentSize();
  label.setText("Back side");
  Label plain;
  plain.setText("Back side");
  EXPECT_EQ(label.intrinsicContentSize(), plain.intrinsicContentSize());
  // This shows the attributed measure really differs, so the equality above cannot hold by
  // accident.
  EXPECT_NE(attributed, plain.intrinsicContentSize());
}

TEST(LabelTest, OverriddenIntrinsicSizeAndTextRect) {
  auto label = std::make_shared<PaddedLabel>();
  label->setFont(gfx::Font::systemFont(14));
  label->setText("20 s");
  Label plain;
  plain.setFont(gfx::Font::systemFont(14));
  plain.setText("20 s");
  // The 16 extra points are the left and right padding of 8 each.
  EXPECT_EQ(label->intrinsicContentSize().width, plain.intrinsicContentSize().width + 16);
  label->setFrame({0, 0, 60, 24});
  auto ctx = gfx::BitmapContext::create({60, 24}, 1.0);
  label->draw(*ctx, label->bounds());
  // Bounds 0,0,60,24 shrunk by 8 on each side give x 8 and width 60 - 16 = 44.
  EXPECT_EQ(label->lastTextRect, (gfx::Rect{8, 0, 44, 24}));
}

}  // namespace
}  // namespace ui::testing
