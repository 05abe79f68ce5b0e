#pragma once

// A block of 32-bit pixels, the one pixel format of the graphics layer:
//
//   each pixel is one native-endian 32-bit word 0xAARRGGBB, colour premultiplied by alpha.
//
// That is Cairo's ARGB32 format, so contexts draw straight into it. On the little-endian
// machines we build for, the bytes in memory are B, G, R, A, which is what libyuv calls "ARGB";
// the YUV conversion, rotation and scaling therefore work on it in place. Where bytes in the
// order R, G, B, A are needed (the model input), use toRGBA().

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/geometry.h"

namespace gfx {

class PixelBuffer {
 public:
  // Larger sides are refused (the buffer stays empty) so that a forged header cannot make us
  // allocate without bound.
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

  PixelBuffer() = default;
  // Transparent black pixels; empty when a side is not positive or too large.
  PixelBuffer(int width, int height);

  // Copies R, G, B, A bytes (rows of `stride` bytes). `premultiplied` says whether the colour
  // bytes are already multiplied by alpha. Empty on a bad size or too little data.
  static PixelBuffer fromRGBA(std::span<const std::uint8_t> bytes, int width, int height, int stride,
                              bool premultiplied);

  bool empty() const { return width_ == 0 || height_ == 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }  // bytes per row; rows are packed
  Size size() const { return {static_cast<double>(width_), static_cast<double>(height_)}; }

  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }
  std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
  void setPixel(int x, int y, std::uint32_t argb) { row(y)[x] = argb; }
  void fill(std::uint32_t argb);

  // The pixels under rect rounded outward to whole pixels and clipped to the buffer; empty when
  // nothing is left.
  PixelBuffer cropped(const Rect& rect) const;

  // Premultiplied R, G, B, A bytes, rows packed (4 x width bytes each).
  std::vector<std::uint8_t> toRGBA() const;

  // True when every pixel has full alpha.
  bool isOpaque() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Packs and unpacks one pixel word.
constexpr std::uint32_t argb32(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
constexpr std::uint8_t alphaOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 24); }
constexpr std::uint8_t redOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t greenOf(std::uint32_t p) { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t blueOf(std::uint32_t p) { return static_cast<std::uint8_t>(p); }

}  // namespace gfx
