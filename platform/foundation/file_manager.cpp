/*
 * Implements the file operations on the local POSIX file system, a wrapper that makes chosen
 * operations fail, and the process-wide installed manager. Atomic writes go through a hidden
 * temporary beside the destination: writeThroughTemporary() writes, fsyncs and closes it, then
 * either rename()s it over the destination or hands it to moveItem(), which refuses to replace.
 * Errors go to an optional std::error_code that is cleared on success, while the result is false
 * or nullopt. FaultInjectingFileManager checks its pending counts and its rule before each call
 * and otherwise forwards the call to the inner manager.
 */
#include "platform/foundation/file_manager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/foundation/uuid.h"

namespace fnd {

namespace fs = std::filesystem;

namespace {

// Guards both reading and replacing the installed manager.
std::mutex gManagerMutex;
// Heap-allocated and never destroyed, so defaultManager() keeps working during static destruction
// at exit; the first call creates a LocalFileManager.
std::shared_ptr<FileManager>& installedManager() {
  static auto* manager = new std::shared_ptr<FileManager>(std::make_shared<LocalFileManager>());
  return *manager;
}

// Returns false so that callers can write "return fail(...)"; the code is stored only when the
// caller passed somewhere to put it.
bool fail(std::error_code* error, std::error_code code) {
  if (error) *error = code;
  return false;
}
// Must run straight after the failing call, before anything else can overwrite errno.
bool failErrno(std::error_code* error) { return fail(error, std::error_code(errno, std::generic_category())); }
// Clearing keeps a reused error_code from still showing an earlier failure.
void succeed(std::error_code* error) {
  if (error) error->clear();
}

// write() may take fewer bytes than offered, so the loop resumes from the rest: for 100 KiB, a
// write of 65536 leaves 36864 bytes for the next pass. EINTR is retried; any other error returns
// false with errno left set.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// The caller gets its own shared_ptr, so the manager stays alive even if another thread installs a
// replacement.
std::shared_ptr<FileManager> FileManager::defaultManager() {
  std::lock_guard lock(gManagerMutex);
  return installedManager();
}

void FileManager::setDefaultManager(std::shared_ptr<FileManager> manager) {
  std::lock_guard lock(gManagerMutex);
  installedManager() = manager ? std::move(manager) : std::make_shared<LocalFileManager>();
}

// The staged file is new, so writeAtomically() cannot clobber anything; moveItem() then refuses an
// existing destination. removeItem() gets no error pointer here, so the error from moveItem() is
// what the caller sees.
bool FileManager::createAtomically(const fs::path& path, std::string_view content, std::error_code* error) {
  const fs::path staged = LocalFileManager::temporaryPathFor(path);
  if (!writeAtomically(staged, content, error)) return false;
  if (moveItem(staged, path, error)) return true;
  removeItem(staged);
  return false;
}

// For "report.json" this gives ".report.json.<uuid>.tmp"; for "x.tmp" the suffix switches to
// ".partial", so the temporary never ends in the destination's extension.
fs::path LocalFileManager::temporaryPathFor(const fs::path& destination) {
  // Hidden, and with an extension other than the destination's.
  const std::string suffix = destination.extension() == ".tmp" ? ".partial" : ".tmp";
  return destination.parent_path() / ("." + destination.filename().string() + "." + makeUUIDString() + suffix);
}

// fs::status follows symlinks, so a dangling link counts as absent, and any status error also
// counts as absent.
bool LocalFileManager::fileExists(const fs::path& path, bool* isDirectory) const {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  const bool exists = !ec && fs::exists(status);
  if (isDirectory) *isDirectory = exists && fs::is_directory(status);
  return exists;
}

bool LocalFileManager::createDirectory(const fs::path& path, bool withIntermediateDirectories, std::error_code* error) {
  bool isDirectory = false;
  // An existing directory is success whatever the flag; an existing non-directory fails with
  // file_exists.
  if (fileExists(path, &isDirectory)) {
    if (isDirectory) {
      succeed(error);
      return true;
    }
    return fail(error, std::make_error_code(std::errc::file_exists));
  }
  std::error_code ec;
  if (withIntermediateDirectories) {
    fs::create_directories(path, ec);
  } else {
    fs::create_directory(path, ec);
  }
  if (ec) return fail(error, ec);
  succeed(error);
  return true;
}

std::optional<std::vector<std::string>> LocalFileManager::contentsOfDirectory(const fs::path& path,
                                                                              std::error_code* error) const {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) {
    fail(error, ec);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // An error part-way through the listing drops the names gathered so far.
  if (ec) {
    fail(error, ec);
    return std::nullopt;
  }
  succeed(error);
  return names;
}

bool LocalFileManager::removeItem(const fs::path& path, std::error_code* error) {
  std::error_code ec;
  // symlink_status checks the link itself, so a dangling link is still removed and a link to a
  // directory is removed without touching its target.
  if (!fs::exists(fs::symlink_status(path, ec)))
    return fail(error, std::make_error_code(std::errc::no_such_file_or_directory));
  fs::remove_all(path, ec);
  if (ec) return fail(error, ec);
  succeed(error);
  return true;
}

// Reads in 64 KiB chunks until read() returns 0, retrying EINTR and closing the descriptor on
// every path.
std::optional<std::string> LocalFileManager::contentsOfFile(const fs::path& path, std::error_code* error) const {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failErrno(error);
    return std::nullopt;
  }
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno(error);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  succeed(error);
  return content;
}

bool LocalFileManager::writeAtomically(const fs::path& path, std::string_view content, std::error_code* error) {
  return writeThroughTemporary(path, content, error, true);
}

bool LocalFileManager::createAtomically(const fs::path& path, std::string_view content, std::error_code* error) {
  return writeThroughTemporary(path, content, error, false);
}

bool LocalFileManager::writeThroughTemporary(const fs::path& path, std::string_view content, std::error_code* error,
                                             bool replace) {
  // A path with no file name, such as one ending in '/', has no directory entry to write.
  if (path.filename().empty()) return fail(error, std::make_error_code(std::errc::invalid_argument));
  const fs::path temporary = temporaryPathFor(path);
  // O_EXCL makes open() fail rather than reuse an existing file under the temporary name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return failErrno(error);
  // fsync() runs before any rename, so the name never points at content that is not yet on disk.
  // errno is saved before close() and unlink(), which may change it.
  if (!writeAll(fd, content) || ::fsync(fd) != 0) {
    const std::error_code ec(errno, std::generic_category());
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(error, ec);
  }
  if (::close(fd) != 0) {
    const std::error_code ec(errno, std::generic_category());
    ::unlink(temporary.c_str());
    return fail(error, ec);
  }
  // createAtomically() path: moveItem() keeps an existing destination; on failure the temporary is
  // unlinked and moveItem's error is reported.
  if (!replace) {
    std::error_code ec;
    if (!moveItem(temporary, path, &ec)) {
      ::unlink(temporary.c_str());
      return fail(error, ec);
    }
    succeed(error);
    return true;
  }
  // rename() replaces an existing destination in one step, so readers see the old or the new file.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::error_code ec(errno, std::generic_category());
    ::unlink(temporary.c_str());
    return fail(error, ec);
  }
  succeed(error);
  return true;
}

bool LocalFileManager::moveItem(const fs::path& from, const fs::path& to, std::error_code* error) {
  // RENAME_NOREPLACE makes the kernel fail with EEXIST when the destination exists, with no window
  // between the check and the move.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    succeed(error);
    return true;
  }
  // Only these errors mean the call or flag is not supported; any other error is reported as it
  // is.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return failErrno(error);
  // The file system cannot rename without replacing. A hard link fails on an existing
  // destination, which keeps the promise for files.
  struct stat source {};
  if (::lstat(from.c_str(), &source) != 0) return failErrno(error);
  if (!S_ISDIR(source.st_mode)) {
    if (::link(from.c_str(), to.c_str()) != 0) return failErrno(error);
    if (::unlink(from.c_str()) != 0) {
      // A file left under both names would be taken for two (a log sent twice): the move fails whole.
      const int unlinkError = errno;
      ::unlink(to.c_str());
      errno = unlinkError;
      return failErrno(error);
    }
    succeed(error);
    return true;
  }
  // For a directory, the existence check comes before a plain rename().
  if (fileExists(to)) return fail(error, std::make_error_code(std::errc::file_exists));
  if (::rename(from.c_str(), to.c_str()) != 0) return failErrno(error);
  succeed(error);
  return true;
}

// Held through a shared_ptr; the mutex guards both the rule and the pending counts.
struct FaultInjectingFileManager::State {
  std::mutex mutex;
  FaultRule rule;
  std::map<FileOperation, std::pair<int, std::error_code>> pending;
};

FaultInjectingFileManager::FaultInjectingFileManager(std::shared_ptr<FileManager> inner)
    : inner_(inner ? std::move(inner) : std::make_shared<LocalFileManager>()), state_(std::make_shared<State>()) {}

void FaultInjectingFileManager::setFaultRule(FaultRule rule) {
  std::lock_guard lock(state_->mutex);
  state_->rule = std::move(rule);
}

// Replaces any earlier count for the same operation instead of adding to it.
void FaultInjectingFileManager::failNext(FileOperation operation, int count, std::error_code error) {
  std::lock_guard lock(state_->mutex);
  state_->pending[operation] = {count, error};
}

// Pending counts come first: after failNext(Read, 2), two reads fail and the third goes to the
// rule. The rule is copied under the lock and called outside it, so a rule may call setFaultRule()
// without deadlocking. A count at zero stays in the map and is skipped.
std::optional<std::error_code> FaultInjectingFileManager::fault(FileOperation operation, const fs::path& path) const {
  FaultRule rule;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->pending.find(operation);
    if (it != state_->pending.end() && it->second.first > 0) {
      --it->second.first;
      return it->second.second;
    }
    rule = state_->rule;
  }
  return rule ? rule(operation, path) : std::nullopt;
}

bool FaultInjectingFileManager::fileExists(const fs::path& path, bool* isDirectory) const {
  // There is no error output, so a fault reads as "does not exist".
  if (fault(FileOperation::Exists, path)) {
    if (isDirectory) *isDirectory = false;
    return false;
  }
  return inner_->fileExists(path, isDirectory);
}

bool FaultInjectingFileManager::createDirectory(const fs::path& path, bool withIntermediateDirectories,
                                                std::error_code* error) {
  if (auto ec = fault(FileOperation::CreateDirectory, path)) return fail(error, *ec);
  return inner_->createDirectory(path, withIntermediateDirectories, error);
}

std::optional<std::vector<std::string>> FaultInjectingFileManager::contentsOfDirectory(const fs::path& path,
                                                                                       std::error_code* error) const {
  if (auto ec = fault(FileOperation::List, path)) {
    fail(error, *ec);
    return std::nullopt;
  }
  return inner_->contentsOfDirectory(path, error);
}

bool FaultInjectingFileManager::removeItem(const fs::path& path, std::error_code* error) {
  if (auto ec = fault(FileOperation::Remove, path)) return fail(error, *ec);
  return inner_->removeItem(path, error);
}

std::optional<std::string> FaultInjectingFileManager::contentsOfFile(const fs::path& path,
                                                                     std::error_code* error) const {
  if (auto ec = fault(FileOperation::Read, path)) {
    fail(error, *ec);
    return std::nullopt;
  }
  return inner_->contentsOfFile(path, error);
}

bool FaultInjectingFileManager::writeAtomically(const fs::path& path, std::string_view content,
                                                std::error_code* error) {
  if (auto ec = fault(FileOperation::Write, path)) return fail(error, *ec);
  return inner_->writeAtomically(path, content, error);
}

// Both atomic writes are checked under Write, and calls the inner manager makes for itself do not
// come back through fault().
bool FaultInjectingFileManager::createAtomically(const fs::path& path, std::string_view content,
                                                 std::error_code* error) {
  if (auto ec = fault(FileOperation::Write, path)) return fail(error, *ec);
  return inner_->createAtomically(path, content, error);
}

bool FaultInjectingFileManager::moveItem(const fs::path& from, const fs::path& to, std::error_code* error) {
  // The rule sees only the source path.
  if (auto ec = fault(FileOperation::Move, from)) return fail(error, *ec);
  return inner_->moveItem(from, to, error);
}

}  // namespace fnd
