/*
 * Chooses a decoder from the leading signature bytes. For a file it reads the bytes first and puts
 * the path in front of any error text.
 */
#include "platform/graphics/image_file.h"

#include <cstring>

#include "platform/graphics/file_bytes.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"

namespace gfx {

Result<ImagePtr> decodeImage(std::span<const std::uint8_t> bytes, double scale) {
  if (bytes.size() >= 8 && bytes[0] == 0x89 && std::memcmp(bytes.data() + 1, "PNG", 3) == 0) {
    return decodePNG(bytes, scale);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return decodeJPEG(bytes, scale);
  }
  // Anything else is refused without calling a decoder, including an empty or too-short span.
  return Result<ImagePtr>::failure("neither a PNG nor a JPEG");
}

Result<ImagePtr> loadImage(const std::filesystem::path& path, double scale) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return Result<ImagePtr>::failure("cannot read " + path.string());
  Result<ImagePtr> decoded = decodeImage(*bytes, scale);
  // The decoder's message is kept, after the path and a colon.
  if (!decoded) return Result<ImagePtr>::failure(path.string() + ": " + decoded.error());
  return decoded;
}

}  // namespace gfx
