#include "apps/host/output_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// A new or empty folder is taken and marked; an earlier run's folder is emptied of the run's own
// screenshots and event-log copies, and keeps the phone's sandbox; anything else is refused with
// nothing removed.
TEST(OutputFolderTest, TakesNewEmptyOrEarlierRunFoldersAndRefusesOthersUntouched) {
  const test_support::ScratchFolder scratch("output_folder");
  const fs::path root = scratch.path();
  OutputFolder prepared;
  std::string error;

  ASSERT_TRUE(prepareOutputFolder(root / "new" / "deep", &prepared, &error)) << error;
  EXPECT_TRUE(fs::exists(root / "new" / "deep" / kOutputMarkerName));
  EXPECT_TRUE(fs::is_directory(prepared.sandbox));
  fs::create_directories(root / "empty");
  ASSERT_TRUE(prepareOutputFolder(root / "empty", &prepared, &error)) << error;

  // The earlier run's screenshot and copies go, its phone's store and per-install id stay; the
  // folder is used again.
  const fs::path kept[] = {root / "empty" / "sandbox" / "Documents" / "OXULog" / "1767225604.oxulog",
                           root / "empty" / "sandbox" / "Library" / "Preferences" / "trelis.capture.host.json"};
  for (const auto& file : kept) touch(file);
  touch(root / "empty" / "screenshots" / "01-host.png");
  touch(root / "empty" / "event-logs" / "1767225604.oxulog");
  ASSERT_TRUE(prepareOutputFolder(root / "empty", &prepared, &error)) << error;
  EXPECT_TRUE(fs::is_empty(prepared.screenshots));
  EXPECT_TRUE(fs::is_empty(prepared.eventLogs));
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;

  const struct {
    const char* name;
    std::vector<const char*> files;  // besides what a run writes
    bool marked;
  } refused[] = {
      {"home", {"notes.txt", "sandbox/mine.txt"}, false},  // --out ~ with a ~/sandbox of the user's
      {"unmarked", {"sandbox/mine.txt"}, false},
      {"marked-with-more", {"notes.txt"}, true},
  };
  for (const auto& c : refused) {
    const fs::path folder = root / c.name;
    for (const char* file : c.files) touch(folder / file);
    if (c.marked) touch(folder / kOutputMarkerName);
    EXPECT_FALSE(prepareOutputFolder(folder, &prepared, &error)) << c.name;
    EXPECT_NE(error.find("holds files of its own"), std::string::npos) << error;
    for (const char* file : c.files) EXPECT_TRUE(fs::exists(folder / file)) << c.name << " " << file;
  }
  touch(root / "a-file");
  EXPECT_FALSE(prepareOutputFolder(root / "a-file", &prepared, &error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
