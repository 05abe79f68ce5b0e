// Tests that read the shipped texts and pictures find them by themselves: ctest points
// TRELIS_RESOURCE_DIR at the source tree's resources folder, and a program run by hand without it
// takes that same folder (TRELIS_BUNDLED_RESOURCE_DIR, set by the build). Where the folder lacks a
// file the tests read, the program stops before its first test with one line naming that file,
// instead of failing screen after screen on texts that are not there, or crashing on a picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The texts in each language the tests switch to.
constexpr const char* kStrings[] = {
    "Assets.bundle/VEKOXULanguageString.bundle/en.lproj/Localizable.strings",
    "Assets.bundle/VEKOXULanguageString.bundle/fr.lproj/Localizable.strings",
    "Assets.bundle/VEKOXULanguageString.bundle/es.lproj/Localizable.strings",
};
// Every picture the screens draw, at each scale a test's phone may ask for: without one a control
// has no image, and a test that lays it out or draws it crashes or compares nothing.
constexpr const char* kImages[] = {
    "oxu_back",
    "oxu_land_confirm",
    "oxu_land_retake",
    "oxu_light_off",
    "oxu_light_on",
    "oxu_scan_processing",
    "oxu_scan_successfully",
    "oxu_scan_warning",
    "oxu_take_photo",
    "oxu_take_photo_tip",
    "oxu_transform_camera",
    "torvane_oxu_scan",
    "torvane_oxu_tip_capture",
};

std::vector<std::string> neededFiles() {
  std::vector<std::string> files(std::begin(kStrings), std::end(kStrings));
  for (const char* image : kImages) {
    for (const char* scale : {"", "@2x", "@3x"})
      files.push_back(std::string("Assets.bundle/") + image + scale + ".png");
  }
  return files;
}

class BundledResourcesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* given = std::getenv("TRELIS_RESOURCE_DIR");
    const bool fromEnvironment = given != nullptr && *given != '\0';
    // Before the first test: no thread of ours runs yet to read the environment meanwhile.
    if (!fromEnvironment) setenv("TRELIS_RESOURCE_DIR", TRELIS_BUNDLED_RESOURCE_DIR, 1);
    const std::filesystem::path folder = std::getenv("TRELIS_RESOURCE_DIR");
    for (const std::string& needed : neededFiles()) {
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
