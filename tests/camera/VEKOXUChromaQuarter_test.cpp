// The chroma quarter done a band at a time is, byte for byte, two box halvings of the whole plane:
// the pictures the networks learned from were made that way.
#include <gtest/gtest.h>

#include <libyuv.h>

#include <cstdint>
#include <random>
#include <vector>

#include "camera/VEKOXUChromaQuarter.h"

namespace {

TEST(ChromaQuarter, IsTwoWholePlaneBoxHalvings) {
  std::mt19937 random(27);
  VEKOXUChromaQuarter quarter;
  // A 1080p frame's chroma (whole bands), a last band shorter than the others, a single band, and
  // rows wider than the plane; noise and the extremes.
  const struct { int width, height, srcStride; } cases[] = {{960, 540, 1920}, {96, 36, 200}, {8, 4, 16}, {24, 100, 64}};
  for (const auto& c : cases) {
    for (const bool extremes : {false, true}) {
      std::vector<std::uint8_t> src(static_cast<std::size_t>(c.srcStride) * c.height);
      for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] = extremes ? static_cast<std::uint8_t>((i / 5) % 2 == 0 ? 255 : 0) : static_cast<std::uint8_t>(random());
      }
      const int halfWidth = c.width / 2;
      const int halfHeight = c.height / 2;
      std::vector<std::uint8_t> half(static_cast<std::size_t>(halfWidth) * 2 * halfHeight);
      const int outStride = c.width / 4 * 2;
      std::vector<std::uint8_t> expected(static_cast<std::size_t>(outStride) * (c.height / 4));
      libyuv::UVScale(src.data(), c.srcStride, c.width, c.height, half.data(), halfWidth * 2, halfWidth, halfHeight,
                      libyuv::kFilterBox);
      libyuv::UVScale(half.data(), halfWidth * 2, halfWidth, halfHeight, expected.data(), outStride, c.width / 4,
                      c.height / 4, libyuv::kFilterBox);
      std::vector<std::uint8_t> got(expected.size());
      quarter.run(src.data(), c.srcStride, c.width, c.height, got.data(), outStride);
      EXPECT_EQ(got, expected) << c.width << " x " << c.height << (extremes ? ", extremes" : ", noise");
    }
  }
}

}  // namespace
