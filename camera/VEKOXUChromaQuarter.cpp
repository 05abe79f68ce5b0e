#include "camera/VEKOXUChromaQuarter.h"

#include <libyuv.h>

#include <algorithm>

namespace {

// Output rows per band: the band (twice as many rows at half the width) fits the first-level cache.
constexpr int kBandRows = 8;

}  // namespace

void VEKOXUChromaQuarter::run(const std::uint8_t* src, int srcStride, int width, int height, std::uint8_t* dst,
                              int dstStride) {
  const int halfWidth = width / 2;
  const int bandStride = halfWidth * 2;
  const auto bandBytes = static_cast<std::size_t>(bandStride) * 2 * kBandRows;
  if (band_.size() < bandBytes) band_.resize(bandBytes);
  // A halving by exactly two takes each output row from its own two source rows, so band by band
  // is the whole plane's result.
  for (int y = 0; y < height / 4; y += kBandRows) {
    const int rows = std::min(kBandRows, height / 4 - y);
    libyuv::UVScale(src + static_cast<std::size_t>(4 * y) * srcStride, srcStride, width, 4 * rows, band_.data(),
                    bandStride, halfWidth, 2 * rows, libyuv::kFilterBox);
    libyuv::UVScale(band_.data(), bandStride, halfWidth, 2 * rows, dst + static_cast<std::size_t>(y) * dstStride,
                    dstStride, width / 4, rows, libyuv::kFilterBox);
  }
}
