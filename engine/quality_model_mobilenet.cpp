#include "engine/quality_model_mobilenet.h"

#include <algorithm>

#include <option.h>

namespace ukv::mobilenet {

int resize_and_pad(const ncnn::Mat& in, ncnn::Mat& out, int target_h, int target_w) {
  const int w = in.w;
  const int h = in.h;
  if (in.empty() || w <= 0 || h <= 0 || target_w <= 0 || target_h <= 0) {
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
  new_w = std::max(new_w, 1);
  new_h = std::max(new_h, 1);

  const ncnn::Option opt;
  ncnn::Mat resized;
  ncnn::resize_bilinear(in, resized, new_w, new_h, opt);
  const int dw = target_w - new_w;
  const int dh = target_h - new_h;
  const int left = dw / 2;
  const int top = dh / 2;
  ncnn::copy_make_border(resized, out, top, dh - top, left, dw - left, ncnn::BORDER_CONSTANT, 0.f, opt);
  return 0;
}

QualityModelMobilenet::QualityModelMobilenet()
    : Model(384, {123.675f, 116.28f, 103.53f}, {1.f / 58.395f, 1.f / 57.12f, 1.f / 57.375f}) {}

int QualityModelMobilenet::predict(const ncnn::Mat& in, std::vector<float>& out) {
  ncnn::Mat p;
  resize_and_pad(in, p, input_h, input_w);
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
