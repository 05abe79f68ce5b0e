#pragma once

// Reading a whole file for the decoders.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace gfx {

// A picture file larger than this is not read (a photograph of a phone's camera is a few MB).
constexpr std::size_t kMaxPictureFileBytes = 64 * 1024 * 1024;

// The bytes of a regular file of at most kMaxPictureFileBytes, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path);

}  // namespace gfx
