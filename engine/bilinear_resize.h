// Bilinear resize of a rectangle of a planar float picture into a place in a larger picture,
// read in place and written in one pass, with the tap tables and the row buffer kept between
// frames of one size.
#pragma once

#include <vector>

#include <mat.h>

#include "engine/pixel_region.h"

namespace ukv {

class BilinearResize {
 public:
  // What ncnn's substract_mean_normalize does to each sample of channel c afterwards:
  // value * norm[c] - mean[c] * norm[c]. One value per channel of the input.
  struct Normalization {
    const float* mean;
    const float* norm;
  };

  // Writes `region` of `in` (planar float, elempack 1), resized to place.width x place.height
  // with the taps and weights of ncnn's bilinear resize (half-pixel centres; its sums up to
  // float rounding), at place.x, place.y of `out` (out_w x out_h, in.c channels), and `border`
  // everywhere else; then normalised, when asked, in the same pass. `region` must lie inside `in`
  // and `place` inside the output: the callers check both. `out` keeps its memory when it already
  // has this shape, so that a caller that keeps it allocates nothing per frame.
  void run(const ncnn::Mat& in, PixelRegion region, ncnn::Mat& out, int out_w, int out_h, PixelRegion place,
           float border, const Normalization* normalization = nullptr);

  // Source taps and weights of one axis, computed as ncnn computes them.
  struct AxisTaps {
    int in_size = 0;
    int out_size = 0;
    std::vector<int> first;
    std::vector<int> second;
    std::vector<float> weight;  // of the second tap

    // Recomputes the tables for these sizes (both at least 1); returns whether they changed.
    bool update(int in, int out);
  };

 private:
  AxisTaps xs_;
  AxisTaps ys_;
  std::vector<float> row_;
};

}  // namespace ukv
