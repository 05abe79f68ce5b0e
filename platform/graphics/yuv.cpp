/*
 * Converts full-range NV12 camera frames into pixel buffers, and rotates or rescales pixel
 * buffers, all through libyuv. Each operation checks its input before libyuv is called and writes
 * into a newly made PixelBuffer. Refused input and a nonzero libyuv return both come back as a
 * failure message. planesFault is the gate that conversion runs first.
 */
#include "platform/graphics/yuv.h"

#include <bit>
#include <string>
#include <utility>

#include <libyuv/convert_argb.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>

#include "platform/graphics/quarter_turn.h"

namespace gfx {

// libyuv's "ARGB" is B, G, R, A in memory, which is our native 0xAARRGGBB word only on a
// little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "pixel words are handed to libyuv as its B, G, R, A byte order");

namespace {

// The last row needs only its own bytes, not a full stride: 1080 rows of 1920 bytes at stride 2048
// need 2048 × 1079 + 1920 = 2,211,712 bytes. A null plane, a stride below the row's bytes, or no
// rows all fail.
bool planeHolds(std::span<const std::uint8_t> plane, int stride, int rows, int rowBytes) {
  if (plane.data() == nullptr || stride < rowBytes || rows <= 0) return false;
  const std::size_t needed =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows - 1) + static_cast<std::size_t>(rowBytes);
  return plane.size() >= needed;
}

std::string sizeFault(int width, int height) {
  return "frame size " + std::to_string(width) + "x" + std::to_string(height) + " is not acceptable";
}

}  // namespace

// The checks run in order (sides, then luma, then chroma), so the first problem found is the one
// reported; a 5x3 frame needs 2 chroma rows of 6 bytes.
std::string planesFault(const BiPlanarFrame& frame) {
  // The side limit also keeps the row arithmetic below within an int.
  if (frame.width <= 0 || frame.height <= 0 || frame.width > PixelBuffer::kMaxSide ||
      frame.height > PixelBuffer::kMaxSide) {
    return sizeFault(frame.width, frame.height);
  }
  if (!planeHolds(frame.luma, frame.lumaStride, frame.height, frame.width)) {
    return "luma plane is smaller than its size and stride say";
  }
  if (!planeHolds(frame.chroma, frame.chromaStride, chromaRows(frame.height), chromaRowBytes(frame.width))) {
    return "chroma plane is smaller than its size and stride say";
  }
  return {};
}

Result<PixelBuffer> convertFullRangeNV12(const BiPlanarFrame& frame) {
  if (std::string fault = planesFault(frame); !fault.empty()) return Result<PixelBuffer>::failure(std::move(fault));
  PixelBuffer out(frame.width, frame.height);
  // An empty buffer here is reported as a size fault.
  if (out.empty()) return Result<PixelBuffer>::failure(sizeFault(frame.width, frame.height));
  // The JPEG constants are BT.601 with full-range luma and chroma, as camera frames in the
  // full-range format are.
  const int rc =
      libyuv::NV12ToARGBMatrix(frame.luma.data(), frame.lumaStride, frame.chroma.data(), frame.chromaStride, out.data(),
                               out.stride(), &libyuv::kYuvJPEGConstants, frame.width, frame.height);
  if (rc != 0) return Result<PixelBuffer>::failure("frame conversion failed");
  return out;
}

Result<PixelBuffer> rotatePixels(const PixelBuffer& pixels, int clockwiseDegrees) {
  if (pixels.empty()) return Result<PixelBuffer>::failure("nothing to rotate");
  // A zero turn returns a copy of the input, since Result takes its value by value.
  if (clockwiseDegrees == 0) return pixels;
  const auto mode = quarterTurnMode(clockwiseDegrees);
  if (!mode) {
    return Result<PixelBuffer>::failure("rotation by " + std::to_string(clockwiseDegrees) +
                                        " degrees is not a quarter turn");
  }
  // Quarter and three-quarter turns exchange the sides, so 640x480 turned 90 degrees gives
  // 480x640; a half turn keeps them.
  const bool swap = clockwiseDegrees != 180;
  PixelBuffer out(swap ? pixels.height() : pixels.width(), swap ? pixels.width() : pixels.height());
  const int rc = libyuv::ARGBRotate(pixels.data(), pixels.stride(), out.data(), out.stride(), pixels.width(),
                                    pixels.height(), *mode);
  if (rc != 0) return Result<PixelBuffer>::failure("rotation failed");
  return out;
}

Result<PixelBuffer> scalePixels(const PixelBuffer& pixels, int width, int height, ScaleFilter filter) {
  if (pixels.empty()) return Result<PixelBuffer>::failure("nothing to scale");
  PixelBuffer out(width, height);
  if (out.empty()) {
    return Result<PixelBuffer>::failure("target size " + std::to_string(width) + "x" + std::to_string(height) +
                                        " is not acceptable");
  }
  // Box selects libyuv's box filter; any other value gets bilinear.
  const int rc =
      libyuv::ARGBScale(pixels.data(), pixels.stride(), pixels.width(), pixels.height(), out.data(), out.stride(),
                        width, height, filter == ScaleFilter::Box ? libyuv::kFilterBox : libyuv::kFilterBilinear);
  if (rc != 0) return Result<PixelBuffer>::failure("scaling failed");
  return out;
}

}  // namespace gfx
