#include "platform/graphics/png_codec.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/graphics/cairo_surface.h"
#include "platform/graphics/file_bytes.h"

namespace gfx {

namespace {

struct ReadCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

cairo_status_t readFromSpan(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes.size() - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes.data() + cursor->offset, length);
  cursor->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate spends at least two bits on a 258-byte run, so compressed data unpacks to at most 1032
// times its size. A header claiming rows that need more than that is damaged, and is refused
// before the decoder takes the picture's memory.
constexpr std::int64_t kMaxInflateRatio = 1032;

// Bytes of the unpacked rows of a non-interlaced picture (interlacing only adds filter bytes),
// from the header's bit depth and colour type; 0 for a combination the format does not have.
std::int64_t unpackedRowBytes(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                              std::uint8_t colourType) {
  int channels = 0;
  switch (colourType) {
    case 0:  // grey
    case 3:  // palette
      channels = 1;
      break;
    case 2:  // RGB
      channels = 3;
      break;
    case 4:  // grey and alpha
      channels = 2;
      break;
    case 6:  // RGBA
      channels = 4;
      break;
    default:
      return 0;
  }
  const std::int64_t bitsPerRow = std::int64_t{width} * channels * bitDepth;
  return std::int64_t{height} * (1 + (bitsPerRow + 7) / 8);
}

// What a failed decode says about the data. The drawing library reports every error of the PNG
// decoder (a bad checksum, damaged image data) as "out of memory"; the checks above already bound
// what decoding takes, so it is the data that is wrong. Its read error is this reader's only
// failure: the bytes ran out.
std::string decodeFailure(cairo_status_t status) {
  switch (status) {
    case CAIRO_STATUS_NO_MEMORY:
      return "its data does not decode (damaged chunks or image data)";
    case CAIRO_STATUS_READ_ERROR:
      return "the file ends before the picture does";
    default:
      return cairo_status_to_string(status);
  }
}

}  // namespace

Result<ImagePtr> decodePNG(std::span<const std::uint8_t> bytes, double scale) {
  using R = Result<ImagePtr>;
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    return R::failure("not a PNG: the signature is missing");
  }
  // Refuse oversized pictures before the decoder allocates for them: the first chunk is IHDR,
  // with the width and height as big-endian words right after its type.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return R::failure("corrupt PNG: the header chunk is missing");
  }
  const auto word = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  };
  const std::uint32_t width = word(16);
  const std::uint32_t height = word(20);
  if (width == 0 || height == 0 || width > PixelBuffer::kMaxSide || height > PixelBuffer::kMaxSide ||
      std::int64_t{width} * height > PixelBuffer::kMaxPixels) {
    return R::failure("PNG size " + std::to_string(width) + "x" + std::to_string(height) + " is not acceptable");
  }
  if (bytes.size() >= 26 && unpackedRowBytes(width, height, bytes[24], bytes[25]) >
                                static_cast<std::int64_t>(bytes.size()) * kMaxInflateRatio) {
    return R::failure("corrupt PNG: " + std::to_string(bytes.size()) + " bytes cannot hold a " + std::to_string(width) +
                      "x" + std::to_string(height) + " picture");
  }
  ReadCursor cursor{bytes};
  SurfaceHandle surface(cairo_image_surface_create_from_png_stream(readFromSpan, &cursor));
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) return R::failure("corrupt PNG: " + decodeFailure(status));
  PixelBuffer pixels = pixelsOfSurface(surface.get());
  if (pixels.empty()) return R::failure("PNG size is not acceptable");
  ImagePtr image = Image::create(std::move(pixels), scale);
  if (!image) return R::failure("PNG scale is not a positive number");
  return image;
}

Result<std::vector<std::uint8_t>> encodePNG(const Image& image) {
  using R = Result<std::vector<std::uint8_t>>;
  PixelBuffer upright = image.uprightPixels();
  SurfaceHandle surface(surfaceOverPixels(upright));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return R::failure("cannot wrap the picture for PNG encoding");
  }
  std::vector<std::uint8_t> out;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendToVector, &out);
  if (status != CAIRO_STATUS_SUCCESS) {
    return R::failure(std::string("PNG encoding failed: ") + cairo_status_to_string(status));
  }
  return out;
}

Result<ImagePtr> loadPNG(const std::filesystem::path& path, double scale) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return Result<ImagePtr>::failure("cannot read " + path.string());
  Result<ImagePtr> decoded = decodePNG(*bytes, scale);
  if (!decoded) return Result<ImagePtr>::failure(path.string() + ": " + decoded.error());
  return decoded;
}

Result<bool> savePNG(const Image& image, const std::filesystem::path& path) {
  Result<std::vector<std::uint8_t>> encoded = encodePNG(image);
  if (!encoded) return Result<bool>::failure(encoded.error());
  // Write beside the target, then rename, so a reader never sees half a file.
  std::filesystem::path temporary = path;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(encoded.value().data()),
              static_cast<std::streamsize>(encoded.value().size()));
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return Result<bool>::failure("cannot write " + path.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return Result<bool>::failure("cannot write " + path.string());
  }
  return true;
}

}  // namespace gfx
