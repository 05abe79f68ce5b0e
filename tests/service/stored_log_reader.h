#pragma once

// The store soak's view of the event-log folder, read past the store and past the injected
// faults: which session each stored file holds and whether it still carries pictures.

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/file_manager.h"

namespace store_soak {

struct StoredLog {
  std::string name;
  std::string marker;    // the session's "soak_id"; empty when the file does not decipher to one
  std::string pictures;  // the "pictures" member as JSON text; empty when there are none
};

class StoredLogReader {
 public:
  StoredLogReader(std::shared_ptr<fnd::FileManager> disk, std::filesystem::path folder,
                  std::filesystem::path defaultsFile);

  const std::filesystem::path& defaultsFile() const { return defaultsFile_; }
  // The per-install id as the defaults file holds it now.
  std::optional<std::string> storedId() const;
  // The file's log, if the name is one the store writes and the file is there.
  std::optional<StoredLog> read(const std::filesystem::path& path) const;
  // Every log file in the folder.
  std::vector<StoredLog> logs() const;
  // The files that hold the session.
  std::vector<StoredLog> holding(const std::string& marker) const;

 private:
  std::shared_ptr<fnd::FileManager> disk_;
  std::filesystem::path folder_;
  std::filesystem::path defaultsFile_;
  // Files are deciphered once per content: the folder is read after every step and at every
  // send. Cleared when the id changes, or when it grows past a bound, so a long run keeps its
  // memory.
  mutable std::mutex cacheMutex_;
  mutable std::string cachedId_;
  mutable std::unordered_map<std::string, StoredLog> cache_;
};

// The save second, then the same-second suffixes, of a name the store writes; nullopt for others.
std::optional<std::vector<std::uint64_t>> nameOrder(std::string name);

}  // namespace store_soak
