/*
 * Wraps a local file manager and passes every call on, while a log file it creates, or moves after
 * having copied it, is also written into the copy folder under its file name. The list of copies
 * is guarded by one mutex, taken by each member that reads or changes it. The static helpers read
 * those copies back: decipher decrypts one and parses it as JSON, abridged shortens the result for
 * printing, and picturesOutcome reads the pictures' file id from a rewritten one.
 */
#include "apps/host/event_log_keeper.h"

#include <algorithm>

#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLogManager.h"

namespace host {

EventLogKeeper::EventLogKeeper(std::filesystem::path copyFolder) : copyFolder_(std::move(copyFolder)) {}

std::vector<std::filesystem::path> EventLogKeeper::copies() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

json11::Json EventLogKeeper::decipher(const std::filesystem::path& copy) {
  fnd::LocalFileManager files;
  // The simulator's UDID is the key; when decryption yields nothing the result is a JSON null, the
  // same value json11 gives for text that does not parse, and the parse error text is dropped.
  const auto text = VEKEncryptUtil::decryptData(files.contentsOfFile(copy), VEKOXUEventLogManager::simulatorUDID());
  if (!text) return json11::Json();
  std::string error;
  return json11::Json::parse(*text, error);
}

json11::Json EventLogKeeper::abridged(const json11::Json& document) {
  constexpr std::size_t kLongText = 120;
  // A string over 120 characters becomes its length, so a 5000-character picture prints as "<5000
  // characters>" and one of exactly 120 stays whole; arrays and objects are rebuilt with each
  // element abridged, and other values pass through.
  if (document.is_string() && document.string_value().size() > kLongText) {
    return "<" + std::to_string(document.string_value().size()) + " characters>";
  }
  if (document.is_array()) {
    json11::Json::array items;
    for (const auto& item : document.array_items()) items.push_back(abridged(item));
    return items;
  }
  if (document.is_object()) {
    json11::Json::object members;
    for (const auto& [key, value] : document.object_items()) members[key] = abridged(value);
    return members;
  }
  return document;
}

std::string EventLogKeeper::picturesOutcome(const std::filesystem::path& rewritten) {
  const json11::Json document = decipher(rewritten);
  if (!document.is_object()) return "";
  // json11 yields a null for a missing key, so a log without detail or picture_file_id, or with a
  // non-string id, counts as dropped.
  const json11::Json& fileId = document["detail"]["picture_file_id"];
  return fileId.is_string() ? "sent, file id " + fileId.string_value() : "dropped, not sent";
}

void EventLogKeeper::keep(const std::filesystem::path& path, std::string_view content) {
  // Files without the event-log extension, and empty writes, pass through with no copy.
  if (path.extension() != VEKOXUEventLogManager::kLogFileExtension || content.empty()) return;
  const std::filesystem::path copy = copyFolder_ / path.filename();
  // The lock covers directory creation, the write and the list update, so two copies of one name
  // cannot interleave; write errors are not reported.
  std::lock_guard lock(mutex_);
  local_.createDirectory(copyFolder_, true, nullptr);
  local_.writeAtomically(copy, content, nullptr);
  // The copy is named by the file name alone, and a name written again keeps its first place in
  // the list, so the first entry stays the log as first saved.
  if (std::find(copies_.begin(), copies_.end(), copy) == copies_.end()) copies_.push_back(copy);
}

bool EventLogKeeper::copied(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return std::find(copies_.begin(), copies_.end(), copyFolder_ / path.filename()) != copies_.end();
}

bool EventLogKeeper::fileExists(const std::filesystem::path& path, bool* isDirectory) const {
  return local_.fileExists(path, isDirectory);
}
bool EventLogKeeper::createDirectory(const std::filesystem::path& path, bool parents, std::error_code* error) {
  return local_.createDirectory(path, parents, error);
}
std::optional<std::vector<std::string>> EventLogKeeper::contentsOfDirectory(const std::filesystem::path& path,
                                                                            std::error_code* error) const {
  return local_.contentsOfDirectory(path, error);
}
bool EventLogKeeper::removeItem(const std::filesystem::path& path, std::error_code* error) {
  return local_.removeItem(path, error);
}
std::optional<std::string> EventLogKeeper::contentsOfFile(const std::filesystem::path& path,
                                                          std::error_code* error) const {
  return local_.contentsOfFile(path, error);
}
bool EventLogKeeper::writeAtomically(const std::filesystem::path& path, std::string_view content,
                                     std::error_code* error) {
  // A rewrite in place (the pictures' upload counted, or the pictures taken out before the move
  // to the "ok" name): the copy stays the log as saved.
  return local_.writeAtomically(path, content, error);
}
bool EventLogKeeper::createAtomically(const std::filesystem::path& path, std::string_view content,
                                      std::error_code* error) {
  // Only a log saved now is created: this run's.
  const bool written = local_.createAtomically(path, content, error);
  if (written) keep(path, content);
  return written;
}
bool EventLogKeeper::moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::error_code* error) {
  // The copy follows only a move that succeeded and a source name that was copied; the content is
  // read back from the new path, and the copy under the old name stays listed.
  if (!local_.moveItem(from, to, error)) return false;
  // This run's log under its new name, as it is now; a log an earlier run left is not this run's.
  if (!copied(from)) return true;
  if (const auto content = local_.contentsOfFile(to, nullptr)) keep(to, *content);
  return true;
}

}  // namespace host
