#pragma once

// Small pictures whose every pixel says where it came from, for the graphics tests.

#include "platform/graphics/pixel_buffer.h"

namespace gfx::testing {

// Opaque; red = x, green = y, blue = 7.
inline PixelBuffer coordinatePattern(int width, int height) {
  PixelBuffer pixels(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.setPixel(x, y, argb32(255, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
    }
  }
  return pixels;
}

inline PixelBuffer solid(int width, int height, std::uint32_t argb) {
  PixelBuffer pixels(width, height);
  pixels.fill(argb);
  return pixels;
}

}  // namespace gfx::testing
