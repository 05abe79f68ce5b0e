#include "engine/quality_model_mobilenet.h"

#include <algorithm>

namespace ukv::mobilenet {

int resize_and_pad(const ncnn::Mat& in, ncnn::Mat& out, int target_h, int target_w) {
  return resize_and_pad(in, PixelRegion{0, 0, in.w, in.h}, out, target_h, target_w);
}

int resize_and_pad(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int target_h, int target_w) {
  BilinearResize resize;
  return resize_and_pad(in, region, out, target_h, target_w, resize);
}

int resize_and_pad(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int target_h, int target_w,
                   BilinearResize& resize, const BilinearResize::Normalization* normalization) {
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

  resize.run(in, region, out, target_w, target_h, PixelRegion{left, top, new_w, new_h}, 0.f, normalization);
  return 0;
}

QualityModelMobilenet::QualityModelMobilenet()
    : Model(384, {123.675f, 116.28f, 103.53f}, {1.f / 58.395f, 1.f / 57.12f, 1.f / 57.375f}) {}

int QualityModelMobilenet::predict(const ncnn::Mat& in, std::vector<float>& out) {
  return predict(in, PixelRegion{0, 0, in.w, in.h}, out);
}

int QualityModelMobilenet::predict(const ncnn::Mat& in, PixelRegion region, std::vector<float>& out) {
  ncnn::Mat o;
  // The constants hold one value per channel; other channel counts are not a picture.
  if (in.c == static_cast<int>(mean_vals.size()) && norm_vals.size() == mean_vals.size()) {
    // Kept between frames with the resize's tables: a frame of the same size allocates nothing.
    // Normalised as it is written (what substract_mean_normalize afterwards would give).
    ncnn::Mat& p = padded_;
    const BilinearResize::Normalization normalization{mean_vals.data(), norm_vals.data()};
    resize_and_pad(in, region, p, input_h, input_w, resize_, &normalization);
    if (!p.empty()) predict_raw(p, o);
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
