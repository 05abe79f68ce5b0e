/*
 * Finds the root folder for the application's private files. A root the host has set takes
 * precedence. Otherwise the root is built from the data home and the bundle identifier, with the
 * identifier made safe for use as a folder name.
 */
#include "platform/foundation/sandbox.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/app_info.h"

namespace fnd {

namespace fs = std::filesystem;

namespace {

std::mutex gRootMutex;
fs::path& hostRoot() {
  static auto* root = new fs::path;
  return *root;
}

fs::path dataHome() {
  // Only an absolute XDG_DATA_HOME is used. A relative or empty value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
  std::error_code ec;
  // This is the last resort. On error the path is empty.
  return fs::temp_directory_path(ec);
}

}  // namespace

void setSandboxRoot(const fs::path& root) {
  std::lock_guard lock(gRootMutex);
  hostRoot() = root;
}

fs::path sandboxRoot() {
  {
    std::lock_guard lock(gRootMutex);
    if (!hostRoot().empty()) return hostRoot();
  }
  std::string identifier = appInfo().bundleIdentifier;
  // The identifier names one folder; anything that could climb out of the data home is replaced.
  for (char& c : identifier) {
    if (c == '/' || c == '\\') c = '_';
  }
  // An empty identifier, ".", or ".." would point at the data folder itself or its parent.
  if (identifier.empty() || identifier == "." || identifier == "..") identifier = "default";
  return dataHome() / "trelis-capture" / identifier;
}

fs::path documentsDirectory() { return sandboxRoot() / "Documents"; }
fs::path preferencesDirectory() { return sandboxRoot() / "Library" / "Preferences"; }

}  // namespace fnd
