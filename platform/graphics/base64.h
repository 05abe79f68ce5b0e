#pragma once

// Standard base64 (the RFC 4648 alphabet with '=' padding), without line breaks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

std::string base64Encode(std::span<const std::uint8_t> bytes);
// Nothing for text that is not canonical base64 (a character outside the alphabet, white
// space, a length that is not a multiple of four, misplaced padding).
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace gfx
