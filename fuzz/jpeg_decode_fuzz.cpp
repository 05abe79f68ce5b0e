// JPEG decoding (picture files and camera stand-ins).
//
// Properties: a decoded picture is opaque, no larger than its bytes can hold, and survives an
// encode and decode with its size.

#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/graphics/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = gfx::decodeJPEG(std::span(data, size));
  if (!decoded) {
    fuzz::check(!decoded.error().empty(), "a refused JPEG says why");
    return 0;
  }
  const gfx::PixelBuffer& pixels = decoded.value()->pixels();
  fuzz::check(!pixels.empty(), "a decoded picture has pixels");
  fuzz::check(static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.height()) <=
                  static_cast<std::uint64_t>(size) * 512,
              "a picture is no larger than its bytes can hold");
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      fuzz::check((pixels.pixel(x, y) >> 24) == 0xFF, "a decoded picture is opaque");
    }
  }
  const auto encoded = gfx::encodeJPEG(*decoded.value(), 0.9);
  fuzz::check(static_cast<bool>(encoded), "a decoded picture encodes");
  const auto again = gfx::decodeJPEG(encoded.value());
  fuzz::check(static_cast<bool>(again), "an encoded picture decodes");
  fuzz::check(again.value()->pixels().width() == pixels.width() && again.value()->pixels().height() == pixels.height(),
              "the round trip keeps the size");
  return 0;
}
