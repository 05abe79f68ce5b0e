/*
 * Reads the store's event-log files through a FileManager, bypassing the store: a name must pass
 * nameOrder, then the content is deciphered with the per-install id from the defaults file and its
 * JSON gives the session marker and pictures. read() does the work; logs() and holding() run it
 * over the folder listing, skipping files it rejects.
 */
#include "tests/service/stored_log_reader.h"

#include <algorithm>

#include <json11.hpp>

#include "service/VEKEncryptUtil.h"

namespace store_soak {

using json11::Json;

// Example: "ok12-3.oxulog" gives {12, 3}. Parts of 1 to 18 digits stay below 2^64, so stoull
// cannot overflow; an empty part from a stray dash rejects the name.
std::optional<std::vector<std::uint64_t>> nameOrder(std::string name) {
  if (name.rfind("ok", 0) == 0) name.erase(0, 2);
  const std::string extension = ".oxulog";
  if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension)) {
    return std::nullopt;
  }
  name.resize(name.size() - extension.size());
  std::vector<std::uint64_t> order;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t dash = std::min(name.find('-', at), name.size());
    const std::string part = name.substr(at, dash - at);
    if (part.empty() || part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    order.push_back(std::stoull(part));
    at = dash + 1;
  }
  return order;
}

StoredLogReader::StoredLogReader(std::shared_ptr<fnd::FileManager> disk, std::filesystem::path folder,
                                 std::filesystem::path defaultsFile)
    : disk_(std::move(disk)), folder_(std::move(folder)), defaultsFile_(std::move(defaultsFile)) {}

std::optional<std::string> StoredLogReader::storedId() const {
  const auto text = disk_->contentsOfFile(defaultsFile_);
  std::string error;
  // A missing file or bad JSON leaves a null Json, whose lookup is null too, giving nullopt.
  const Json defaults = text ? Json::parse(*text, error) : Json();
  const Json& id = defaults["kVEKOXUSDKUUID"];
  return id.is_string() ? std::optional<std::string>(id.string_value()) : std::nullopt;
}

std::optional<StoredLog> StoredLogReader::read(const std::filesystem::path& path) const {
  const std::string name = path.filename().string();
  if (!nameOrder(name)) return std::nullopt;
  const auto content = disk_->contentsOfFile(path);
  if (!content) return std::nullopt;
  const std::string id = storedId().value_or("");
  std::lock_guard lock(cacheMutex_);
  constexpr std::size_t kMaxCached = 4000;
  // The cache is dropped whole on a new id or at 4000 entries, then refilled from this read on.
  if (id != cachedId_ || cache_.size() >= kMaxCached) {
    cache_.clear();
    cachedId_ = id;
  }
  auto found = cache_.find(*content);
  if (found == cache_.end()) {
    // Without an id nothing is deciphered; the entry gets an empty marker and no pictures.
    const auto text = id.empty() ? std::nullopt : VEKEncryptUtil::decryptData(content, id);
    std::string error;
    const Json document = text ? Json::parse(*text, error) : Json();
    const Json& pictures = document["pictures"];
    StoredLog log{{},
                  document["detail"]["soak_id"].string_value(),
                  pictures.is_array() && !pictures.array_items().empty() ? pictures.dump() : std::string()};
    found = cache_.emplace(*content, std::move(log)).first;
  }
  // Keyed by content alone, so two files with the same bytes share an entry and the name goes on
  // the copy.
  StoredLog log = found->second;
  log.name = name;
  return log;
}

std::vector<StoredLog> StoredLogReader::logs() const {
  std::vector<StoredLog> found;
  for (const auto& name : disk_->contentsOfDirectory(folder_).value_or(std::vector<std::string>{})) {
    if (auto log = read(folder_ / name)) found.push_back(std::move(*log));
  }
  return found;
}

std::vector<StoredLog> StoredLogReader::holding(const std::string& marker) const {
  std::vector<StoredLog> found;
  for (auto& log : logs()) {
    if (log.marker == marker) found.push_back(std::move(log));
  }
  return found;
}

}  // namespace store_soak
