#include "engine/bilinear_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ukv {
namespace {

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

// out[x] = (a[x] * (1 - t) + b[x] * t) * scale + bias over n floats.
void blend_rows_scaled(const float* a, const float* b, float t, float* out, int n, float scale, float bias) {
  const float u = 1.f - t;
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    Float4 va;
    Float4 vb;
    std::memcpy(&va, a + x, sizeof va);
    std::memcpy(&vb, b + x, sizeof vb);
    const Float4 v = (va * u + vb * t) * scale + bias;
    std::memcpy(out + x, &v, sizeof v);
  }
  for (; x < n; ++x) out[x] = (a[x] * u + b[x] * t) * scale + bias;
}

// n copies of value: std::fill is not vectorised at -O2, and a letterbox's border is a good part
// of the detector's input.
void fill_floats(float* out, int n, float value) {
  const Float4 v = {value, value, value, value};
  int x = 0;
  for (; x + 4 <= n; x += 4) std::memcpy(out + x, &v, sizeof v);
  for (; x < n; ++x) out[x] = value;
}

// One row across: out[d] = (row[first[d] - from] * (1 - w[d]) + row[second[d] - from] * w[d]) * scale + bias.
// On an axis of two samples or more the second tap is always the one after the first, so only
// the first is looked up; four outputs are gathered into one vector and blended together.
void across(const float* row, const BilinearResize::AxisTaps& taps, int from, float* out, float scale, float bias) {
  const int n = taps.out_size;
  const int* first = taps.first.data();
  const float* weight = taps.weight.data();
  int d = 0;
  if (taps.in_size >= 2) {
    const float* next = row + 1;
    for (; d + 4 <= n; d += 4) {
      const int i0 = first[d] - from;
      const int i1 = first[d + 1] - from;
      const int i2 = first[d + 2] - from;
      const int i3 = first[d + 3] - from;
      const Float4 a = {row[i0], row[i1], row[i2], row[i3]};
      const Float4 b = {next[i0], next[i1], next[i2], next[i3]};
      Float4 w;
      std::memcpy(&w, weight + d, sizeof w);
      const Float4 v = (a * (1.f - w) + b * w) * scale + bias;
      std::memcpy(out + d, &v, sizeof v);
    }
  }
  for (; d < n; ++d) {
    const float w = weight[d];
    out[d] = (row[first[d] - from] * (1.f - w) + row[taps.second[d] - from] * w) * scale + bias;
  }
}

}  // namespace

bool BilinearResize::AxisTaps::update(int in, int out) {
  if (in_size == in && out_size == out) return false;
  in_size = in;
  out_size = out;
  first.resize(out);
  second.resize(out);
  weight.resize(out);
  const double scale = in == out ? 1.0 : static_cast<double>(in) / out;
  for (int d = 0; d < out; ++d) {
    auto f = static_cast<float>((d + 0.5) * scale - 0.5);
    int s = static_cast<int>(std::floor(f));
    f -= static_cast<float>(s);
    if (s < 0) {
      s = 0;
      f = 0.f;
    }
    if (s >= in - 1) {
      s = in - 2;
      f = 1.f;
    }
    // A source one pixel long has both taps on that pixel.
    s = std::max(s, 0);
    first[d] = s;
    second[d] = std::min(s + 1, in - 1);
    weight[d] = f;
  }
  return true;
}

void BilinearResize::run(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int out_w, int out_h,
                         PixelRegion place, float border_value, const Normalization* normalization) {
  out.create(out_w, out_h, in.c, static_cast<std::size_t>(4u));
  if (out.empty()) return;
  xs_.update(region.width, place.width);
  ys_.update(region.height, place.height);
  const int right = place.x + place.width;
  // A shrink down the columns (the detector's letterbox) blends two source rows per output row
  // and reads each source row at most about once: down first, over contiguous floats. A stretch
  // (the card crop, smaller than the quality network's input) reads each source row for several
  // output rows: across once per source row then, kept while output rows need it, and down over
  // contiguous floats; the scattered reads across are the dear part, and this does fewer of them.
  const bool stretch = place.height >= region.height;
  // The source columns that any output column reads: each source row is blended over these only.
  const int span_from = xs_.first.front();
  const int span = xs_.second.back() - span_from + 1;
  row_.resize(static_cast<std::size_t>(stretch ? 2 * place.width : span));
  for (int c = 0; c < in.c; ++c) {
    const ncnn::Mat src = in.channel(c);
    ncnn::Mat dst = out.channel(c);
    // Normalising here saves a pass over the whole output.
    const float scale = normalization ? normalization->norm[c] : 1.f;
    const float bias = normalization ? -normalization->mean[c] * normalization->norm[c] : 0.f;
    const float border = normalization ? border_value * scale + bias : border_value;
    // Only the border is filled: the placed rectangle is written whole below.
    fill_floats(dst.row(0), place.y * out_w, border);
    fill_floats(dst.row(place.y + place.height), (out_h - place.y - place.height) * out_w, border);
    for (int y = place.y; y < place.y + place.height; ++y) {
      fill_floats(dst.row(y), place.x, border);
      fill_floats(dst.row(y) + right, out_w - right, border);
    }
    if (stretch) {
      // Two source rows resized across, with the source row each holds (-1: none yet).
      float* rows[2] = {row_.data(), row_.data() + place.width};
      int held[2] = {-1, -1};
      // The source row s across, computed into the buffer that does not hold row `keep`.
      const auto across_row = [&](int s, int keep) -> const float* {
        if (held[0] == s) return rows[0];
        if (held[1] == s) return rows[1];
        const int k = held[0] == keep ? 1 : 0;
        // The next source row is fetched while this one is read: the reads across jump about,
        // so the processor's own prefetch does not see them coming.
        if (s + 1 < region.height) {
          const float* next = src.row(region.y + s + 1) + region.x;
          for (int x = 0; x < region.width; x += 16) __builtin_prefetch(next + x);
        }
        across(src.row(region.y + s) + region.x, xs_, 0, rows[k], 1.f, 0.f);
        held[k] = s;
        return rows[k];
      };
      for (int dy = 0; dy < place.height; ++dy) {
        const float* a = across_row(ys_.first[dy], -1);
        const float* b = across_row(ys_.second[dy], ys_.first[dy]);
        blend_rows_scaled(a, b, ys_.weight[dy], dst.row(place.y + dy) + place.x, place.width, scale, bias);
      }
      continue;
    }
    float* const row = row_.data();
    for (int dy = 0; dy < place.height; ++dy) {
      // Down the two source rows first, over contiguous floats, then across once per output
      // pixel from the blended row, which is in cache: the same sum as ncnn's across-then-down up
      // to float rounding, with the scattered reads halved on a shrink and none of them far away.
      const int sx = region.x + span_from;
      const bool more = dy + 1 < place.height;
      blend_rows(src.row(region.y + ys_.first[dy]) + sx, src.row(region.y + ys_.second[dy]) + sx, ys_.weight[dy], row,
                 span, more ? src.row(region.y + ys_.first[dy + 1]) + sx : nullptr,
                 more ? src.row(region.y + ys_.second[dy + 1]) + sx : nullptr);
      across(row, xs_, span_from, dst.row(place.y + dy) + place.x, scale, bias);
    }
  }
}

}  // namespace ukv
