#pragma once

// Keeps a copy of every event-log file the component writes on the simulated phone. Once the
// service has taken a log the component deletes its file, so the copy is what the main job can
// show afterwards: where it was saved, and, deciphered, what it says.
//
// A log is saved under its second, with its pictures; once they have gone up (or been dropped)
// the component rewrites it without them and moves it to its "ok" name. The copies follow that:
// one of the log as saved, under the name it was saved by (a rewrite in place does not replace
// it), and one under each name it was moved to, as it was then. Only the logs this run saves are
// copied: one an earlier run left in the phone's store is sent, and moved, without a copy.

#include <json11.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/file_manager.h"

namespace host {

class EventLogKeeper final : public fnd::FileManager {
 public:
  // Copies go into the folder (created on the first copy).
  explicit EventLogKeeper(std::filesystem::path copyFolder);

  // The copies made so far, in writing order (a name written twice is listed once).
  std::vector<std::filesystem::path> copies() const;
  // What became of the pictures of a copy rewritten without them: "sent, file id F" when the
  // service filed them, "dropped, not sent" when it did not; empty when the copy does not
  // decipher.
  static std::string picturesOutcome(const std::filesystem::path& rewritten);

  // The deciphered document of a copy; a JSON null when it does not decipher.
  static json11::Json decipher(const std::filesystem::path& copy);
  // The document for printing: texts longer than a line (the pictures) shown by their length.
  static json11::Json abridged(const json11::Json& document);

  bool fileExists(const std::filesystem::path& path, bool* isDirectory) const override;
  bool createDirectory(const std::filesystem::path& path, bool parents, std::error_code* error) override;
  std::optional<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path,
                                                              std::error_code* error) const override;
  bool removeItem(const std::filesystem::path& path, std::error_code* error) override;
  std::optional<std::string> contentsOfFile(const std::filesystem::path& path, std::error_code* error) const override;
  bool writeAtomically(const std::filesystem::path& path, std::string_view content, std::error_code* error) override;
  bool createAtomically(const std::filesystem::path& path, std::string_view content, std::error_code* error) override;
  bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code* error) override;

 private:
  // A copy of the file under its name, in place of an earlier copy of that name.
  void keep(const std::filesystem::path& path, std::string_view content);
  // Whether a file of that name was copied: it is this run's log.
  bool copied(const std::filesystem::path& path) const;

  const std::filesystem::path copyFolder_;
  fnd::LocalFileManager local_;
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> copies_;
};

}  // namespace host
