#pragma once

// A file system held in memory, for tests that run thousands of file operations: no disk, no
// fsync, and the same answers on every run. New files are made by the base class's
// createAtomically() (a write, then a move that never replaces).

#include <map>
#include <mutex>

#include "platform/foundation/file_manager.h"

namespace service_test {

class MemoryFileManager final : public fnd::FileManager {
 public:
  bool fileExists(const std::filesystem::path& path, bool* isDirectory = nullptr) const override;
  bool createDirectory(const std::filesystem::path& path, bool withIntermediateDirectories,
                       std::error_code* error = nullptr) override;
  std::optional<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path,
                                                              std::error_code* error = nullptr) const override;
  bool removeItem(const std::filesystem::path& path, std::error_code* error = nullptr) override;
  std::optional<std::string> contentsOfFile(const std::filesystem::path& path,
                                            std::error_code* error = nullptr) const override;
  bool writeAtomically(const std::filesystem::path& path, std::string_view content,
                       std::error_code* error = nullptr) override;
  bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code* error = nullptr) override;

 private:
  struct Entry {
    bool directory = false;
    std::string content;
  };
  using Entries = std::map<std::string, Entry>;

  static std::string keyOf(const std::filesystem::path& path);
  const Entry* findLocked(const std::string& key) const;
  bool parentIsDirectoryLocked(const std::string& key) const;
  // The entry and everything below it.
  std::vector<Entries::iterator> subtreeLocked(const std::string& key);

  mutable std::mutex mutex_;
  Entries entries_;
};

}  // namespace service_test
