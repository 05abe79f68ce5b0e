#pragma once

// Reading a whole file that came from outside (a document the user names, a resource, a picture)
// without trusting what it is: only a regular file is read, never more than a cap, and opening
// never waits (a FIFO with no writer, a device). Every caller gets one phrase saying why a read
// gave nothing, ready to follow the file's name in a message.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fnd {

struct BoundedRead {
  std::optional<std::string> bytes;  // the whole content, when it could be read
  // Why there are no bytes: "does not exist", "is a folder", "is not a regular file",
  // "is larger than 1 MB", "cannot be read: Permission denied"... Empty when read.
  std::string failure;
  bool missing = false;  // the file does not exist (a caller may treat that as "none given")

  explicit operator bool() const { return bytes.has_value(); }
};

// The content of a regular file of at most maxBytes bytes (symbolic links are followed).
BoundedRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// "1 MB", "64 MB", "512 kB", "300 bytes": how the caps read in messages.
std::string describeByteCount(std::size_t bytes);

}  // namespace fnd
