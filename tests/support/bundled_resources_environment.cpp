// Tests that read the shipped texts and pictures find them by themselves: ctest points
// TRELIS_RESOURCE_DIR at the source tree's resources folder, and a program run by hand without it
// takes that same folder (TRELIS_BUNDLED_RESOURCE_DIR, set by the build). Where the folder lacks a
// file the tests read, the program stops before its first test with one line naming that file,
// instead of failing screen after screen on texts that are not there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class BundledResourcesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* given = std::getenv("TRELIS_RESOURCE_DIR");
    const bool fromEnvironment = given != nullptr && *given != '\0';
    // Before the first test: no thread of ours runs yet to read the environment meanwhile.
    if (!fromEnvironment) setenv("TRELIS_RESOURCE_DIR", TRELIS_BUNDLED_RESOURCE_DIR, 1);
    const std::filesystem::path folder = std::getenv("TRELIS_RESOURCE_DIR");
    for (const char* needed : {"Assets.bundle/VEKOXULanguageString.bundle/en.lproj/Localizable.strings",
                               "Assets.bundle/VEKOXULanguageString.bundle/fr.lproj/Localizable.strings",
                               "Assets.bundle/VEKOXULanguageString.bundle/es.lproj/Localizable.strings",
                               "Assets.bundle/oxu_take_photo.png"}) {
      std::error_code error;
      if (std::filesystem::is_regular_file(folder / needed, error)) continue;
      std::fprintf(stderr, "the resources are missing %s (looked in %s, %s)\n", (folder / needed).c_str(),
                   folder.c_str(), fromEnvironment ? "named by TRELIS_RESOURCE_DIR" : "the source tree's resources");
      std::exit(1);
    }
  }
};

[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new BundledResourcesEnvironment);

}  // namespace
