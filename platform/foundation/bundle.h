#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/foundation/bounded_read.h"

namespace fnd {

class StringsTable;

// A folder of resources. The resource directory (Bundle::resources()) holds Assets.bundle/ and is
// found, in this order, where the host pointed with setResourceDirectory(), where the environment
// variable TRELIS_RESOURCE_DIR points, or in a "resources" folder next to the running program
// (or in ../share/trelis/resources beside it).
class Bundle {
 public:
  // Opens a folder as a bundle; nullptr when it is not a directory.
  static std::shared_ptr<Bundle> open(const std::filesystem::path& folder);
  // The resource directory, or nullptr when none was found.
  static std::shared_ptr<Bundle> resources();
  // Where the search above settles (which may not exist); empty when it finds no candidate.
  static std::filesystem::path resourceDirectoryPath();
  // Why resources() finds none, saying where it looked: "the resource folder F does not exist", or
  // "no resource folder was found (TRELIS_RESOURCE_DIR is empty and none lies beside the program)".
  // Empty when it finds one.
  static std::string missingResourcesReason();
  // The host's resource directory; an empty path returns to the automatic search.
  static void setResourceDirectory(const std::filesystem::path& folder);

  const std::filesystem::path& bundlePath() const { return path_; }

  // A bundle inside this one, by its folder name (e.g. "VEKOXULanguageString.bundle" or
  // "fr.lproj"); nullptr when there is no such folder.
  std::shared_ptr<Bundle> bundleNamed(const std::string& name) const;

  // The path of "<name>.<type>" (type may be empty) in the bundle, optionally inside a
  // subdirectory and a "<localization>.lproj" folder. Without a localization the bundle's
  // root is searched first, then the folders of the preferred languages. nullopt when absent.
  std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type,
                                                       const std::string& subdirectory = {},
                                                       const std::string& localization = {}) const;

  // The text for the key in the strings table "<table>.strings" (root first, then the preferred
  // languages' .lproj folders): the text, the default value when given, or else the key itself.
  std::string localizedString(const std::string& key, const std::optional<std::string>& defaultValue = std::nullopt,
                              const std::string& table = "Localizable") const;
  // The parsed strings table, or nullptr when the bundle has none or it does not parse.
  std::shared_ptr<const StringsTable> stringsTable(const std::string& table = "Localizable") const;

  // Data assets are read whole into memory; none of ours comes near this.
  static constexpr std::size_t kMaxDataAssetBytes = 64 * 1024 * 1024;
  // The bytes of the data asset "<name>.data" in the bundle folder (a regular file of at most
  // kMaxDataAssetBytes), or why there are none.
  BoundedRead dataAsset(const std::string& name) const;

 private:
  explicit Bundle(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const StringsTable>> tables_;
};

}  // namespace fnd
