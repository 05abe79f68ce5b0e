/*
 * Builds and converts the premultiplied ARGB buffer. The constructor and fromRGBA pass the same
 * size check, so a bad size gives an empty buffer instead of an allocation. Crops and byte
 * conversions copy row by row or pixel by pixel.
 */
#include "platform/graphics/pixel_buffer.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

bool acceptableSize(int width, int height) {
  // The sides are checked first, and the area is compared in 64-bit arithmetic, so the product of
  // two ints cannot overflow.
  return width > 0 && height > 0 && width <= PixelBuffer::kMaxSide && height <= PixelBuffer::kMaxSide &&
         std::int64_t{width} * height <= PixelBuffer::kMaxPixels;
}

// Rounds to the nearest value: c = 100, a = 128 gives (12800 + 127) / 255 = 50.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

}  // namespace

PixelBuffer::PixelBuffer(int width, int height) {
  if (!acceptableSize(width, height)) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

PixelBuffer PixelBuffer::fromRGBA(std::span<const std::uint8_t> bytes, int width, int height, int stride,
                                  bool premultiplied) {
  if (!acceptableSize(width, height) || stride < width * 4) return {};
  // The last row needs only width * 4 bytes, so padding after it is not required. For example, 3 x
  // 2 pixels with stride 16 need 16 + 12 = 28 bytes.
  const std::size_t needed = static_cast<std::size_t>(stride) * (height - 1) + width * 4u;
  if (bytes.size() < needed) return {};
  PixelBuffer out(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = bytes.data() + static_cast<std::size_t>(y) * stride;
    std::uint32_t* dst = out.row(y);
    for (int x = 0; x < width; ++x, src += 4) {
      const std::uint8_t a = src[3];
      if (premultiplied) {
        // In premultiplied form a colour channel cannot exceed alpha, so each channel is capped at
        // alpha.
        dst[x] = argb32(a, std::min(src[0], a), std::min(src[1], a), std::min(src[2], a));
      } else {
        dst[x] = argb32(a, premultiply(src[0], a), premultiply(src[1], a), premultiply(src[2], a));
      }
    }
  }
  return out;
}

void PixelBuffer::fill(std::uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

PixelBuffer PixelBuffer::cropped(const Rect& rect) const {
  if (empty()) return {};
  // Example: (1.5, 2.2, 3, 1) rounds out to (1, 2, 4, 2) before clipping. isEmpty then catches
  // both a null (disjoint) result and a zero-area (edge-touching) one.
  const Rect clipped = rect.integral().intersection(Rect(0, 0, width_, height_));
  if (clipped.isEmpty()) return {};
  const int x0 = static_cast<int>(clipped.minX());
  const int y0 = static_cast<int>(clipped.minY());
  const int w = static_cast<int>(clipped.width());
  const int h = static_cast<int>(clipped.height());
  PixelBuffer out(w, h);
  for (int y = 0; y < h; ++y) std::copy_n(row(y0 + y) + x0, w, out.row(y));
  return out;
}

std::vector<std::uint8_t> PixelBuffer::toRGBA() const {
  std::vector<std::uint8_t> out(pixels_.size() * 4);
  std::uint8_t* dst = out.data();
  for (std::uint32_t p : pixels_) {
    *dst++ = redOf(p);
    *dst++ = greenOf(p);
    *dst++ = blueOf(p);
    *dst++ = alphaOf(p);
  }
  return out;
}

bool PixelBuffer::isOpaque() const {
  return std::all_of(pixels_.begin(), pixels_.end(), [](std::uint32_t p) { return alphaOf(p) == 0xFF; });
}

}  // namespace gfx
