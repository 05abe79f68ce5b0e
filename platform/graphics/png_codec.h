#pragma once

// PNG files through Cairo.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/graphics/result.h"

namespace gfx {

// A picture of the PNG bytes with the given scale, oriented up. A header that claims more rows
// than the compressed data can unpack to is refused before any memory is taken for the picture.
Result<ImagePtr> decodePNG(std::span<const std::uint8_t> bytes, double scale = 1.0);
// The picture as shown (orientation applied) at its pixel size, with its alpha.
Result<std::vector<std::uint8_t>> encodePNG(const Image& image);

Result<ImagePtr> loadPNG(const std::filesystem::path& path, double scale = 1.0);
// Writes the file in one piece; on failure the message says why.
Result<bool> savePNG(const Image& image, const std::filesystem::path& path);

}  // namespace gfx
