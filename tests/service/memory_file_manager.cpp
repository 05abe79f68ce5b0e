/*
 * Keeps a file tree in one map from normalized path string to entry (directory flag plus content),
 * under one mutex that every public method holds for its whole body. Each public method turns its
 * path into a key with keyOf and works through the Locked helpers, which expect that mutex held.
 * Failures give false or nullopt plus a std::errc code through the optional error pointer; success
 * clears that code.
 */
#include "tests/service/memory_file_manager.h"

namespace service_test {

namespace fs = std::filesystem;

namespace {

bool fail(std::error_code* error, std::errc code) {
  if (error) *error = std::make_error_code(code);
  return false;
}

bool succeed(std::error_code* error) {
  if (error) error->clear();
  return true;
}

std::string parentKey(const std::string& key) { return fs::path(key).parent_path().string(); }

}  // namespace

// Example: "/a/./b/" becomes "/a/b"; the size check keeps the root as "/" instead of emptying it.
std::string MemoryFileManager::keyOf(const fs::path& path) {
  std::string key = path.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

const MemoryFileManager::Entry* MemoryFileManager::findLocked(const std::string& key) const {
  // The root is never stored in the map, so it always exists and is always a directory.
  if (key == "/") {
    static const Entry root{true, {}};
    return &root;
  }
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

bool MemoryFileManager::parentIsDirectoryLocked(const std::string& key) const {
  const Entry* parent = findLocked(parentKey(key));
  return parent && parent->directory;
}

std::vector<MemoryFileManager::Entries::iterator> MemoryFileManager::subtreeLocked(const std::string& key) {
  std::vector<Entries::iterator> subtree;
  // Keys under the key sort together from lower_bound, but "/a-b" and "/a.b" sort before "/a/x"
  // because '-' and '.' come before '/', so such near names are skipped rather than ending the
  // scan; it ends only at the first key that no longer starts with the key.
  for (auto it = entries_.lower_bound(key); it != entries_.end(); ++it) {
    if (it->first == key) {
      subtree.push_back(it);
    } else if (it->first.rfind(key + "/", 0) == 0) {
      subtree.push_back(it);
    } else if (it->first.compare(0, key.size(), key) != 0) {
      break;
    }
  }
  return subtree;
}

bool MemoryFileManager::fileExists(const fs::path& path, bool* isDirectory) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = findLocked(keyOf(path));
  if (isDirectory) *isDirectory = entry && entry->directory;
  return entry != nullptr;
}

bool MemoryFileManager::createDirectory(const fs::path& path, bool withIntermediateDirectories,
                                        std::error_code* error) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  if (const Entry* entry = findLocked(key)) {
    return entry->directory ? succeed(error) : fail(error, std::errc::file_exists);
  }
  if (!withIntermediateDirectories && !parentIsDirectoryLocked(key)) {
    return fail(error, std::errc::no_such_file_or_directory);
  }
  std::vector<std::string> missing;
  // Collects the missing folders from the deepest up to the first one that exists. Example: for
  // "/a/b/c" with "/a" present, missing holds "/a/b/c" and "/a/b", and "/a" must be a directory or
  // nothing is created.
  for (std::string at = key; !findLocked(at); at = parentKey(at)) missing.push_back(at);
  if (!parentIsDirectoryLocked(missing.back())) return fail(error, std::errc::not_a_directory);
  for (const auto& folder : missing) entries_[folder] = Entry{true, {}};
  return succeed(error);
}

std::optional<std::vector<std::string>> MemoryFileManager::contentsOfDirectory(const fs::path& path,
                                                                               std::error_code* error) const {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  const Entry* entry = findLocked(key);
  if (!entry || !entry->directory) {
    fail(error, entry ? std::errc::not_a_directory : std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  std::vector<std::string> names;
  // Scans the whole tree; the names come out sorted, since all children share the parent's prefix.
  for (const auto& [name, unused] : entries_) {
    if (parentKey(name) == key && name != key) names.push_back(fs::path(name).filename().string());
  }
  succeed(error);
  return names;
}

bool MemoryFileManager::removeItem(const fs::path& path, std::error_code* error) {
  std::lock_guard lock(mutex_);
  const auto subtree = subtreeLocked(keyOf(path));
  if (subtree.empty()) return fail(error, std::errc::no_such_file_or_directory);
  // Erasing one map iterator leaves the other collected ones valid.
  for (const auto& it : subtree) entries_.erase(it);
  return succeed(error);
}

std::optional<std::string> MemoryFileManager::contentsOfFile(const fs::path& path, std::error_code* error) const {
  std::lock_guard lock(mutex_);
  const Entry* entry = findLocked(keyOf(path));
  if (!entry || entry->directory) {
    fail(error, entry ? std::errc::is_a_directory : std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  succeed(error);
  return entry->content;
}

bool MemoryFileManager::writeAtomically(const fs::path& path, std::string_view content, std::error_code* error) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  // The folder must already exist; an existing file there is overwritten.
  if (!parentIsDirectoryLocked(key)) return fail(error, std::errc::no_such_file_or_directory);
  if (const Entry* entry = findLocked(key); entry && entry->directory) return fail(error, std::errc::is_a_directory);
  entries_[key] = Entry{false, std::string(content)};
  return succeed(error);
}

bool MemoryFileManager::moveItem(const fs::path& from, const fs::path& to, std::error_code* error) {
  std::lock_guard lock(mutex_);
  const std::string source = keyOf(from);
  const std::string target = keyOf(to);
  const auto subtree = subtreeLocked(source);
  if (subtree.empty()) return fail(error, std::errc::no_such_file_or_directory);
  // Never replaces: an existing target, file or directory, fails.
  if (findLocked(target)) return fail(error, std::errc::file_exists);
  if (!parentIsDirectoryLocked(target)) return fail(error, std::errc::no_such_file_or_directory);
  Entries moved;
  // Each key keeps its tail past the source prefix, so moving "/a" to "/b" turns "/a/x" into
  // "/b/x"; the copies are made before the erase drops the entries they read from.
  for (const auto& it : subtree) moved[target + it->first.substr(source.size())] = it->second;
  for (const auto& it : subtree) entries_.erase(it);
  entries_.merge(moved);
  return succeed(error);
}

}  // namespace service_test
