/*
 * Finds and opens resource folders and reads what lies inside them. findResourceDirectory settles
 * on the host's path, then TRELIS_RESOURCE_DIR, then a folder beside the binary; resources()
 * caches the opened Bundle and opens a new one only when the search settles elsewhere. Every name
 * lookup rejects a slash, a NUL or "..", so it stays inside the bundle, and an unlocalized lookup
 * tries the root before the preferred languages' .lproj folders. Strings tables are parsed once
 * per Bundle and name, failures cached as nullptr, and data assets go through readRegularFile with
 * its size cap.
 */
#include "platform/foundation/bundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/foundation/strings_table.h"

namespace fnd {

namespace fs = std::filesystem;

namespace {

// Guards both the host's directory and the cached bundle below.
std::mutex gResourceMutex;
// Heap-allocated and never freed, like the cache below, so both outlive static destruction.
fs::path& hostResourceDirectory() {
  static auto* path = new fs::path;
  return *path;
}
std::shared_ptr<Bundle>& cachedResources() {
  static auto* bundle = new std::shared_ptr<Bundle>;
  return *bundle;
}

bool isDirectory(const fs::path& path) {
  bool directory = false;
  return FileManager::defaultManager()->fileExists(path, &directory) && directory;
}

bool isFile(const fs::path& path) {
  bool directory = false;
  return FileManager::defaultManager()->fileExists(path, &directory) && !directory;
}

// The folder of the binary that holds this code: the program, or a shared library of ours.
fs::path codeDirectory() {
  Dl_info info{};
  // dladdr on a function of this file names the shared object that holds it; when that fails, the
  // running program's path is used instead.
  if (dladdr(reinterpret_cast<void*>(&codeDirectory), &info) != 0 && info.dli_fname && *info.dli_fname) {
    std::error_code ec;
    fs::path binary = fs::canonical(info.dli_fname, ec);
    if (!ec) return binary.parent_path();
  }
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : program.parent_path();
}

// The host's path and the environment value are returned without checking they exist; only the two
// folders beside the code are tested. The lock is released before getenv and the disk checks.
fs::path findResourceDirectory() {
  {
    std::lock_guard lock(gResourceMutex);
    if (!hostResourceDirectory().empty()) return hostResourceDirectory();
  }
  if (const char* env = std::getenv("TRELIS_RESOURCE_DIR"); env && *env) return env;
  const fs::path code = codeDirectory();
  if (!code.empty()) {
    // For a binary in /opt/app/bin this tries /opt/app/bin/resources, then
    // /opt/app/share/trelis/resources.
    for (const fs::path& candidate : {code / "resources", code.parent_path() / "share" / "trelis" / "resources"}) {
      if (isDirectory(candidate)) return candidate;
    }
  }
  return {};
}

// The .lproj folder names to search, most preferred first.
std::vector<std::string> localizationFolders() {
  // For a preferred language "zh-Hans-CN" parsed as language "zh" and script "Hans", the list
  // becomes zh-Hans-CN.lproj, zh-Hans.lproj, zh.lproj, then Base.lproj and en.lproj.
  std::vector<std::string> folders;
  const auto add = [&folders](const std::string& name) {
    // Empty names are skipped and repeats dropped, so "en" listed by the user is not searched
    // twice.
    if (name.empty()) return;
    const std::string folder = name + ".lproj";
    for (const auto& existing : folders) {
      if (existing == folder) return;
    }
    folders.push_back(folder);
  };
  for (const auto& language : Locale::preferredLanguages()) {
    add(language);
    const auto parts = parseLocaleIdentifier(language);
    if (!parts.script.empty()) add(parts.language + "-" + parts.script);
    add(parts.language);
  }
  add("Base");
  add("en");
  return folders;
}

// The empty string and "." pass; callers needing a real name reject those themselves.
bool isSafeName(const std::string& name) {
  // Names come from code, but a name must still stay inside the bundle.
  return name.find('/') == std::string::npos && name != ".." && name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<Bundle> Bundle::open(const fs::path& folder) {
  if (folder.empty() || !isDirectory(folder)) return nullptr;
  return std::shared_ptr<Bundle>(new Bundle(folder));
}

std::shared_ptr<Bundle> Bundle::resources() {
  const fs::path found = findResourceDirectory();
  std::lock_guard lock(gResourceMutex);
  auto& cached = cachedResources();
  // Reusing the cached bundle keeps its parsed tables; a new host directory opens a fresh bundle.
  if (cached && cached->bundlePath() == found) return cached;
  // A missing folder caches nullptr, so the next call retries.
  cached = found.empty() ? nullptr : open(found);
  return cached;
}

fs::path Bundle::resourceDirectoryPath() { return findResourceDirectory(); }

std::string Bundle::missingResourcesReason() {
  if (resources()) return {};
  const fs::path searched = resourceDirectoryPath();
  if (!searched.empty()) return "the resource folder " + searched.string() + " does not exist";
  // An empty value counts as none given, but is told as what it is.
  const char* given = std::getenv("TRELIS_RESOURCE_DIR");
  return std::string("no resource folder was found (TRELIS_RESOURCE_DIR ") + (given ? "is empty" : "is not set") +
         " and none lies beside the program)";
}

std::shared_ptr<Bundle> Bundle::bundleNamed(const std::string& name) const {
  // "." is refused because it would reopen this same folder.
  if (name.empty() || name == "." || !isSafeName(name)) return nullptr;
  return open(path_ / name);
}

void Bundle::setResourceDirectory(const fs::path& folder) {
  std::lock_guard lock(gResourceMutex);
  hostResourceDirectory() = folder;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory,
                                                const std::string& localization) const {
  if (name.empty() || !isSafeName(name) || !isSafeName(type) || !isSafeName(localization)) return std::nullopt;
  const std::string file = type.empty() ? name : name + "." + type;
  fs::path base = path_;
  if (!subdirectory.empty()) {
    const fs::path sub(subdirectory);
    // A subdirectory may span folders but never climb out; relative_path turns "/img" into "img"
    // under the bundle.
    for (const auto& part : sub) {
      if (part == "..") return std::nullopt;
    }
    base /= sub.relative_path();
  }
  // With a localization only that .lproj folder is searched, with no fallback to the root.
  if (!localization.empty()) {
    const fs::path candidate = base / (localization + ".lproj") / file;
    if (FileManager::defaultManager()->fileExists(candidate)) return candidate;
    return std::nullopt;
  }
  if (FileManager::defaultManager()->fileExists(base / file)) return base / file;
  for (const auto& folder : localizationFolders()) {
    const fs::path candidate = base / folder / file;
    if (FileManager::defaultManager()->fileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::shared_ptr<const StringsTable> Bundle::stringsTable(const std::string& table) const {
  {
    // Parsing runs outside the lock; two threads may both parse, emplace keeps the first entry,
    // and each caller returns its own result.
    std::lock_guard lock(mutex_);
    if (auto it = tables_.find(table); it != tables_.end()) return it->second;
  }
  // Stays nullptr for a missing, unreadable or malformed table, and that is cached too, so it is
  // never retried for this Bundle.
  std::shared_ptr<const StringsTable> parsed;
  if (auto path = pathForResource(table, "strings"); path && isFile(*path)) {
    std::error_code ec;
    if (auto bytes = FileManager::defaultManager()->contentsOfFile(*path, &ec)) {
      std::string error;
      if (auto result = StringsTable::parse(*bytes, &error)) {
        parsed = std::make_shared<const StringsTable>(std::move(*result));
      } else {
        log("fnd: strings table %s is malformed: %s", path->c_str(), error.c_str());
      }
    } else {
      log("fnd: cannot read strings table %s: %s", path->c_str(), ec.message().c_str());
    }
  }
  std::lock_guard lock(mutex_);
  tables_.emplace(table, parsed);
  return parsed;
}

std::string Bundle::localizedString(const std::string& key, const std::optional<std::string>& defaultValue,
                                    const std::string& table) const {
  // An empty table name means "Localizable".
  if (auto strings = stringsTable(table.empty() ? "Localizable" : table)) {
    if (auto value = strings->lookup(key)) return *value;
  }
  // An empty default counts as none: key "title" missing with default "" gives "title".
  if (defaultValue && !defaultValue->empty()) return *defaultValue;
  return key;
}

BoundedRead Bundle::dataAsset(const std::string& name) const {
  // Refused before any disk access, with missing left false.
  if (name.empty() || !isSafeName(name)) {
    BoundedRead refused;
    refused.failure = "is not a name inside the bundle";
    return refused;
  }
  // Name "model" reads "<bundle>/model.data", failing past 64 MB.
  return readRegularFile(path_ / (name + ".data"), kMaxDataAssetBytes);
}

}  // namespace fnd
