#include "camera/VEKOXUFrameMatrix.h"

#include <cstring>

#include "platform/graphics/bitmap_context.h"

namespace {

// Four pixels at a time with the compiler's portable vector types. The words are read as signed:
// each channel fits in 8 bits, and a signed integer becomes a float in one instruction where an
// unsigned one takes several.
using Words4 = std::int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));

// One row of 0xAARRGGBB words into three rows of floats.
void splitRow(const std::uint32_t* pixels, int width, float* red, float* green, float* blue) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    Words4 v;
    std::memcpy(&v, pixels + x, sizeof v);
    const Floats4 r = __builtin_convertvector((v >> 16) & 0xFF, Floats4);
    const Floats4 g = __builtin_convertvector((v >> 8) & 0xFF, Floats4);
    const Floats4 b = __builtin_convertvector(v & 0xFF, Floats4);
    std::memcpy(red + x, &r, sizeof r);
    std::memcpy(green + x, &g, sizeof g);
    std::memcpy(blue + x, &b, sizeof b);
  }
  for (; x < width; ++x) {
    red[x] = static_cast<float>(gfx::redOf(pixels[x]));
    green[x] = static_cast<float>(gfx::greenOf(pixels[x]));
    blue[x] = static_cast<float>(gfx::blueOf(pixels[x]));
  }
}

}  // namespace

ncnn::Mat VEKOXUFrameMatrix::of(const gfx::ImagePtr& picture) {
  if (!picture) return {};
  const gfx::Size size = picture->size();
  const auto width = static_cast<int>(size.width);
  const auto height = static_cast<int>(size.height);
  if (width <= 0 || height <= 0) return {};
  // The pictures handed in are upright at one pixel per point; anything else is redrawn so.
  gfx::ImagePtr upright = picture;
  if (picture->orientation() != gfx::ImageOrientation::Up || picture->pixelWidth() != width ||
      picture->pixelHeight() != height) {
    upright = gfx::redrawImage(*picture, size);
    if (!upright || upright->pixelWidth() < width || upright->pixelHeight() < height) return {};
  }
  // Held elsewhere since the last frame (the engine keeps nothing, but a caller may): left to them.
  if (matrix_.refcount != nullptr && *matrix_.refcount > 1) matrix_.release();
  matrix_.create(width, height, 3, sizeof(float));
  if (matrix_.empty()) return {};
  const gfx::PixelBuffer& pixels = upright->pixels();
  float* red = matrix_.channel(0);
  float* green = matrix_.channel(1);
  float* blue = matrix_.channel(2);
  for (int y = 0; y < height; ++y) {
    const auto offset = static_cast<std::size_t>(y) * width;
    splitRow(pixels.row(y), width, red + offset, green + offset, blue + offset);
  }
  return matrix_;
}
