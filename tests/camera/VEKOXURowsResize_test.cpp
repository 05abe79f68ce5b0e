// The row blend of the frame road is the exact integer sum the networks' training pictures were
// made with, whatever vector code computes it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "camera/VEKOXURowsResize.h"

namespace {

// Each output row from the engine's taps, with the second row's weight in 8 fractional bits.
std::vector<std::uint8_t> expectedRows(const std::vector<std::uint8_t>& src, int rowBytes, int srcRows, int dstRows) {
  ukv::BilinearResize::AxisTaps taps;
  taps.update(srcRows, dstRows);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * dstRows);
  for (int d = 0; d < dstRows; ++d) {
    const int w = static_cast<int>(std::lround(taps.weight[d] * 256));
    for (int x = 0; x < rowBytes; ++x) {
      const int a = src[static_cast<std::size_t>(taps.first[d]) * rowBytes + x];
      const int b = src[static_cast<std::size_t>(taps.second[d]) * rowBytes + x];
      out[static_cast<std::size_t>(d) * rowBytes + x] = static_cast<std::uint8_t>((a * (256 - w) + b * w + 128) >> 8);
    }
  }
  return out;
}

TEST(RowsResize, BlendsEveryByteWithTheRoundedSum) {
  std::mt19937 random(27);
  VEKOXURowsResize resize;
  // The road's shrink (270 to 256 rows of a 480-byte plane), stretches, one row to many and many
  // to one, and rows that are not whole vectors; noise and the extremes.
  const struct {
    int rowBytes, srcRows, dstRows;
  } cases[] = {{480, 270, 256}, {455, 17, 5}, {33, 3, 7}, {64, 1, 5}, {31, 5, 1}, {16, 9, 9}};
  for (const auto& c : cases) {
    for (const bool extremes : {false, true}) {
      std::vector<std::uint8_t> src(static_cast<std::size_t>(c.rowBytes) * c.srcRows);
      for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] = extremes ? static_cast<std::uint8_t>((i / 3) % 2 == 0 ? 255 : 0) : static_cast<std::uint8_t>(random());
      }
      // Padded rows on the way out, left as they were.
      const int dstStride = c.rowBytes + 3;
      std::vector<std::uint8_t> dst(static_cast<std::size_t>(dstStride) * c.dstRows, 7);
      resize.run(src.data(), c.rowBytes, c.rowBytes, c.srcRows, dst.data(), dstStride, c.dstRows);
      const auto expected = expectedRows(src, c.rowBytes, c.srcRows, c.dstRows);
      for (int d = 0; d < c.dstRows; ++d) {
        const std::vector<std::uint8_t> row(dst.begin() + d * dstStride, dst.begin() + d * dstStride + c.rowBytes);
        const std::vector<std::uint8_t> want(expected.begin() + d * c.rowBytes,
                                             expected.begin() + (d + 1) * c.rowBytes);
        ASSERT_EQ(row, want) << c.rowBytes << " x " << c.srcRows << " -> " << c.dstRows << ", row " << d;
        for (int x = c.rowBytes; x < dstStride; ++x) ASSERT_EQ(dst[d * dstStride + x], 7);
      }
    }
  }
}

}  // namespace
