/*
 * Exercises BitmapContext, a drawing surface whose calls take point coordinates and are rasterised
 * at the scale given to create, so each check reads pixels at point times scale. The tests cover
 * refused sizes, fills, strokes, clears, rounded and even-odd paths, the saveState/restoreState
 * stack with alpha and translation, and redrawImage, which stretches an image, upright, into a new
 * size.
 */
#include "platform/graphics/bitmap_context.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/platform/graphics/pixel_pattern.h"

namespace gfx {
namespace {

TEST(BitmapContextTest, SizeScaleAndRefusedSizes) {
  auto context = BitmapContext::create({10.5, 4}, 2.0);
  ASSERT_TRUE(context);
  // Pixel sides are points times scale: 10.5 by 4 at scale 2.0 gives 21 by 8.
  EXPECT_EQ(context->pixelWidth(), 21);
  EXPECT_EQ(context->pixelHeight(), 8);
  const ImagePtr image = context->makeImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->scale(), 2.0);
  EXPECT_EQ(image->size(), (Size{10.5, 4}));
  EXPECT_EQ(image->pixels().pixel(0, 0), 0u);  // starts transparent
  // With the third create argument set, the surface starts opaque black instead of transparent.
  EXPECT_EQ(BitmapContext::create({4, 4}, 1.0, true)->pixels().pixel(1, 1), 0xFF000000u);

  EXPECT_FALSE(BitmapContext::create({0, 10}));
  EXPECT_FALSE(BitmapContext::create({10, 10}, 0.0));
  // A side of 1e9 points is refused as too large, just as zero sides, zero scale and NaN are.
  EXPECT_FALSE(BitmapContext::create({1e9, 10}));
  EXPECT_FALSE(BitmapContext::create({std::numeric_limits<double>::quiet_NaN(), 10}));
}

TEST(BitmapContextTest, FillsStrokesAndClearsInPoints) {
  auto context = BitmapContext::create({20, 20}, 2.0);
  context->setFillColor(Color::fromHexRGB(0x30B043));
  context->fillRect({5, 5, 10, 10});
  context->clearRect({9, 9, 2, 2});
  const PixelBuffer pixels = context->pixels();
  // At scale 2 the rect (5,5,10,10) covers pixels 10 to 29 and the clear (9,9,2,2) covers pixels
  // 18 to 21, so pixel 20 falls in the hole.
  EXPECT_EQ(pixels.pixel(12, 12), 0xFF30B043u);  // point (6, 6)
  EXPECT_EQ(pixels.pixel(8, 8), 0u);             // point (4, 4), outside
  EXPECT_EQ(pixels.pixel(30, 30), 0u);           // point (15, 15): the far edge is outside
  EXPECT_EQ(pixels.pixel(20, 20), 0u);           // cleared

  auto lines = BitmapContext::create({10, 10});
  lines->setStrokeColor(Color::white());
  lines->setLineWidth(2);
  lines->strokeLine({0, 5}, {10, 5});
  // A 2-point line along y = 5 covers y 4 to 6, so row 4 is painted and row 2 is not.
  EXPECT_EQ(lines->pixels().pixel(3, 4), 0xFFFFFFFFu);
  EXPECT_EQ(lines->pixels().pixel(3, 2), 0u);
}

TEST(BitmapContextTest, RoundedRectLeavesCornersEmpty) {
  auto context = BitmapContext::create({40, 40});
  context->setFillColor(Color::black());
  context->fillRoundedRect({0, 0, 40, 40}, 12);
  const PixelBuffer pixels = context->pixels();
  EXPECT_EQ(pixels.pixel(0, 0), 0u);
  EXPECT_EQ(pixels.pixel(39, 39), 0u);
  EXPECT_EQ(pixels.pixel(20, 0), 0xFF000000u);
  EXPECT_EQ(pixels.pixel(20, 20), 0xFF000000u);
  // A radius beyond half the side gives a circle, not a broken path.
  auto circle = BitmapContext::create({10, 10});
  circle->fillRoundedRect({0, 0, 10, 10}, 100);
  EXPECT_EQ(circle->pixels().pixel(5, 5), 0xFF000000u);
  EXPECT_EQ(circle->pixels().pixel(0, 0), 0u);
}

TEST(BitmapContextTest, EvenOddFillPaintsOnlyTheBandBetweenTwoRects) {
  auto context = BitmapContext::create({20, 20});
  const Rect outer{0, 0, 20, 20};
  Path band = Path::rect(outer);
  band.addRect(outer.insetBy(2, 2));
  // Even-odd counts crossings of both rects, so only the 2-point frame between them is painted.
  context->fillPath(band, FillRule::EvenOdd);
  EXPECT_EQ(context->pixels().pixel(1, 10), 0xFF000000u);
  EXPECT_EQ(context->pixels().pixel(10, 10), 0u);
  context->fillPath(band);  // non-zero: both rects wind the same way, so all is inside
  EXPECT_EQ(context->pixels().pixel(10, 10), 0xFF000000u);
}

TEST(BitmapContextTest, StateSaveRestoreAndAlpha) {
  auto context = BitmapContext::create({10, 10});
  context->setFillColor(Color::white());
  context->saveState();
  context->setFillColor(Color::black());
  context->setAlpha(0.5);
  context->translate(5, 0);
  context->fillRect({0, 0, 5, 5});
  context->restoreState();
  context->restoreState();  // unbalanced: ignored
  context->fillRect({0, 5, 5, 5});
  const PixelBuffer pixels = context->pixels();
  // The black fill used alpha 0.5 and was shifted 5 points right, so it lands on x 5 to 9 with
  // premultiplied alpha 128. The restore brought back white, full alpha and no shift for the
  // second fill.
  EXPECT_EQ(pixels.pixel(7, 2), argb32(128, 0, 0, 0));
  EXPECT_EQ(pixels.pixel(2, 7), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.pixel(2, 2), 0u);
}

TEST(BitmapContextTest, DrawImageStretchesIntoTheRect) {
  PixelBuffer halves(2, 1);
  halves.setPixel(0, 0, 0xFFFF0000);
  halves.setPixel(1, 0, 0xFF0000FF);
  const ImagePtr image = Image::create(halves);
  const ImagePtr redrawn = redrawImage(*image, {20, 4});
  ASSERT_TRUE(redrawn);
  EXPECT_EQ(redrawn->size(), (Size{20, 4}));
  // The 2 by 1 source is stretched to 20 by 4, so its left pixel fills the left half and its right
  // pixel fills the right half.
  EXPECT_EQ(redrawn->pixels().pixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(redrawn->pixels().pixel(18, 3), 0xFF0000FFu);
  // Padding at the edges: the picture's border does not fade into transparency.
  EXPECT_EQ(alphaOf(redrawn->pixels().pixel(0, 0)), 255);
  EXPECT_EQ(alphaOf(redrawn->pixels().pixel(19, 3)), 255);
}

TEST(BitmapContextTest, RedrawShrinksUprightWithoutChangingFlatColours) {
  // Left half red, right half blue, stored a quarter turn from how it is shown.
  PixelBuffer halves(40, 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 40; ++x) halves.setPixel(x, y, y < 50 ? 0xFFFF0000u : 0xFF0000FFu);
  }
  // Shown turned clockwise: stored top (red) is on the right.
  const ImagePtr turned = Image::create(halves, 1.0, ImageOrientation::Right);
  const ImagePtr small = redrawImage(*turned, {25, 10});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (Size{25, 10}));
  // Turned right, the 40 by 100 store shows as 100 by 40, so 25 by 10 keeps its shape. Blue lies
  // on the left, red on the right, and the corner pixel is still fully blue.
  EXPECT_EQ(small->pixels().pixel(2, 5), 0xFF0000FFu);
  EXPECT_EQ(small->pixels().pixel(22, 5), 0xFFFF0000u);
  EXPECT_EQ(small->pixels().pixel(0, 0), 0xFF0000FFu);
  EXPECT_FALSE(redrawImage(*turned, {0, 10}));
}

}  // namespace
}  // namespace gfx
