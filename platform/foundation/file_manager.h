#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fnd {

// File operations behind one replaceable object, so that tests can put a faulty file system
// under the code that stores files. Every operation reports failure by its result and, when
// asked, an error code; none throws.
class FileManager {
 public:
  virtual ~FileManager() = default;

  // The installed file manager (a LocalFileManager unless replaced).
  static std::shared_ptr<FileManager> defaultManager();
  // Installs a file manager; nullptr restores the local one.
  static void setDefaultManager(std::shared_ptr<FileManager> manager);

  virtual bool fileExists(const std::filesystem::path& path, bool* isDirectory = nullptr) const = 0;
  // Creates the directory (with missing parents when asked); an existing directory is success.
  virtual bool createDirectory(const std::filesystem::path& path, bool withIntermediateDirectories,
                               std::error_code* error = nullptr) = 0;
  // Names of the entries directly inside the directory, hidden ones included, in the order the
  // file system gives them; nullopt when it cannot be listed.
  virtual std::optional<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path,
                                                                      std::error_code* error = nullptr) const = 0;
  // Removes a file or a directory with its contents.
  virtual bool removeItem(const std::filesystem::path& path, std::error_code* error = nullptr) = 0;
  virtual std::optional<std::string> contentsOfFile(const std::filesystem::path& path,
                                                    std::error_code* error = nullptr) const = 0;
  // Writes the whole content under a temporary name in the same directory, then renames it over
  // the destination, so readers see the old or the new content and never a part. The temporary
  // name never ends in the destination's extension, so a listing by extension never picks it up.
  virtual bool writeAtomically(const std::filesystem::path& path, std::string_view content,
                               std::error_code* error = nullptr) = 0;
  // The same, for a new file: fails (file_exists) rather than replace an existing destination,
  // even one that appeared after the caller looked. By default a writeAtomically() under a
  // unique hidden name beside it, then a moveItem().
  virtual bool createAtomically(const std::filesystem::path& path, std::string_view content,
                                std::error_code* error = nullptr);
  // Moves a file or directory; fails (file_exists) rather than replace an existing destination.
  virtual bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::error_code* error = nullptr) = 0;
};

class LocalFileManager final : public FileManager {
 public:
  // The hidden, unique name beside the destination under which writeAtomically() writes.
  static std::filesystem::path temporaryPathFor(const std::filesystem::path& destination);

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
  bool createAtomically(const std::filesystem::path& path, std::string_view content,
                        std::error_code* error = nullptr) override;
  bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code* error = nullptr) override;

 private:
  // Writes the content to the temporary beside the path, then renames it to the path, over an
  // existing file only when asked.
  bool writeThroughTemporary(const std::filesystem::path& path, std::string_view content, std::error_code* error,
                             bool replace);
};

// Write covers writeAtomically and createAtomically.
enum class FileOperation { Exists, CreateDirectory, List, Remove, Read, Write, Move };

// Passes every operation to another file manager unless the fault rule says it fails. The rule
// sees the operation and its (first) path and returns the error to report, or nullopt to let the
// operation through.
class FaultInjectingFileManager final : public FileManager {
 public:
  using FaultRule = std::function<std::optional<std::error_code>(FileOperation, const std::filesystem::path&)>;

  explicit FaultInjectingFileManager(std::shared_ptr<FileManager> inner = nullptr);

  void setFaultRule(FaultRule rule);
  // Shorthand: the next `count` calls of the operation fail with the error.
  void failNext(FileOperation operation, int count = 1,
                std::error_code error = std::make_error_code(std::errc::io_error));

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
  bool createAtomically(const std::filesystem::path& path, std::string_view content,
                        std::error_code* error = nullptr) override;
  bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to,
                std::error_code* error = nullptr) override;

  struct State;

 private:
  std::optional<std::error_code> fault(FileOperation operation, const std::filesystem::path& path) const;

  std::shared_ptr<FileManager> inner_;
  std::shared_ptr<State> state_;
};

}  // namespace fnd
