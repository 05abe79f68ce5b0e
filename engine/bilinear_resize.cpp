#include "engine/bilinear_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ukv {
namespace {

void update_taps(BilinearResize::AxisTaps& taps, int in_size, int out_size) {
  if (taps.in_size == in_size && taps.out_size == out_size) return;
  taps.in_size = in_size;
  taps.out_size = out_size;
  taps.first.resize(out_size);
  taps.second.resize(out_size);
  taps.weight.resize(out_size);
  const double scale = in_size == out_size ? 1.0 : static_cast<double>(in_size) / out_size;
  for (int d = 0; d < out_size; ++d) {
    auto f = static_cast<float>((d + 0.5) * scale - 0.5);
    int s = static_cast<int>(std::floor(f));
    f -= static_cast<float>(s);
    if (s < 0) {
      s = 0;
      f = 0.f;
    }
    if (s >= in_size - 1) {
      s = in_size - 2;
      f = 1.f;
    }
    // A source one pixel long has both taps on that pixel.
    s = std::max(s, 0);
    taps.first[d] = s;
    taps.second[d] = std::min(s + 1, in_size - 1);
    taps.weight[d] = f;
  }
}

// Four floats at a time with the compiler's portable vector type: the plain loop is not
// vectorised at -O2, and this one blend over whole source rows is most of a frame's resize.
using Float4 = float __attribute__((vector_size(16)));

// out[x] = a[x] * (1 - t) + b[x] * t over n floats, while the next pair of rows, if any, is
// fetched: output rows of a shrink read source rows far apart, where the processor's own
// prefetch starts late on every row.
void blend_rows(const float* a, const float* b, float t, float* out, int n, const float* next_a, const float* next_b) {
  const float u = 1.f - t;
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    if (next_a != nullptr && x % 16 == 0) {
      __builtin_prefetch(next_a + x);
      __builtin_prefetch(next_b + x);
    }
    Float4 va;
    Float4 vb;
    std::memcpy(&va, a + x, sizeof va);
    std::memcpy(&vb, b + x, sizeof vb);
    const Float4 v = va * u + vb * t;
    std::memcpy(out + x, &v, sizeof v);
  }
  for (; x < n; ++x) out[x] = a[x] * u + b[x] * t;
}

}  // namespace

void BilinearResize::run(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int out_w, int out_h,
                         PixelRegion place, float border) {
  out.create(out_w, out_h, in.c, static_cast<std::size_t>(4u));
  if (out.empty()) return;
  update_taps(xs_, region.width, place.width);
  update_taps(ys_, region.height, place.height);
  // The source columns that any output column reads: each source row is blended over these only.
  const int span_from = xs_.first.front();
  const int span = xs_.second.back() - span_from + 1;
  row_.resize(static_cast<std::size_t>(span));
  float* const row = row_.data();
  const int right = place.x + place.width;
  for (int c = 0; c < in.c; ++c) {
    const ncnn::Mat src = in.channel(c);
    ncnn::Mat dst = out.channel(c);
    // Only the border is filled: the placed rectangle is written whole below.
    for (int y = 0; y < place.y; ++y) std::fill_n(dst.row(y), out_w, border);
    for (int y = place.y + place.height; y < out_h; ++y) std::fill_n(dst.row(y), out_w, border);
    for (int dy = 0; dy < place.height; ++dy) {
      // Down the two source rows first, over contiguous floats, then across once per output
      // pixel from the blended row, which is in cache: the same sum as ncnn's across-then-down up
      // to float rounding, with the scattered reads halved on a shrink and none of them far away.
      const int sx = region.x + span_from;
      const bool more = dy + 1 < place.height;
      blend_rows(src.row(region.y + ys_.first[dy]) + sx, src.row(region.y + ys_.second[dy]) + sx, ys_.weight[dy], row,
                 span, more ? src.row(region.y + ys_.first[dy + 1]) + sx : nullptr,
                 more ? src.row(region.y + ys_.second[dy + 1]) + sx : nullptr);
      float* d = dst.row(place.y + dy);
      std::fill_n(d, place.x, border);
      float* placed = d + place.x;
      for (int dx = 0; dx < place.width; ++dx) {
        const float a = xs_.weight[dx];
        placed[dx] = row[xs_.first[dx] - span_from] * (1.f - a) + row[xs_.second[dx] - span_from] * a;
      }
      std::fill(d + right, d + out_w, border);
    }
  }
}

}  // namespace ukv
