/*
 * Tests Rect and AffineTransform arithmetic: negative sizes read in standardised form, and the
 * null rect absorbs operations. Insets give null when a side goes negative, and rounding goes
 * outward. Also covered are intersection, union, containment, aspect-fit, and transform
 * composition, inversion and rect mapping.
 */
#include "platform/graphics/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace gfx {
namespace {

TEST(RectTest, NegativeSizesReadAsTheirStandardisedForm) {
  const Rect r(10, 20, -4, -6);
  // x 10 with width -4 spans 6 to 10, and y 20 with height -6 spans 14 to 20.
  EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.width(), 4);
  EXPECT_TRUE(r.contains(Point{7, 15}));
}

TEST(RectTest, NullRectIsNullEmptyAndAbsorbsOperations) {
  const Rect null = Rect::null();
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(null.isEmpty());
  EXPECT_FALSE(Rect::zero().isNull());
  EXPECT_TRUE(Rect::zero().isEmpty());
  EXPECT_TRUE(null.offsetBy(1, 1).isNull());
  EXPECT_TRUE(null.integral().isNull());
  EXPECT_TRUE(null.insetBy(-5, -5).isNull());
  EXPECT_TRUE(null.intersection(Rect(0, 0, 10, 10)).isNull());
  EXPECT_EQ(null.unionWith(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
  EXPECT_EQ(Rect(1, 2, 3, 4).unionWith(null), Rect(1, 2, 3, 4));
  EXPECT_FALSE(null.contains(Point{0, 0}));
}

TEST(RectTest, InsetThatLeavesANegativeSideGivesTheNullRect) {
  struct Case {
    Rect rect;
    EdgeInsets insets;
    Rect expected;
  };
  // Insets are read as top, left, bottom, right: (5,10,15,20) on 100 by 50 gives x 10, y 5, width
  // 100-10-20 = 70 and height 50-5-15 = 30. Negative insets grow the rect, and a negative rect is
  // standardised before the inset.
  const Case cases[] = {
      {{0, 0, 100, 50}, {5, 10, 15, 20}, {10, 5, 70, 30}},  {{0, 0, 100, 50}, {-5, -5, -5, -5}, {-5, -5, 110, 60}},
      {{0, 0, 100, 50}, {25, 0, 25, 0}, {0, 25, 100, 0}},  // exactly zero is kept
      {{0, 0, 100, 50}, {30, 0, 30, 0}, Rect::null()},      {{0, 0, 100, 50}, {0, 60, 0, 41}, Rect::null()},
      {{100, 50, -100, -50}, {5, 5, 5, 5}, {5, 5, 90, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rect.insetBy(c.insets), c.expected) << c.rect << " inset by " << c.insets;
  }
  EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
  // Insetting 6 on each side of a width of 10 leaves -2, so the result is null.
  EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
}

TEST(RectTest, IntegralRoundsOutward) {
  // Minimum edges are floored and maximum edges are ceiled, so x 0.5 to 10.6 becomes 0 to 11.
  EXPECT_EQ(Rect(0.5, 1.2, 10.1, 3.3).integral(), Rect(0, 1, 11, 4));
  EXPECT_EQ(Rect(-0.5, -1.5, 1.0, 1.0).integral(), Rect(-1, -2, 2, 2));
  EXPECT_EQ(Rect(3, 4, 5, 6).integral(), Rect(3, 4, 5, 6));
  // The rect is first standardised to (8.5, 8.5, 2, 2); rounding 8.5 to 10.5 outward gives 8 to
  // 11, a side of 3.
  EXPECT_EQ(Rect(10.5, 10.5, -2.0, -2.0).integral(), Rect(8, 8, 3, 3));
}

TEST(RectTest, IntersectionUnionAndContainment) {
  const Rect a(0, 0, 10, 10);
  EXPECT_EQ(a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
  EXPECT_TRUE(a.intersection(Rect(20, 20, 5, 5)).isNull());
  // Rectangles that only touch meet in a line: not null, but empty and not intersecting.
  const Rect touching = a.intersection(Rect(10, 0, 5, 5));
  EXPECT_FALSE(touching.isNull());
  EXPECT_TRUE(touching.isEmpty());
  EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5)));
  EXPECT_TRUE(a.intersects(Rect(9, 9, 5, 5)));

  EXPECT_EQ(a.unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));

  EXPECT_TRUE(a.contains(Point{0, 0}));
  EXPECT_FALSE(a.contains(Point{10, 5}));  // the far edges are outside
  EXPECT_TRUE(a.contains(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(a.contains(Rect(2, 2, 9, 8)));
}

TEST(RectTest, AspectRatioInsideFitsAndCentres) {
  // 1000 by 500 fitted into 300 by 300 is 300 by 150, centred at y 75. 500 by 1000 is 150 by 300,
  // at x 10 + 75 = 85.
  EXPECT_EQ(rectWithAspectRatioInside({1000, 500}, Rect(0, 0, 300, 300)), Rect(0, 75, 300, 150));
  EXPECT_EQ(rectWithAspectRatioInside({500, 1000}, Rect(10, 0, 300, 300)), Rect(85, 0, 150, 300));
  EXPECT_TRUE(rectWithAspectRatioInside({0, 10}, Rect(0, 0, 10, 10)).isNull());
  EXPECT_TRUE(rectWithAspectRatioInside({std::numeric_limits<double>::quiet_NaN(), 1}, Rect(0, 0, 10, 10)).isNull());
}

TEST(AffineTransformTest, ComposesInvertsAndMapsRects) {
  const AffineTransform t = AffineTransform::scaling(2, 3).concat(AffineTransform::translation(10, 20));
  // concat applies the scaling first and then the translation, so (1,1) goes to (2,3) and then to
  // (12,23).
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
  const Point back = t.inverted().apply(Point{12, 23});
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 1, 1e-12);
  // translatedBy applies the translation first, like the platform's.
  EXPECT_EQ(AffineTransform::scaling(2, 2).translatedBy(1, 1).apply(Point{0, 0}), (Point{2, 2}));

  const Rect turned = AffineTransform::rotation(std::numbers::pi / 2).apply(Rect(0, 0, 4, 2));
  // A quarter turn of (0,0,4,2) gives a bounding box from x -2 to 0, with the sides swapped.
  EXPECT_NEAR(turned.minX(), -2, 1e-12);
  EXPECT_NEAR(turned.width(), 2, 1e-12);
  EXPECT_NEAR(turned.height(), 4, 1e-12);
  // A singular transform has no inverse and is returned as it is.
  EXPECT_EQ(AffineTransform::scaling(0, 1).inverted(), AffineTransform::scaling(0, 1));
}

}  // namespace
}  // namespace gfx
