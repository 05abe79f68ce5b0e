// PNG decoding (bundle images and picture files).
//
// Properties: a decoded picture has the size its header states, within the pixel buffer's
// bounds; encoding it and decoding again gives the same size and the same opaque pixels.

#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/graphics/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = gfx::decodePNG(std::span(data, size));
  if (!decoded) {
    fuzz::check(!decoded.error().empty(), "a refused PNG says why");
    return 0;
  }
  const gfx::PixelBuffer& pixels = decoded.value()->pixels();
  fuzz::check(size >= 24, "a picture came from a whole header");
  const auto word = [&](std::size_t at) {
    return static_cast<int>((std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                            (std::uint32_t{data[at + 2]} << 8) | data[at + 3]);
  };
  fuzz::check(pixels.width() == word(16) && pixels.height() == word(20), "the picture has the header's size");
  fuzz::check(pixels.width() <= gfx::PixelBuffer::kMaxSide && pixels.height() <= gfx::PixelBuffer::kMaxSide,
              "the picture is within the buffer's bounds");

  const auto encoded = gfx::encodePNG(*decoded.value());
  fuzz::check(static_cast<bool>(encoded), "a decoded picture encodes");
  const auto again = gfx::decodePNG(encoded.value());
  fuzz::check(static_cast<bool>(again), "an encoded picture decodes");
  const gfx::PixelBuffer& back = again.value()->pixels();
  fuzz::check(back.width() == pixels.width() && back.height() == pixels.height(), "the round trip keeps the size");
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if ((pixels.pixel(x, y) >> 24) == 0xFF) {
        fuzz::check(back.pixel(x, y) == pixels.pixel(x, y), "the round trip keeps opaque pixels");
      }
    }
  }
  return 0;
}
