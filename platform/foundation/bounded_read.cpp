#include "platform/foundation/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fnd {

namespace {

BoundedRead failed(std::string why, bool missing = false) {
  BoundedRead result;
  result.failure = std::move(why);
  result.missing = missing;
  return result;
}

BoundedRead failedWithErrno(int error) {
  if (error == ENOENT || error == ENOTDIR) return failed("does not exist", true);
  return failed(std::string("cannot be read: ") + std::strerror(error));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string describeByteCount(std::size_t bytes) {
  constexpr std::size_t kKilo = 1024;
  constexpr std::size_t kMega = kKilo * kKilo;
  if (bytes >= kMega && bytes % kMega == 0) return std::to_string(bytes / kMega) + " MB";
  if (bytes >= kKilo && bytes % kKilo == 0) return std::to_string(bytes / kKilo) + " kB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

BoundedRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // Non-blocking, so that a FIFO without a writer (or a terminal) is looked at, not waited on;
  // the descriptor's type is then read from the opened file itself, so nothing can be swapped in
  // between a look and the read.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return failedWithErrno(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failedWithErrno(errno);
  if (S_ISDIR(status.st_mode)) return failed("is a folder");
  if (!S_ISREG(status.st_mode)) return failed("is not a regular file");
  const std::string tooLarge = "is larger than " + describeByteCount(maxBytes);
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > maxBytes) return failed(tooLarge);

  // The size may change while it is read (a file being written, or one of /proc's, which report
  // 0): the cap holds for what is actually read.
  std::string content;
  content.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failedWithErrno(errno);
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) return failed(tooLarge);
    content.append(buffer, static_cast<std::size_t>(got));
  }
  BoundedRead result;
  result.bytes = std::move(content);
  return result;
}

}  // namespace fnd
