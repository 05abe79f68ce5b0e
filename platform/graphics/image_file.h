#pragma once

// Pictures from files or bytes whose format is known only by their content.

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/graphics/image.h"
#include "platform/graphics/result.h"

namespace gfx {

// PNG or JPEG, told apart by their signatures.
Result<ImagePtr> decodeImage(std::span<const std::uint8_t> bytes, double scale = 1.0);
Result<ImagePtr> loadImage(const std::filesystem::path& path, double scale = 1.0);

}  // namespace gfx
