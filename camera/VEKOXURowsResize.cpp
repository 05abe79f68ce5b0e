#include "camera/VEKOXURowsResize.h"

#include <libyuv.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kOne = 256;  // weight of a whole source row

// out[x] = (a[x] * (256 - w) + b[x] * w + 128) / 256 over n bytes: libyuv's row interpolation,
// exactly this sum, with the widest vectors the processor has.
void blendRows(const std::uint8_t* a, const std::uint8_t* b, int w, std::uint8_t* out, int n) {
  if (w == 0 || a == b) {
    std::memcpy(out, a, static_cast<std::size_t>(n));
    return;
  }
  if (w == kOne) {
    std::memcpy(out, b, static_cast<std::size_t>(n));
    return;
  }
  libyuv::InterpolatePlane(a, n, b, n, out, n, n, 1, w);
}

}  // namespace

void VEKOXURowsResize::run(const std::uint8_t* src, int srcStride, int rowBytes, int srcRows, std::uint8_t* dst,
                           int dstStride, int dstRows) {
  if (taps_.update(srcRows, dstRows)) {
    weight_.resize(static_cast<std::size_t>(dstRows));
    for (int d = 0; d < dstRows; ++d) weight_[d] = static_cast<std::uint16_t>(std::lround(taps_.weight[d] * kOne));
  }
  for (int d = 0; d < dstRows; ++d) {
    blendRows(src + static_cast<std::size_t>(taps_.first[d]) * srcStride,
              src + static_cast<std::size_t>(taps_.second[d]) * srcStride, weight_[d],
              dst + static_cast<std::size_t>(d) * dstStride, rowBytes);
  }
}
