/*
 * Reads and writes the model container: a little-endian 32-bit param length, the param bytes, a
 * little-endian 32-bit weights length, then the weight bytes. Reading the lengths checks only that
 * both length words are present, so that a load can report them. Parsing adds the check that the
 * whole weights field fits, and returns views into the caller's buffer, which must outlive them.
 * Building writes the same layout in the same order.
 */
#include "engine/model_container.h"

#include <cstring>

namespace ukv {
namespace {

std::int32_t read_le_int32(const char* p) {
  std::uint32_t v = 0;
  // Builds from byte 3 down to byte 0, so the bytes 01 00 00 00 give 1.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int32_t>(v);
}

void append_le_int32(std::vector<char>& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::optional<ModelContainerLengths> read_model_container_lengths(std::span<const char> buffer) {
  if (buffer.size() < 8) return std::nullopt;
  const std::int32_t param_len = read_le_int32(buffer.data());
  // The second length sits after the param field, so it is readable only if that field fits.
  if (param_len < 0 || static_cast<std::uint64_t>(param_len) + 8 > buffer.size()) return std::nullopt;
  return ModelContainerLengths{param_len, read_le_int32(buffer.data() + 4 + param_len)};
}

std::optional<ModelContainerFields> parse_model_container(std::span<const char> buffer) {
  const auto lengths = read_model_container_lengths(buffer);
  // A negative weights length passes the length read but is rejected here.
  if (!lengths || lengths->bin_len < 0) return std::nullopt;
  const std::uint64_t needed =
      8 + static_cast<std::uint64_t>(lengths->param_len) + static_cast<std::uint64_t>(lengths->bin_len);
  // For param_len 10 and bin_len 100, the buffer must hold at least 118 bytes.
  if (needed > buffer.size()) return std::nullopt;
  ModelContainerFields fields;
  fields.param_len = lengths->param_len;
  fields.bin_len = lengths->bin_len;
  const char* param = buffer.data() + 4;
  // The param text ends at the first NUL inside its field, or else fills the whole field; bytes
  // after the NUL are ignored.
  const void* nul = std::memchr(param, '\0', static_cast<std::size_t>(lengths->param_len));
  const std::size_t text_len = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - param)
                                              : static_cast<std::size_t>(lengths->param_len);
  fields.param = std::string_view(param, text_len);
  // The weights start after both length words and the param field; the pointer points into the
  // buffer rather than to a copy.
  fields.weights = buffer.data() + 8 + lengths->param_len;
  return fields;
}

std::vector<char> make_model_container(std::string_view param, const std::vector<char>& weights) {
  std::vector<char> out;
  out.reserve(8 + param.size() + weights.size());
  append_le_int32(out, static_cast<std::int32_t>(param.size()));
  out.insert(out.end(), param.begin(), param.end());
  append_le_int32(out, static_cast<std::int32_t>(weights.size()));
  out.insert(out.end(), weights.begin(), weights.end());
  return out;
}

}  // namespace ukv
