#include "camera/VEKOXURowsResize.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kOne = 256;  // weight of a whole source row

// Sixteen bytes at a time with the compiler's portable vector types (the plain loop is not
// vectorised at -O2).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));

// out[x] = (a[x] * (256 - w) + b[x] * w + 128) / 256 over n bytes; every sum fits 16 bits.
void blendRows(const std::uint8_t* a, const std::uint8_t* b, int w, std::uint8_t* out, int n) {
  if (w == 0 || a == b) {
    std::memcpy(out, a, static_cast<std::size_t>(n));
    return;
  }
  if (w == kOne) {
    std::memcpy(out, b, static_cast<std::size_t>(n));
    return;
  }
  const auto wb = static_cast<std::uint16_t>(w);
  const auto wa = static_cast<std::uint16_t>(kOne - w);
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    Bytes16 va;
    Bytes16 vb;
    std::memcpy(&va, a + x, sizeof va);
    std::memcpy(&vb, b + x, sizeof vb);
    const Words16 sum =
        __builtin_convertvector(va, Words16) * wa + __builtin_convertvector(vb, Words16) * wb + std::uint16_t{128};
    const Bytes16 v = __builtin_convertvector(sum >> 8, Bytes16);
    std::memcpy(out + x, &v, sizeof v);
  }
  for (; x < n; ++x) out[x] = static_cast<std::uint8_t>((a[x] * (kOne - w) + b[x] * w + 128) >> 8);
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
