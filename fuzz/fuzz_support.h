#pragma once

// What every fuzz target shares: a property check that stops the run with a message (a failed
// property is a finding, like a sanitizer report), and a reader that cuts fuzz input into parts.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// Aborts with the message when the property does not hold.
void check(bool property, std::string_view what);

// Where targets keep their files: memory-backed when the machine has such a folder, because the
// file layer syncs every write to disk and a disk sync costs more than the rest of a run.
std::filesystem::path scratchDirectory();
// A fresh folder of this process in the scratch directory, removed when the process ends.
std::filesystem::path processFolder(const std::string& name);

// Takes fuzz input apart from the front: small numbers and length-prefixed pieces, so that
// one input can carry several documents. Reads past the end give zeros and empty pieces.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte();
  // A piece whose length is given by the next two bytes (little-endian), cut at the end of input.
  std::string piece();
  // Everything not read yet.
  std::string rest();
  bool empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
