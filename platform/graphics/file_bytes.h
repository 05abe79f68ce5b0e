#pragma once

// Reading a whole file for the decoders.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace gfx {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path);

}  // namespace gfx
