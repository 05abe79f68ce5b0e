/*
 * Checks NV12 conversion, quarter-turn rotation and bilinear scaling against references computed
 * in the test itself. Converted pixels are compared per channel, within 2, to a full-range BT.601
 * formula, and the neutral colours are also compared exactly. Plane sizes and strides are probed
 * for refusal. Rotation uses a coordinate-coded picture and scaling a black-and-white pair, so the
 * source of each output pixel can be traced.
 */
#include "platform/graphics/yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/platform/graphics/pixel_pattern.h"

namespace gfx {
namespace {

struct YCbCr {
  std::uint8_t y, cb, cr;
};

// Full-range BT.601, the reference the conversion must meet.
std::uint32_t expectedARGB(YCbCr c) {
  // The value is rounded with lround and then clamped to 0..255, so results past either end
  // saturate instead of wrapping.
  const auto clamp8 = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  const double y = c.y, cb = c.cb - 128.0, cr = c.cr - 128.0;
  // Example, the red block {76, 85, 255}: cr = 127 and cb = -43. Red is 76 + 178.05 = 254. Green
  // is 76 + 14.80 - 90.70 = 0.10, which rounds to 0. Blue is 76 - 76.20 = -0.20, which clamps to
  // 0.
  return argb32(255, clamp8(y + 1.402 * cr), clamp8(y - 0.344136 * cb - 0.714136 * cr), clamp8(y + 1.772 * cb));
}

void expectClose(std::uint32_t actual, std::uint32_t expected, const char* what) {
  EXPECT_EQ(alphaOf(actual), 255) << what;
  EXPECT_NEAR(redOf(actual), redOf(expected), 2) << what;
  EXPECT_NEAR(greenOf(actual), greenOf(expected), 2) << what;
  EXPECT_NEAR(blueOf(actual), blueOf(expected), 2) << what;
}

TEST(YuvTest, FullRangeNV12FrameOfKnownColoursConverts) {
  struct Block {
    const char* name;
    YCbCr colour;
    std::uint32_t exact;  // 0 when only the formula is checked
  };
  const Block blocks[] = {
      {"white", {255, 128, 128}, 0xFFFFFFFF},
      {"black", {0, 128, 128}, 0xFF000000},
      {"grey", {128, 128, 128}, 0xFF808080},
      {"red", {76, 85, 255}, 0},
      {"green", {150, 44, 21}, 0},
      {"blue", {29, 255, 107}, 0},
  };
  // One 2 x 2 block per colour side by side, with padded strides like a camera's.
  const int count = static_cast<int>(std::size(blocks));
  const int width = 2 * count;
  const int height = 2;
  // The two strides differ from the row width and from each other, and the padding is filled with
  // 0xEE, so reading padding or using the wrong stride shows up as a wrong colour.
  const int lumaStride = width + 6;
  const int chromaStride = width + 10;
  std::vector<std::uint8_t> luma(lumaStride * height, 0xEE);
  // The chroma plane has one row per two luma rows, with Cb and Cr interleaved for each 2 x 2
  // block.
  std::vector<std::uint8_t> chroma(chromaStride * (height / 2), 0xEE);
  for (int i = 0; i < count; ++i) {
    for (int dy = 0; dy < 2; ++dy) {
      luma[dy * lumaStride + 2 * i] = luma[dy * lumaStride + 2 * i + 1] = blocks[i].colour.y;
    }
    // Block i covers luma columns 2i and 2i+1, and it owns chroma byte 2i for Cb and byte 2i+1 for
    // Cr.
    chroma[2 * i] = blocks[i].colour.cb;
    chroma[2 * i + 1] = blocks[i].colour.cr;
  }
  const Result<PixelBuffer> converted = convertFullRangeNV12({width, height, luma, lumaStride, chroma, chromaStride});
  ASSERT_TRUE(converted) << converted.error();
  const PixelBuffer& argb = converted.value();
  ASSERT_EQ(argb.width(), width);
  for (int i = 0; i < count; ++i) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        const std::uint32_t pixel = argb.pixel(2 * i + dx, dy);
        expectClose(pixel, expectedARGB(blocks[i].colour), blocks[i].name);
        if (blocks[i].exact != 0) {
          EXPECT_EQ(pixel, blocks[i].exact) << blocks[i].name;
        }
      }
    }
  }
  // Our word order: the strongest channel of "red" is the one redOf reads.
  const std::uint32_t red = argb.pixel(6, 0);
  // x = 6 lies in block 3, which is red.
  EXPECT_GT(redOf(red), 250);
  EXPECT_LT(blueOf(red), 5);
}

TEST(YuvTest, PlanesTooSmallForTheirSizeAreRefused) {
  std::vector<std::uint8_t> luma(16 * 16, 128);
  std::vector<std::uint8_t> chroma(16 * 8, 128);
  // A 16 x 16 frame needs 256 luma bytes and 8 chroma rows of 16, that is 128 bytes. Each refusal
  // below breaks one of these: 17 rows outrun both planes, a stride of 8 is narrower than the
  // width, 100 chroma bytes fall short, and the width is 0.
  EXPECT_TRUE(convertFullRangeNV12({16, 16, luma, 16, chroma, 16}));
  EXPECT_FALSE(convertFullRangeNV12({16, 17, luma, 16, chroma, 16}));
  EXPECT_FALSE(convertFullRangeNV12({16, 16, luma, 8, chroma, 16}));
  EXPECT_FALSE(convertFullRangeNV12({16, 16, luma, 16, std::span(chroma).first(100), 16}));
  EXPECT_FALSE(convertFullRangeNV12({0, 16, luma, 16, chroma, 16}));
  // An odd size is accepted when it fits within planes sized for 16 x 16.
  const Result<PixelBuffer> odd = convertFullRangeNV12({15, 15, luma, 16, chroma, 16});
  EXPECT_TRUE(odd) << odd.error();
}

TEST(YuvTest, RotatesByQuarterTurnsClockwise) {
  const PixelBuffer source = testing::coordinatePattern(3, 2);
  // A 3 x 2 source turned a quarter becomes 2 wide and 3 high.
  const Result<PixelBuffer> r90 = rotatePixels(source, 90);
  ASSERT_TRUE(r90);
  ASSERT_EQ(r90.value().width(), 2);
  ASSERT_EQ(r90.value().height(), 3);
  // Clockwise: the bottom-left source pixel comes to the top-left.
  EXPECT_EQ(r90.value().pixel(0, 0), source.pixel(0, 1));
  // (1, 2) is the bottom-right of the turned picture, and a clockwise turn brings the top-right
  // source pixel (2, 0) there.
  EXPECT_EQ(r90.value().pixel(1, 2), source.pixel(2, 0));
  // A half turn swaps opposite corners, three quarters brings the top-right to the top-left, and 0
  // leaves every pixel in place.
  EXPECT_EQ(rotatePixels(source, 180).value().pixel(0, 0), source.pixel(2, 1));
  EXPECT_EQ(rotatePixels(source, 270).value().pixel(0, 0), source.pixel(2, 0));
  EXPECT_EQ(rotatePixels(source, 0).value().pixel(1, 1), source.pixel(1, 1));
  // An angle that is not a quarter turn, or an empty buffer, makes the result an error.
  EXPECT_FALSE(rotatePixels(source, 45));
  EXPECT_FALSE(rotatePixels(PixelBuffer{}, 90));
}

TEST(YuvTest, ScalesBilinearly) {
  PixelBuffer source(2, 1);
  source.setPixel(0, 0, 0xFF000000);
  source.setPixel(1, 0, 0xFFFFFFFF);
  // Going from 2 x 1 to 8 x 2 between black and white endpoints, the red channel of each output
  // pixel tracks how far it sits between the two sources.
  const Result<PixelBuffer> wide = scalePixels(source, 8, 2);
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide.value().width(), 8);
  // Left stays dark, right stays light, and the middle is blended rather than a hard step.
  EXPECT_LT(redOf(wide.value().pixel(0, 0)), 40);
  EXPECT_GT(redOf(wide.value().pixel(7, 1)), 215);
  const int middle = redOf(wide.value().pixel(4, 0));
  // Nearest-neighbour scaling would give 0 or 255 at x = 4, which falls outside 60..200.
  EXPECT_GT(middle, 60);
  EXPECT_LT(middle, 200);
  // A target width of zero is refused.
  EXPECT_FALSE(scalePixels(source, 0, 4));
}

}  // namespace
}  // namespace gfx
