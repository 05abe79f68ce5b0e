#pragma once

// Camera frames and fast pixel work with libyuv: bi-planar 4:2:0 full-range (NV12: a luma
// plane, then one plane of interleaved Cb, Cr at half resolution) to our pixel format with the
// full-range BT.601 matrix, quarter-turn rotation and bilinear scaling.

#include <cstdint>
#include <span>
#include <string>

#include "platform/graphics/pixel_buffer.h"
#include "platform/graphics/result.h"

namespace gfx {

struct BiPlanarFrame {
  int width = 0;   // luma pixels
  int height = 0;  // luma rows
  std::span<const std::uint8_t> luma;
  int lumaStride = 0;  // bytes per luma row
  std::span<const std::uint8_t> chroma;
  int chromaStride = 0;  // bytes per chroma row ((width + 1) / 2 pairs of Cb, Cr)
};

// The bytes of a chroma row and the chroma rows under luma sides that may be odd: a last pair or
// row then covers a single luma column or row, and is there all the same.
constexpr int chromaRowBytes(int lumaWidth) { return (lumaWidth + 1) / 2 * 2; }
constexpr int chromaRows(int lumaHeight) { return (lumaHeight + 1) / 2; }

// Why the frame's planes cannot be read as its sides and strides say: a side that is not
// positive or is larger than a picture's, a stride shorter than its row, a plane shorter than its
// rows. Empty when every row is there.
std::string planesFault(const BiPlanarFrame& frame);

// Opaque pixels of the frame; a failure when the planes are smaller than their sizes and
// strides say or the size is not acceptable.
Result<PixelBuffer> convertFullRangeNV12(const BiPlanarFrame& frame);

// Turned clockwise by 90, 180 or 270 degrees (0 gives a copy); another angle is refused.
Result<PixelBuffer> rotatePixels(const PixelBuffer& pixels, int clockwiseDegrees);

enum class ScaleFilter {
  Bilinear,  // interpolates between the four nearest pixels
  Box,       // averages every source pixel under a target pixel when shrinking (bilinear when
             // enlarging): no aliasing when a frame is shrunk several times
};

// Resampled to width x height.
Result<PixelBuffer> scalePixels(const PixelBuffer& pixels, int width, int height,
                                ScaleFilter filter = ScaleFilter::Bilinear);

}  // namespace gfx
