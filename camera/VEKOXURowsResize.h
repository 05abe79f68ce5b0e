#pragma once

#include <cstdint>
#include <vector>

#include "engine/bilinear_resize.h"

// Bilinear resize of an 8-bit plane along its columns: each output row blends two source rows,
// with the taps of the engine's float resize (half-pixel centres) and weights of 8 fractional bits,
// rounded to the nearest level. Only whole rows are blended, over contiguous bytes, so the blend is
// vector work whatever the samples hold; the frame road resizes across by turning the plane a
// quarter first. The taps are kept between calls: frames of one size allocate nothing.
class VEKOXURowsResize {
 public:
  // rowBytes bytes of each of srcRows rows into dstRows rows (both at least 1).
  void run(const std::uint8_t* src, int srcStride, int rowBytes, int srcRows, std::uint8_t* dst, int dstStride,
           int dstRows);

 private:
  ukv::BilinearResize::AxisTaps taps_;
  std::vector<std::uint16_t> weight_;  // of the second row, 0 to 256
};
