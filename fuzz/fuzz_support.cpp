#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void check(bool property, std::string_view what) {
  if (!property) {
    std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
  }
}

std::uint8_t InputReader::byte() { return at_ < size_ ? data_[at_++] : 0; }

std::string InputReader::piece() {
  const std::size_t length = byte() | static_cast<std::size_t>(byte()) << 8;
  const std::size_t taken = std::min(length, size_ - std::min(at_, size_));
  std::string out(reinterpret_cast<const char*>(data_) + std::min(at_, size_), taken);
  at_ += taken;
  return out;
}

std::string InputReader::rest() {
  const std::size_t from = std::min(at_, size_);
  at_ = size_;
  return std::string(reinterpret_cast<const char*>(data_) + from, size_ - from);
}

}  // namespace fuzz
