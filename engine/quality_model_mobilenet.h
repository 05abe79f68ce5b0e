// Picture-quality regressor: the raw first output of a small network on a 384 x 256 letterbox.
#pragma once

#include <vector>

#include <mat.h>

#include "engine/bilinear_resize.h"
#include "engine/model.h"
#include "engine/pixel_region.h"

namespace ukv::mobilenet {

// Fits `in` into target_w x target_h keeping its aspect ratio; the rest is 0. An odd remainder
// goes to the right or the bottom.
int resize_and_pad(const ncnn::Mat& in, ncnn::Mat& out, int target_h, int target_w);
// The same for `region` of `in`, read in place (bilinear with half-pixel centres, as ncnn's
// resize). A region not wholly inside `in`, or without pixels, gives an empty `out`.
int resize_and_pad(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int target_h, int target_w);
// The same with tables and buffers kept in `resize` between calls, normalised when asked.
int resize_and_pad(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int target_h, int target_w,
                   BilinearResize& resize, const BilinearResize::Normalization* normalization = nullptr);

class QualityModelMobilenet : public Model {
 public:
  QualityModelMobilenet();

  // Appends num_outputs values to `out` (0.0 where the network gives fewer).
  int predict(const ncnn::Mat& in, std::vector<float>& out);
  // The same on `region` of `in`.
  int predict(const ncnn::Mat& in, PixelRegion region, std::vector<float>& out);
  // One pass from the net's first input to its first output, addressed by blob index.
  int predict_raw(const ncnn::Mat& in, ncnn::Mat& out);

  int num_outputs = 1;
  int input_h = 256;
  int input_w = 384;

 private:
  BilinearResize resize_;
  ncnn::Mat padded_;
};

}  // namespace ukv::mobilenet
