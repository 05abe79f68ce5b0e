/*
 * Shared helpers for the fuzz targets: a property check that prints its message and aborts, a
 * scratch folder per process that is removed at exit, and a reader that takes input apart from the
 * front and gives zeros once it runs out.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

void check(bool property, std::string_view what) {
  if (!property) {
    std::fprintf(stderr, "fuzz property failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
  }
}

std::filesystem::path scratchDirectory() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::filesystem::path processFolder(const std::string& name) {
  static std::filesystem::path* folder = nullptr;
  // A second call aborts; the folder is heap-held in a static so the exit handler, which cannot
  // capture, still reaches it.
  check(folder == nullptr, "one process folder per target");
  folder = new std::filesystem::path(scratchDirectory() / (name + "." + std::to_string(::getpid())));
  std::filesystem::remove_all(*folder);
  std::filesystem::create_directories(*folder);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(*folder, error);
  });
  return *folder;
}

std::uint8_t InputReader::byte() { return at_ < size_ ? data_[at_++] : 0; }

std::string InputReader::piece() {
  // Little-endian: bytes 0x05 0x01 give 261.
  const std::size_t length = byte() | static_cast<std::size_t>(byte()) << 8;
  // The length is cut to what is left, so a piece never reads past the input.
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
