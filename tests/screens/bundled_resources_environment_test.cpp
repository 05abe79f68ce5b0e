// The check of the resource folder before the first test, seen from outside: this very program
// run on a copy of the resources with files taken out stops at once with one line naming the
// missing file, instead of crashing in the test that draws with it.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

struct MissingResources {
  const char* name;
  std::vector<std::string> removed;
  std::string named;
};

TEST(BundledResourcesEnvironment, AMissingFileStopsTheProgramWithOneLineNamingIt) {
  const std::string images = "Assets.bundle/";
  const MissingResources cases[] = {
      {"every scale of the torch image",
       {images + "oxu_light_off.png", images + "oxu_light_off@2x.png", images + "oxu_light_off@3x.png"},
       images + "oxu_light_off.png"},
      {"one scale of the back image", {images + "oxu_back@3x.png"}, images + "oxu_back@3x.png"},
      {"the French texts",
       {images + "VEKOXULanguageString.bundle/fr.lproj/Localizable.strings"},
       images + "VEKOXULanguageString.bundle/fr.lproj/Localizable.strings"},
  };
  const fs::path program = fs::read_symlink("/proc/self/exe");
  for (const auto& missing : cases) {
    SCOPED_TRACE(missing.name);
    test_support::ScratchFolder scratch("resources");
    const fs::path resources = scratch / "resources";
    fs::copy(TRELIS_BUNDLED_RESOURCE_DIR, resources, fs::copy_options::recursive);
    for (const auto& file : missing.removed) ASSERT_TRUE(fs::remove(resources / file)) << file;

    // The test that crashed on a missing torch image, were the program to get that far.
    const fs::path errors = scratch / "stderr";
    const std::string command = "TRELIS_RESOURCE_DIR=" + quoted(resources.string()) + " " + quoted(program.string()) +
                                " --gtest_filter=VEKOXUNavBarViewTest.RenderingMatchesTheReference >/dev/null 2>" +
                                quoted(errors.string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "(the shell gives 128 and the signal for a program a signal ended)";
    std::ifstream in(errors);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("missing " + (resources / missing.named).string()), std::string::npos) << lines[0];
  }
}

}  // namespace
