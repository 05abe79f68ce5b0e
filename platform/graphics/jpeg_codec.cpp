#include "platform/graphics/jpeg_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>

namespace gfx {

// Our pixel word 0xAARRGGBB is B, G, R, A in memory on little-endian machines.
static_assert(std::endian::native == std::endian::little,
              "pixel words are handed to libjpeg-turbo as B, G, R, A bytes");

namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string errorText(void* handle) { return tjGetErrorStr2(handle); }

// The encoder's scale runs 1 to 100; 0.0 maps to its lowest setting rather than failing.
int encoderQuality(double quality) {
  const double clamped = std::clamp(quality, 0.0, 1.0);
  return std::clamp(static_cast<int>(std::lround(clamped * 100.0)), 1, 100);
}

// Huffman coding spends at least one bit on every 8 x 8 block of the full-resolution component
// (its DC code), so honest data holds at most 512 pixels per byte. A header claiming more than
// that is damaged, and is refused before the picture's memory is taken for it. Arithmetic coding
// could go below the bound; no camera or encoder we read from writes it.
constexpr std::int64_t kMaxPixelsPerByte = 8 * 8 * 8;

}  // namespace

Result<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality) {
  using R = Result<std::vector<std::uint8_t>>;
  if (std::isnan(quality)) return R::failure("JPEG quality is not a number");
  const PixelBuffer upright = image.uprightPixels();
  if (upright.empty()) return R::failure("the picture has no pixels");
  Handle handle(tjInitCompress());
  if (!handle) return R::failure("cannot start the JPEG encoder");
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Premultiplied colour without its alpha is the picture drawn over black.
  const int rc = tjCompress2(handle.get(), upright.data(), upright.width(), upright.stride(), upright.height(),
                             TJPF_BGRX, &out, &outSize, TJSAMP_420, encoderQuality(quality), 0);
  if (rc != 0) {
    if (out != nullptr) tjFree(out);
    return R::failure("JPEG encoding failed: " + errorText(handle.get()));
  }
  std::vector<std::uint8_t> bytes(out, out + outSize);
  tjFree(out);
  return bytes;
}

Result<ImagePtr> decodeJPEG(std::span<const std::uint8_t> bytes, double scale) {
  using R = Result<ImagePtr>;
  if (bytes.empty()) return R::failure("no JPEG data");
  Handle handle(tjInitDecompress());
  if (!handle) return R::failure("cannot start the JPEG decoder");
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  // The library takes a non-const pointer but does not write through it.
  auto* data = const_cast<unsigned char*>(bytes.data());
  if (tjDecompressHeader3(handle.get(), data, bytes.size(), &width, &height, &subsampling, &colorspace) != 0) {
    return R::failure("not a JPEG: " + errorText(handle.get()));
  }
  if (std::int64_t{width} * height > static_cast<std::int64_t>(bytes.size()) * kMaxPixelsPerByte) {
    return R::failure("corrupt JPEG: " + std::to_string(bytes.size()) + " bytes cannot hold a " +
                      std::to_string(width) + "x" + std::to_string(height) + " picture");
  }
  PixelBuffer pixels(width, height);
  if (pixels.empty()) {
    return R::failure("JPEG size " + std::to_string(width) + "x" + std::to_string(height) + " is not acceptable");
  }
  // A warning (such as data that ends early) counts as a failure: a half-grey picture is
  // worse than a clear error.
  if (tjDecompress2(handle.get(), data, bytes.size(), pixels.data(), width, pixels.stride(), height, TJPF_BGRA,
                    TJFLAG_STOPONWARNING) != 0) {
    return R::failure("corrupt JPEG: " + errorText(handle.get()));
  }
  // The decoder leaves alpha at 0xFF for BGRA output, so the words are already opaque.
  ImagePtr image = Image::create(std::move(pixels), scale);
  if (!image) return R::failure("JPEG scale is not a positive number");
  return image;
}

}  // namespace gfx
