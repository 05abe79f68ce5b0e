// The model container: [int32 param_len][param text][int32 bin_len][weights], little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ukv {

struct ModelContainerFields {
  std::int32_t param_len = 0;
  std::int32_t bin_len = 0;
  std::string_view param;         // the param field, cut at its first NUL byte
  const char* weights = nullptr;  // bin_len bytes inside the container
};

// The container's two lengths, or nothing when the buffer is too short to hold them.
struct ModelContainerLengths {
  std::int32_t param_len = 0;
  std::int32_t bin_len = 0;
};
std::optional<ModelContainerLengths> read_model_container_lengths(std::span<const char> buffer);

// The fields, or nothing when the lengths are negative or do not fit inside the buffer.
std::optional<ModelContainerFields> parse_model_container(std::span<const char> buffer);

// Builds a container from its two parts (tools and tests).
std::vector<char> make_model_container(std::string_view param, const std::vector<char>& weights);

}  // namespace ukv
