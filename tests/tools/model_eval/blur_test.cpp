/*
 * Tests defocus and motion blur on a synthetic picture of one white column, and checks that
 * BlurSchedule repeats the same sequence for the same seed.
 */
#include "tools/model_eval/blur.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace model_eval {
namespace {

// A black picture with one white column in the middle.
RgbPicture line(int width, int height) {
  // Row-major RGB with three bytes per pixel; the zero-filled vector makes the picture black.
  RgbPicture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int c = 0; c < 3; ++c) p.rgb[(static_cast<std::size_t>(y) * width + width / 2) * 3 + c] = 255;
  }
  return p;
}

// Reads only the red byte, which equals the other two in these greyscale pictures.
int at(const RgbPicture& p, int x, int y) { return p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3]; }

// Summing every byte shows whether blurring kept the picture's total light, here within 2%.
long total(const RgbPicture& p) {
  long sum = 0;
  for (auto v : p.rgb) sum += v;
  return sum;
}

TEST(Blur, DefocusSpreadsLightWithoutLosingIt) {
  const RgbPicture sharp = line(41, 21);
  // With a width of 41 the column is at x = 20; x = 22 lies inside the disc, x = 26 lies outside.
  const RgbPicture blurred = defocus(sharp, 3);
  EXPECT_LT(at(blurred, 20, 10), 255);
  EXPECT_GT(at(blurred, 22, 10), 0);
  EXPECT_EQ(at(blurred, 26, 10), 0);  // beyond the disc's reach
  EXPECT_NEAR(static_cast<double>(total(blurred)), static_cast<double>(total(sharp)), total(sharp) * 0.02);
}

TEST(Blur, MotionSmearsOnlyAlongItsDirection) {
  const RgbPicture sharp = line(41, 21);
  // Along the white column nothing changes; across it the light spreads.
  EXPECT_EQ(motion(sharp, 8, 90).rgb, sharp.rgb);
  // Angle 0 smears across the column, so x = 23, three pixels from it, picks up light.
  const RgbPicture across = motion(sharp, 8, 0);
  EXPECT_LT(at(across, 20, 10), 255);
  EXPECT_GT(at(across, 23, 10), 0);
}

TEST(Blur, TooWeakABlurOrAnEmptyPictureIsACopy) {
  const RgbPicture sharp = line(9, 5);
  // Strengths this small are expected to return the input unchanged.
  EXPECT_EQ(defocus(sharp, 0.4).rgb, sharp.rgb);
  EXPECT_EQ(motion(sharp, 0.9, 30).rgb, sharp.rgb);
  EXPECT_TRUE(defocus(RgbPicture{}, 3).rgb.empty());
  // Kernels wider than the picture reflect at the edges instead of reading outside it.
  EXPECT_EQ(defocus(line(3, 1), 10).rgb.size(), 9u);
}

TEST(BlurSchedule, CyclesKindsAndStrengthsAndIsReproducible) {
  BlurSchedule a(7), b(7);
  std::vector<std::string> kinds;
  for (int i = 0; i < 6; ++i) {
    const BlurChoice x = a.next(200);
    const BlurChoice y = b.next(200);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.angle, y.angle);
    // The pixel length is the strength scaled by the size given to next, here 200.
    EXPECT_DOUBLE_EQ(x.pixels, x.strength * 200);
    kinds.push_back(x.kind + " " + std::to_string(static_cast<int>(x.strength * 100)));
  }
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"defocus 4", "motion 4", "defocus 7", "motion 7", "defocus 10", "motion 10"}));
}

}  // namespace
}  // namespace model_eval
