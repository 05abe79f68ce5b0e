/*
 * Tests Image, which pairs a PixelBuffer with a scale and an orientation, and also PixelBuffer's
 * RGBA conversion. Sizes are in points and swap for quarter-turn orientations, and uprightPixels
 * and drawing into a BitmapContext must turn the stored bitmap the same way. Cropping works on
 * stored pixels. coordinatePattern puts each pixel's x in red and its y in green, which is how the
 * checks read it.
 */
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include "platform/graphics/bitmap_context.h"
#include "tests/platform/graphics/pixel_pattern.h"

namespace gfx {
namespace {

using testing::coordinatePattern;

// All eight orientations are listed, so the loops cover each rotation and mirroring.
constexpr ImageOrientation kAllOrientations[] = {ImageOrientation::Up,           ImageOrientation::Down,
                                                 ImageOrientation::Left,         ImageOrientation::Right,
                                                 ImageOrientation::UpMirrored,   ImageOrientation::DownMirrored,
                                                 ImageOrientation::LeftMirrored, ImageOrientation::RightMirrored};

TEST(ImageTest, SizeIsInPointsAndFollowsTheOrientation) {
  const ImagePtr image = Image::create(coordinatePattern(40, 20), 2.0);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (Size{20, 10}));
  for (ImageOrientation o : kAllOrientations) {
    const Size expected = swapsSides(o) ? Size{10, 20} : Size{20, 10};
    EXPECT_EQ(image->withOrientation(o)->size(), expected) << static_cast<int>(o);
  }
  // The matching addresses show that withOrientation shares the pixel buffer instead of copying
  // it.
  EXPECT_EQ(&image->withOrientation(ImageOrientation::Right)->pixels(), &image->pixels());
}

TEST(ImageTest, RefusesEmptyPixelsAndBadScales) {
  EXPECT_FALSE(Image::create(PixelBuffer{}));
  EXPECT_FALSE(Image::create(coordinatePattern(2, 2), 0.0));
  EXPECT_FALSE(Image::create(coordinatePattern(2, 2), -1.0));
  EXPECT_FALSE(Image::create(PixelBuffer(PixelBuffer::kMaxSide + 1, 1)));
}

TEST(ImageTest, UprightPixelsTurnTheStoredBitmapAsNamed) {
  // Stored 3 x 2:   (0,0) (1,0) (2,0)
  //                 (0,1) (1,1) (2,1)
  const ImagePtr image = Image::create(coordinatePattern(3, 2));
  const auto at = [](const PixelBuffer& p, int x, int y) {
    return std::pair<int, int>(redOf(p.pixel(x, y)), greenOf(p.pixel(x, y)));
  };
  using P = std::pair<int, int>;
  // A quarter turn clockwise brings the stored bottom-left corner to the top-left.
  const PixelBuffer right = image->withOrientation(ImageOrientation::Right)->uprightPixels();
  ASSERT_EQ(right.width(), 2);
  // Right shows the 3 by 2 store as 2 by 3: shown (0,0) holds stored (0,1), and shown (1,0) holds
  // stored (0,0).
  EXPECT_EQ(at(right, 0, 0), P(0, 1));
  EXPECT_EQ(at(right, 1, 0), P(0, 0));
  EXPECT_EQ(at(right, 0, 2), P(2, 1));
  const PixelBuffer left = image->withOrientation(ImageOrientation::Left)->uprightPixels();
  EXPECT_EQ(at(left, 0, 0), P(2, 0));
  EXPECT_EQ(at(left, 1, 2), P(0, 1));
  const PixelBuffer down = image->withOrientation(ImageOrientation::Down)->uprightPixels();
  EXPECT_EQ(at(down, 0, 0), P(2, 1));
  const PixelBuffer mirrored = image->withOrientation(ImageOrientation::UpMirrored)->uprightPixels();
  EXPECT_EQ(at(mirrored, 0, 0), P(2, 0));
  const PixelBuffer transposed = image->withOrientation(ImageOrientation::LeftMirrored)->uprightPixels();
  // LeftMirrored transposes, so shown (1,2) holds stored (2,1).
  EXPECT_EQ(at(transposed, 1, 2), P(2, 1));
}

TEST(ImageTest, DrawingAppliesTheSameOrientationAsUprightPixels) {
  const ImagePtr stored = Image::create(coordinatePattern(5, 3));
  for (ImageOrientation o : kAllOrientations) {
    const ImagePtr image = stored->withOrientation(o);
    auto context = BitmapContext::create(image->size());
    ASSERT_TRUE(context);
    // Nearest interpolation keeps drawn pixels exact, so they can be compared one to one with
    // uprightPixels.
    context->setInterpolation(Interpolation::Nearest);
    context->drawImage(*image, Rect({0, 0}, image->size()));
    const PixelBuffer drawn = context->pixels();
    const PixelBuffer expected = image->uprightPixels();
    ASSERT_EQ(drawn.width(), expected.width());
    for (int y = 0; y < expected.height(); ++y) {
      for (int x = 0; x < expected.width(); ++x) {
        ASSERT_EQ(drawn.pixel(x, y), expected.pixel(x, y))
            << "orientation " << static_cast<int>(o) << " at " << x << "," << y;
      }
    }
  }
}

TEST(ImageTest, CropRoundsOutwardAndClipsToTheBitmap) {
  const ImagePtr image = Image::create(coordinatePattern(10, 10), 2.0, ImageOrientation::Down);
  const ImagePtr cut = image->croppedToPixels(Rect(2.5, 3.2, 3.0, 2.0), 1.0, ImageOrientation::Down);
  ASSERT_TRUE(cut);
  // The crop rect is in stored pixels and ignores the source's Down orientation. x 2.5 to 5.5
  // rounds out to 2 to 6, y 3.2 to 5.2 rounds out to 3 to 6, and the first pixel is stored (2,3).
  EXPECT_EQ(cut->pixelWidth(), 4);   // 2 .. 6
  EXPECT_EQ(cut->pixelHeight(), 3);  // 3 .. 6
  EXPECT_EQ(redOf(cut->pixels().pixel(0, 0)), 2);
  EXPECT_EQ(greenOf(cut->pixels().pixel(0, 0)), 3);
  EXPECT_EQ(cut->orientation(), ImageOrientation::Down);
  EXPECT_EQ(cut->scale(), 1.0);

  const ImagePtr edge = image->croppedToPixels(Rect(8, 8, 10, 10));
  ASSERT_TRUE(edge);
  // 8 to 18 is clipped to the 10-pixel bitmap, which leaves 2. A rect wholly outside, or a null
  // rect, gives no image.
  EXPECT_EQ(edge->pixelWidth(), 2);
  EXPECT_FALSE(image->croppedToPixels(Rect(20, 0, 5, 5)));
  EXPECT_FALSE(image->croppedToPixels(Rect::null()));
}

TEST(PixelBufferTest, RGBABytesRoundTripAndPremultiply) {
  const std::uint8_t straight[] = {255, 0, 0, 128, 10, 20, 30, 255};
  const PixelBuffer pixels = PixelBuffer::fromRGBA(straight, 2, 1, 8, false);
  ASSERT_FALSE(pixels.empty());
  // Straight red 255 at alpha 128 becomes premultiplied red 128, and toRGBA returns the
  // premultiplied values.
  EXPECT_EQ(pixels.pixel(0, 0), argb32(128, 128, 0, 0));
  EXPECT_EQ(pixels.pixel(1, 0), argb32(255, 10, 20, 30));
  const std::vector<std::uint8_t> expected = {128, 0, 0, 128, 10, 20, 30, 255};
  EXPECT_EQ(pixels.toRGBA(), expected);
  EXPECT_FALSE(pixels.isOpaque());
  // At 12 bytes per row, 3 pixels need 12 bytes but only 8 are given, so the result is empty.
  EXPECT_TRUE(PixelBuffer::fromRGBA(straight, 3, 1, 12, false).empty());  // too few bytes
}

}  // namespace
}  // namespace gfx
