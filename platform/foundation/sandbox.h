#pragma once

#include <filesystem>

namespace fnd {

// The application's private folders live under one root that the host sets. By default it is
// "<data home>/trelis-capture/<bundle identifier>", where the data home is $XDG_DATA_HOME or
// ~/.local/share. Tests point it at a temporary directory.
void setSandboxRoot(const std::filesystem::path& root);  // empty: back to the default
std::filesystem::path sandboxRoot();

// <root>/Documents: the user's documents directory.
std::filesystem::path documentsDirectory();
// <root>/Library/Preferences: where user defaults are kept.
std::filesystem::path preferencesDirectory();

}  // namespace fnd
