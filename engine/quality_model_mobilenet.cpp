#include "engine/quality_model_mobilenet.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ukv::mobilenet {
namespace {

// Source taps and weights of a bilinear resize along one axis, with the arithmetic of ncnn's
// resize so that a region resized in place matches one cut out first.
struct AxisTaps {
  std::vector<int> first;
  std::vector<int> second;
  std::vector<float> weight;  // of the second tap
};

AxisTaps axis_taps(int in_size, int out_size) {
  AxisTaps taps;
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
  return taps;
}

}  // namespace

int resize_and_pad(const ncnn::Mat& in, ncnn::Mat& out, int target_h, int target_w) {
  return resize_and_pad(in, PixelRegion{0, 0, in.w, in.h}, out, target_h, target_w);
}

int resize_and_pad(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int target_h, int target_w) {
  const int w = region.width;
  const int h = region.height;
  const bool inside = region.x >= 0 && region.y >= 0 && w > 0 && h > 0 && region.x <= in.w - w && region.y <= in.h - h;
  if (in.empty() || in.dims != 3 || in.elemsize != 4u || in.elempack != 1 || !inside || target_w <= 0 ||
      target_h <= 0) {
    out = ncnn::Mat();
    return 0;
  }
  const double ratio = static_cast<double>(w) / h;
  int new_w = 0;
  int new_h = 0;
  if (static_cast<double>(target_h) / h > static_cast<double>(target_w) / w) {
    new_w = target_w;
    new_h = static_cast<int>(target_w / ratio);
  } else {
    new_h = target_h;
    new_w = static_cast<int>(target_h * ratio);
  }
  // A strip thinner than one target pixel still keeps one row or column.
  new_w = std::clamp(new_w, 1, target_w);
  new_h = std::clamp(new_h, 1, target_h);
  const int left = (target_w - new_w) / 2;
  const int top = (target_h - new_h) / 2;

  out.create(target_w, target_h, in.c, static_cast<std::size_t>(4u));
  if (out.empty()) return 0;
  out.fill(0.f);
  const AxisTaps xs = axis_taps(w, new_w);
  const AxisTaps ys = axis_taps(h, new_h);
  // Each source row is resized across once, into whichever of the two row buffers the current
  // output row does not need.
  std::vector<float> rows[2] = {std::vector<float>(new_w), std::vector<float>(new_w)};
  for (int c = 0; c < in.c; ++c) {
    const ncnn::Mat src = in.channel(c);
    ncnn::Mat dst = out.channel(c);
    int held[2] = {-1, -1};
    const auto across = [&](int sy, int keep) -> const float* {
      if (held[0] == sy) return rows[0].data();
      if (held[1] == sy) return rows[1].data();
      const int slot = keep == 0 ? 1 : 0;
      const float* s = src.row(region.y + sy) + region.x;
      float* r = rows[slot].data();
      for (int dx = 0; dx < new_w; ++dx) {
        const float a = xs.weight[dx];
        r[dx] = s[xs.first[dx]] * (1.f - a) + s[xs.second[dx]] * a;
      }
      held[slot] = sy;
      return r;
    };
    for (int dy = 0; dy < new_h; ++dy) {
      const float* r0 = across(ys.first[dy], -1);
      const int slot0 = r0 == rows[0].data() ? 0 : 1;
      const float* r1 = across(ys.second[dy], slot0);
      const float b = ys.weight[dy];
      float* d = dst.row(top + dy) + left;
      for (int dx = 0; dx < new_w; ++dx) d[dx] = r0[dx] * (1.f - b) + r1[dx] * b;
    }
  }
  return 0;
}

QualityModelMobilenet::QualityModelMobilenet()
    : Model(384, {123.675f, 116.28f, 103.53f}, {1.f / 58.395f, 1.f / 57.12f, 1.f / 57.375f}) {}

int QualityModelMobilenet::predict(const ncnn::Mat& in, std::vector<float>& out) {
  return predict(in, PixelRegion{0, 0, in.w, in.h}, out);
}

int QualityModelMobilenet::predict(const ncnn::Mat& in, PixelRegion region, std::vector<float>& out) {
  ncnn::Mat p;
  resize_and_pad(in, region, p, input_h, input_w);
  ncnn::Mat o;
  // The constants hold one value per channel; other channel counts are not a picture.
  if (!p.empty() && p.c == static_cast<int>(mean_vals.size())) {
    p.substract_mean_normalize(mean_vals.data(), norm_vals.data());
    predict_raw(p, o);
  }
  for (int k = 0; k < num_outputs; ++k) {
    out.push_back(!o.empty() && k < o.w ? o[k] : 0.f);
  }
  return 0;
}

int QualityModelMobilenet::predict_raw(const ncnn::Mat& in, ncnn::Mat& out) {
  const auto& inputs = net.input_indexes();
  const auto& outputs = net.output_indexes();
  if (inputs.empty() || outputs.empty()) {
    // No network to run: an empty output, which predict reads as 0.0.
    out = ncnn::Mat();
    return 0;
  }
  ncnn::Extractor ex = net.create_extractor();
  ex.input(inputs.front(), in);
  ex.extract(outputs.front(), out);
  return 0;
}

}  // namespace ukv::mobilenet
