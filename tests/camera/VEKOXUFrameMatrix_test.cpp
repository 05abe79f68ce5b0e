// The engine's input made from a picture: ncnn's own conversion of the picture's R, G, B, A bytes,
// in a matrix kept from frame to frame unless someone still holds it.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/VEKOXUFrameMatrix.h"

namespace {

gfx::ImagePtr pattern(int w, int h, double scale = 1.0, gfx::ImageOrientation orientation = gfx::ImageOrientation::Up) {
  gfx::PixelBuffer pixels(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      pixels.setPixel(x, y, gfx::argb32(255, (x * 7 + y) & 0xFF, (x * 3 + y * 5) & 0xFF, (x + y * 11) & 0xFF));
    }
  }
  return gfx::Image::create(std::move(pixels), scale, orientation);
}

bool sameFloats(const ncnn::Mat& a, const ncnn::Mat& b) {
  if (a.w != b.w || a.h != b.h || a.c != b.c || a.elemsize != b.elemsize) return false;
  for (int c = 0; c < a.c; ++c) {
    if (std::memcmp(a.channel(c).data, b.channel(c).data, sizeof(float) * a.w * a.h) != 0) return false;
  }
  return true;
}

ncnn::Mat ncnnsOwn(const gfx::PixelBuffer& upright) {
  const auto rgba = upright.toRGBA();
  return ncnn::Mat::from_pixels(rgba.data(), ncnn::Mat::PIXEL_RGBA2RGB, upright.width(), upright.height());
}

TEST(FrameMatrix, IsWhatNcnnMakesOfThePicturesBytes) {
  VEKOXUFrameMatrix matrix;
  // Widths that are and are not whole groups of four pixels.
  for (const auto& [w, h] : {std::pair{8, 3}, std::pair{37, 5}, std::pair{1, 1}, std::pair{256, 455}}) {
    const auto picture = pattern(w, h);
    EXPECT_TRUE(sameFloats(matrix.of(picture), ncnnsOwn(picture->pixels()))) << w << "x" << h;
  }
  // Turned pictures and pictures of more than one pixel per point are judged upright, at their size in points.
  const auto turned = pattern(6, 10, 1.0, gfx::ImageOrientation::Right);
  EXPECT_TRUE(sameFloats(matrix.of(turned), ncnnsOwn(turned->uprightPixels())));
  const ncnn::Mat halved = matrix.of(pattern(20, 10, 2.0));
  EXPECT_EQ(halved.w, 10);
  EXPECT_EQ(halved.h, 5);
  EXPECT_TRUE(matrix.of(nullptr).empty());
  EXPECT_TRUE(matrix.of(gfx::Image::create(gfx::PixelBuffer())).empty());
}

TEST(FrameMatrix, KeptBetweenFramesButNeverWrittenWhileHeld) {
  VEKOXUFrameMatrix matrix;
  const void* first = matrix.of(pattern(40, 30)).data;
  EXPECT_EQ(matrix.of(pattern(40, 30)).data, first);  // the same size reuses the memory

  const auto picture = pattern(40, 30);
  const ncnn::Mat held = matrix.of(picture);
  const ncnn::Mat next = matrix.of(pattern(40, 30, 1.0, gfx::ImageOrientation::Down));
  EXPECT_NE(next.data, held.data);
  EXPECT_TRUE(sameFloats(held, ncnnsOwn(picture->pixels())));
}

}  // namespace
