/*
 * Checks the image helpers of VEKOXUImgUtil: cropping a frame whose display orientation differs
 * from its storage, redrawing to a size with or without keeping the aspect ratio, mapping a rect
 * from an aspect-fill view into picture coordinates, and JPEG encoding to base64. The pixel
 * pattern below encodes each pixel's position in its colour, so a test can read back which source
 * pixel landed where after a crop or a turn.
 */
#include "common/VEKOXUImgUtil.h"

#include "platform/graphics/base64.h"
#include "platform/graphics/jpeg_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Every pixel says where it is: red = x mod 256, green = y mod 256, blue = the high bits.
gfx::PixelBuffer positionPattern(int width, int height) {
  gfx::PixelBuffer pixels(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red and green hold the low eight bits of x and y, and blue packs their next four bits, x
      // in the low nibble and y in the high one, so positions up to 4095 read back. For example, x
      // = 300 and y = 10 give red 44, green 10 and blue 1.
      pixels.setPixel(x, y,
                      gfx::argb32(255, static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(y & 0xFF),
                                  static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4))));
    }
  }
  return pixels;
}

gfx::Point positionOf(std::uint32_t pixel) {
  // Inverse of positionPattern: the blue nibbles restore the bits above the low eight of each
  // coordinate.
  const int high = gfx::blueOf(pixel);
  return {static_cast<double>(gfx::redOf(pixel) | ((high & 0x0F) << 8)),
          static_cast<double>(gfx::greenOf(pixel) | ((high >> 4) << 8))};
}

// Compares field by field within 1e-9, since rects derived through floating division rarely match
// exactly.
void expectRectNear(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << actual;
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << actual;
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << actual;
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << actual;
}

TEST(VEKOXUImgUtil, CropWithOrientationRightSwapsCoordinatesAndSides) {
  const gfx::ImagePtr frame = gfx::Image::create(positionPattern(1000, 800));
  // The rect is given in the frame's displayed size of 800 × 1000, while the frame is stored as
  // 1000 × 800. Coordinates and sides therefore swap, and the cut takes stored x 50..349 and y
  // 100..499, which is 300 × 400 pixels.
  const gfx::ImagePtr cut =
      VEKOXUImgUtil::cropImageRef(frame, gfx::ImageOrientation::Right, {800, 1000}, {100, 50, 400, 300});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixelWidth(), 300);
  EXPECT_EQ(cut->pixelHeight(), 400);
  EXPECT_EQ(positionOf(cut->pixels().pixel(0, 0)), (gfx::Point{50, 100}));
  EXPECT_EQ(positionOf(cut->pixels().pixel(299, 399)), (gfx::Point{349, 499}));
  // Shown turned as the frame was.
  EXPECT_EQ(cut->orientation(), gfx::ImageOrientation::Right);
  EXPECT_EQ(cut->scale(), 1.0);
  // The returned size is in display terms, so the swapped pixel sides read back as 400 × 300.
  EXPECT_EQ(cut->size(), (gfx::Size{400, 300}));
}

TEST(VEKOXUImgUtil, CropWithOrientationUpOrDownCutsTheRectAsGiven) {
  const gfx::ImagePtr frame = gfx::Image::create(positionPattern(1000, 800), 3.0);
  for (gfx::ImageOrientation o : {gfx::ImageOrientation::Up, gfx::ImageOrientation::Down}) {
    // Up and Down use the rect unchanged, and the result has scale 1 whatever the frame's scale
    // was.
    const gfx::ImagePtr cut = VEKOXUImgUtil::cropImageRef(frame, o, {1000, 800}, {100, 50, 400, 300});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pixelWidth(), 400);
    EXPECT_EQ(cut->pixelHeight(), 300);
    EXPECT_EQ(positionOf(cut->pixels().pixel(0, 0)), (gfx::Point{100, 50}));
    EXPECT_EQ(cut->orientation(), o);
    EXPECT_EQ(cut->scale(), 1.0);
  }
}

TEST(VEKOXUImgUtil, CropRoundsOutwardClipsAndGivesNothingWhenItMisses) {
  const gfx::ImagePtr frame = gfx::Image::create(positionPattern(100, 100));
  const gfx::ImagePtr fractional =
      VEKOXUImgUtil::cropImageRef(frame, gfx::ImageOrientation::Up, {100, 100}, {10.5, 10.5, 20, 20});
  ASSERT_TRUE(fractional);
  // The fractional rect is widened to whole pixels: x from 10.5 to 30.5 becomes 10 to 31, which is
  // 21 pixels wide.
  EXPECT_EQ(fractional->pixelWidth(), 21);
  const gfx::ImagePtr clipped =
      VEKOXUImgUtil::cropImageRef(frame, gfx::ImageOrientation::Up, {100, 100}, {-20, 90, 50, 50});
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->pixelWidth(), 30);
  EXPECT_EQ(clipped->pixelHeight(), 10);
  EXPECT_FALSE(VEKOXUImgUtil::cropImageRef(frame, gfx::ImageOrientation::Up, {100, 100}, {200, 0, 10, 10}));
  EXPECT_FALSE(VEKOXUImgUtil::cropImageRef(nullptr, gfx::ImageOrientation::Up, {}, {0, 0, 1, 1}));
}

TEST(VEKOXUImgUtil, RedrawWithAndWithoutAspectRatio) {
  const gfx::ImagePtr picture = gfx::Image::create(positionPattern(1000, 500));
  const gfx::ImagePtr exact = VEKOXUImgUtil::scaleImage(picture, {300, 300}, false);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), (gfx::Size{300, 300}));
  EXPECT_EQ(exact->pixelWidth(), 300);
  EXPECT_EQ(exact->scale(), 1.0);
  const gfx::ImagePtr kept = VEKOXUImgUtil::scaleImage(picture, {300, 300}, true);
  ASSERT_TRUE(kept);
  // Keeping the ratio fits 1000 × 500 inside 300 × 300 at the limiting factor 300/1000, which
  // gives 300 × 150. Without it the picture is stretched to the exact size.
  EXPECT_EQ(kept->size(), (gfx::Size{300, 150}));
  EXPECT_EQ(VEKOXUImgUtil::scaleImage(nullptr, {300, 300}, true), nullptr);
  // A zero target side gives no image.
  EXPECT_EQ(VEKOXUImgUtil::scaleImage(picture, {0, 300}, false), nullptr);
}

TEST(VEKOXUImgUtil, RedrawComesOutUpright) {
  // Stored 200 x 100, shown a quarter turn clockwise: 100 x 200, the stored bottom-left corner
  // at the top-left.
  const gfx::ImagePtr turned = gfx::Image::create(positionPattern(200, 100), 1.0, gfx::ImageOrientation::Right);
  // The turned picture shows as 100 × 200, so fitted into 50 × 50 it is 25 × 50. It is drawn
  // upright, and the result carries no turn.
  const gfx::ImagePtr upright = VEKOXUImgUtil::scaleImage(turned, {50, 50}, true);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->size(), (gfx::Size{25, 50}));
  EXPECT_EQ(upright->orientation(), gfx::ImageOrientation::Up);
  const gfx::Point topLeft = positionOf(upright->pixels().pixel(0, 0));
  // The top-left pixel must come from near the stored bottom-left corner (x near 0, y near 99);
  // the bounds of 8 and 92 allow for resampling blur.
  EXPECT_LT(topLeft.x, 8);
  EXPECT_GT(topLeft.y, 92);
}

TEST(VEKOXUImgUtil, AspectFillMapping) {
  struct Case {
    gfx::Size view;
    gfx::Size picture;
    gfx::Rect rect;
    gfx::Rect expected;
  };
  // The picture is scaled to cover the view, then the view rect is mapped back into picture
  // coordinates. Row two: covering needs the factor max(100/400, 200/150) = 4/3, so the picture
  // shows 533⅓ × 200 and spills 216⅔ points on each side. Mapping back by 3/4 gives 75 × 150 at x
  // = 216⅔ × 3/4 = 162.5.
  const Case cases[] = {
      // View smaller on both sides: scaled up to the picture's width, then moved down.
      {{200, 400}, {800, 2000}, {0, 0, 200, 400}, {0, 200, 800, 1600}},
      // Picture relatively wider: moved right.
      {{100, 200}, {400, 150}, {0, 0, 100, 200}, {162.5, 0, 75, 150}},
      // Equal aspect ratios.
      {{100, 50}, {200, 100}, {10, 10, 20, 20}, {20, 20, 40, 40}},
      // View larger on both sides.
      {{1000, 2000}, {400, 900}, {0, 0, 1000, 2000}, {0, 50, 400, 800}},
      // Ratios that do not come out exactly in floating point.
      {{3, 7}, {10, 30}, {0, 0, 3, 7}, {0, (30 - 70.0 / 3) / 2, 10, 70.0 / 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "view " << c.view << " picture " << c.picture);
    expectRectNear(VEKOXUImgUtil::aspectToFillThenClip(c.view, c.picture, c.rect), c.expected);
  }
}

TEST(VEKOXUImgUtil, AspectFillMappingWithoutUsableSizesGivesTheNullRect) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<gfx::Size, gfx::Size> cases[] = {
      {{0, 100}, {200, 100}},  {{100, 0}, {200, 100}},  {{100, 50}, {0, 100}},    {{100, 50}, {200, -1}},
      {{inf, 50}, {200, 100}}, {{100, 50}, {200, nan}}, {{nan, nan}, {nan, nan}},
  };
  for (const auto& [view, picture] : cases) {
    // Any zero, negative, infinite or NaN side gives the null rect instead of a mapping.
    EXPECT_TRUE(VEKOXUImgUtil::aspectToFillThenClip(view, picture, {0, 0, 10, 10}).isNull()) << view << " " << picture;
  }
}

TEST(VEKOXUImgUtil, Base64JpegEvenAtQualityZero) {
  const gfx::ImagePtr picture = gfx::Image::create(positionPattern(160, 120));
  // Quality 0 still gives a decodable JPEG, only a smaller one than quality 1.
  const auto lowest = VEKOXUImgUtil::base64FromImg(picture, 0.0);
  const auto best = VEKOXUImgUtil::base64FromImg(picture, 1.0);
  ASSERT_TRUE(lowest);
  ASSERT_TRUE(best);
  EXPECT_LT(lowest->size(), best->size());
  // The base64 text is one unbroken line, with no CR or LF inserted.
  EXPECT_EQ(lowest->find_first_of("\r\n"), std::string::npos);
  const auto bytes = gfx::base64Decode(*lowest);
  ASSERT_TRUE(bytes);
  const auto decoded = gfx::decodeJPEG(*bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded.value()->size(), (gfx::Size{160, 120}));
  EXPECT_FALSE(VEKOXUImgUtil::base64FromImg(nullptr, 0.5));
  // No image, or a NaN quality, gives no text.
  EXPECT_FALSE(VEKOXUImgUtil::base64FromImg(picture, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
