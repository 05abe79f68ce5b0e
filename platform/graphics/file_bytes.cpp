/*
 * Reads a regular file through a size-capped reader and copies its bytes into a vector, giving
 * nothing on any failure.
 */
#include "platform/graphics/file_bytes.h"

#include "platform/foundation/bounded_read.h"

namespace gfx {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path) {
  const auto read = fnd::readRegularFile(path, kMaxPictureFileBytes);
  if (!read) return std::nullopt;
  return std::vector<std::uint8_t>(read.bytes->begin(), read.bytes->end());
}

}  // namespace gfx
