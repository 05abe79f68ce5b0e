/*
 * Checks font lookup, text measurement and drawing into a bitmap against the fonts installed on
 * the machine, which is why most bounds are ranges and not exact pixels. Widths are compared
 * across size, weight, wrapping and mixed runs. Drawn text is checked by scanning every pixel of a
 * BitmapContext for where the ink lies and what colour it has.
 */
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/bitmap_context.h"

namespace gfx {
namespace {

TEST(FontTest, SystemFontAndNamedLookup) {
  // The system family must be DejaVu Sans, and the second familyExists call shows that family
  // lookup ignores case.
  EXPECT_EQ(Font::systemFont(15).family, "DejaVu Sans");
  EXPECT_TRUE(Font::boldSystemFont(18).bold);
  EXPECT_TRUE(Font::familyExists("DejaVu Sans"));
  EXPECT_TRUE(Font::familyExists("dejavu sans"));
  EXPECT_FALSE(Font::named("No Such Font Family 42", 18).has_value());
  const auto named = Font::named("DejaVu Serif", 12);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->size, 12);
  const Font font = Font::systemFont(20);
  EXPECT_GT(font.lineHeight(), 20);
  EXPECT_LT(font.lineHeight(), 30);
  EXPECT_GT(font.ascender(), 10);
  EXPECT_LT(font.ascender(), font.lineHeight());
}

TEST(TextLayoutTest, MeasuresBySizeWeightAndWrapping) {
  const AttributedText small("Hold the card still", Font::systemFont(14));
  const AttributedText large("Hold the card still", Font::systemFont(28));
  const AttributedText bold("Hold the card still", Font::boldSystemFont(14));
  const Size s = measureText(small);
  EXPECT_GT(s.width, 50);
  // Doubling the point size must roughly double the width, within a slack of 10% of the 14-point
  // width.
  EXPECT_NEAR(measureText(large).width, 2 * s.width, 0.1 * s.width);
  EXPECT_GT(measureText(bold).width, s.width);
  EXPECT_NEAR(s.height, Font::systemFont(14).lineHeight(), 1.0);

  TextLayoutOptions wrapped;
  // Half the one-line width forces at least one break, and numberOfLines 0 puts no cap on lines,
  // so the height must reach two lines, less 1 pixel of slack.
  wrapped.maxWidth = s.width / 2;
  wrapped.numberOfLines = 0;
  const Size w = measureText(small, wrapped);
  EXPECT_LE(w.width, s.width / 2);
  EXPECT_GE(w.height, 2 * s.height - 1);
  wrapped.numberOfLines = 1;  // one line, cut with an ellipsis
  EXPECT_NEAR(measureText(small, wrapped).height, s.height, 0.5);

  // Empty text measures zero wide but still has a positive height.
  EXPECT_EQ(measureText(AttributedText()).width, 0);
  EXPECT_GT(measureText(AttributedText()).height, 0);
}

TEST(TextLayoutTest, RunsKeepTheirOwnFonts) {
  AttributedText mixed("abc", Font::systemFont(14));
  mixed.append(TextRun{"def", Font::systemFont(28), Color::black()});
  EXPECT_EQ(mixed.string(), "abcdef");
  const double width = measureText(mixed).width;
  const double smallOnly = measureText(AttributedText("abcdef", Font::systemFont(14))).width;
  // The 28-point run makes the mixed string more than 1.3 times as wide as all six letters at 14
  // points, which holds only if each run is measured with its own font.
  EXPECT_GT(width, smallOnly * 1.3);
}

TEST(TextLayoutTest, DrawsInItsColourInsideTheRect) {
  auto context = BitmapContext::create({200, 60});
  const Rect box{20, 10, 160, 40};
  drawText(*context, AttributedText("Scan", Font::boldSystemFont(24), Color::fromHexRGB(0xFF0000)), box,
           {.alignment = TextAlignment::Center});
  const PixelBuffer pixels = context->pixels();
  int inked = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const std::uint32_t p = pixels.pixel(x, y);
      if (alphaOf(p) == 0) continue;
      ++inked;
      // Each pixel is tested at its centre, x + 0.5 and y + 0.5, so a pixel on the box's last
      // column or row counts as inside only if its centre is.
      ASSERT_TRUE(box.contains(Point{x + 0.5, y + 0.5})) << x << "," << y;
      // Edge pixels may be partly covered, but pure red text must still leave green at 0 and red
      // at least as strong as blue.
      ASSERT_EQ(greenOf(p), 0);
      ASSERT_GE(redOf(p), blueOf(p));
    }
  }
  EXPECT_GT(inked, 50);
  // Centred: about as much empty space on the left as on the right.
  int left = pixels.width(), right = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (alphaOf(pixels.pixel(x, y)) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  // The box spans x from 20 to 179 inclusive, so the left margin is left - 20 and the right margin
  // is 179 - right, and centred text keeps the two within 4 pixels.
  EXPECT_NEAR(left - 20, 180 - 1 - right, 4);
}

TEST(TextLayoutTest, TextThatIsNotUTF8IsRepairedNotFatal) {
  const AttributedText broken(std::string("ab\xff\xfe"
                                          "cd"),
                              Font::systemFont(14));
  EXPECT_GT(measureText(broken).width, 0);
  auto context = BitmapContext::create({100, 30});
  // Drawing has no assertion here: the test passes if drawText returns normally on the repaired
  // text.
  drawText(*context, broken, {0, 0, 100, 30});
}

}  // namespace
}  // namespace gfx
