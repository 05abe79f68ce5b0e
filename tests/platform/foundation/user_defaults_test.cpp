/*
 * Checks UserDefaults, a key-value store kept in a JSON file. Values must survive a reopen, reads
 * convert between types, and corrupt or out-of-range content is dropped. A failed read or write
 * keeps changes in memory without writing over the file. Faults come from a
 * FaultInjectingFileManager installed as the default file manager, and LogCapture checks the
 * logged messages. Tests that install the faulty manager restore the default before reopening the
 * file.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "tests/platform/foundation/temp_dir.h"

namespace fs = std::filesystem;

TEST(UserDefaultsTest, ValuesSurviveAReopen) {
  TempDir dir;
  const auto file = dir.path() / "prefs" / "defaults.json";
  {
    // Closing this scope ends the instance before the reopen, so every value read below must have
    // reached the file.
    fnd::UserDefaults defaults(file);
    EXPECT_FALSE(defaults.hasKey("kVEKOXUSDKUUID"));
    EXPECT_EQ(defaults.stringForKey("kVEKOXUSDKUUID"), std::nullopt);
    EXPECT_TRUE(defaults.setString("kVEKOXUSDKUUID", "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"));
    EXPECT_TRUE(defaults.setDouble("ratio", 0.25));
    EXPECT_TRUE(defaults.setInteger("count", -42));
    EXPECT_TRUE(defaults.setBool("enabled", true));
    // gone is written and then removed, so the reopen checks that a removal also reaches the file.
    EXPECT_TRUE(defaults.setString("gone", "x"));
    EXPECT_TRUE(defaults.removeObject("gone"));
  }
  fnd::UserDefaults reopened(file);
  EXPECT_EQ(reopened.stringForKey("kVEKOXUSDKUUID"), "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
  EXPECT_DOUBLE_EQ(reopened.doubleForKey("ratio"), 0.25);
  EXPECT_EQ(reopened.integerForKey("count"), -42);
  EXPECT_TRUE(reopened.boolForKey("enabled"));
  EXPECT_FALSE(reopened.hasKey("gone"));
  // Reads of the wrong type follow the platform's conversions; missing keys read as 0/NO.
  EXPECT_EQ(reopened.stringForKey("count"), "-42");
  EXPECT_EQ(reopened.integerForKey("enabled"), 1);
  EXPECT_FALSE(reopened.boolForKey("missing"));
  // A string that is not a number reads as integer 0.
  EXPECT_EQ(reopened.integerForKey("kVEKOXUSDKUUID"), 0);
}

TEST(UserDefaultsTest, CorruptFileIsLoggedAndReplaced) {
  TempDir dir;
  const auto file = dir.write("defaults.json", "{not json");
  fnd::LogCapture log;
  // "{not json" is logged and the store starts empty. The next set writes a valid file over it,
  // which a fresh instance then reads back.
  fnd::UserDefaults defaults(file);
  EXPECT_TRUE(log.contains("not a JSON object"));
  EXPECT_FALSE(defaults.hasKey("a"));
  EXPECT_TRUE(defaults.setBool("a", true));
  EXPECT_TRUE(fnd::UserDefaults(file).boolForKey("a"));
}

TEST(UserDefaultsTest, NumbersBeyondTheDoubleRangeReadAsAbsent) {
  TempDir dir;
  // 1e400 and -1e999 overflow a double, so those keys are absent. nested is dropped whole because
  // one element of its array overflows, while 1e308 is kept and 1e-400 becomes zero and is kept.
  const auto file =
      dir.write("defaults.json",
                R"({"big": 1e400, "small": -1e999, "kept": 1e308, "tiny": 1e-400, "nested": {"a": [1, 1e400]}})");
  fnd::UserDefaults defaults(file);
  EXPECT_FALSE(defaults.hasKey("big"));
  EXPECT_FALSE(defaults.hasKey("small"));
  EXPECT_FALSE(defaults.hasKey("nested"));
  EXPECT_EQ(defaults.doubleForKey("big"), 0.0);
  EXPECT_EQ(defaults.stringForKey("big"), std::nullopt);
  EXPECT_DOUBLE_EQ(defaults.doubleForKey("kept"), 1e308);
  EXPECT_EQ(defaults.doubleForKey("tiny"), 0.0);  // underflow is a finite zero, not an error
  // The next write stores neither the value nor a null in its place.
  EXPECT_TRUE(defaults.setBool("a", true));
  fnd::UserDefaults reopened(file);
  EXPECT_FALSE(reopened.hasKey("big"));
  EXPECT_TRUE(reopened.hasKey("kept"));
  EXPECT_TRUE(reopened.hasKey("tiny"));
}

TEST(UserDefaultsTest, FailedWriteKeepsTheValueInMemoryAndSaysSo) {
  TempDir dir;
  auto faulty = std::make_shared<fnd::FaultInjectingFileManager>();
  fnd::FileManager::setDefaultManager(faulty);
  fnd::LogCapture log;
  fnd::UserDefaults defaults(dir.path() / "defaults.json");
  // Only the next write fails. setString returns false and logs the failure, the value stays
  // readable in memory, and synchronize then writes it out.
  faulty->failNext(fnd::FileOperation::Write);
  EXPECT_FALSE(defaults.setString("k", "v"));
  EXPECT_EQ(defaults.stringForKey("k"), "v");
  EXPECT_TRUE(log.contains("cannot write user defaults"));
  EXPECT_TRUE(defaults.synchronize());
  // Restoring the real manager makes the reopen read what synchronize wrote.
  fnd::FileManager::setDefaultManager(nullptr);
  EXPECT_EQ(fnd::UserDefaults(dir.path() / "defaults.json").stringForKey("k"), "v");
}

// A file that exists but cannot be read is not an empty file: taking it as one would write over
// every value in it at the next change.
TEST(UserDefaultsTest, UnreadableFileIsLeftUntouchedUntilItCanBeRead) {
  TempDir dir;
  const std::string original = R"({"kept":"yes","replaced":1})";
  const auto file = dir.write("defaults.json", original);
  auto faulty = std::make_shared<fnd::FaultInjectingFileManager>();
  auto unreadable = std::make_shared<bool>(true);
  // The rule fails every read while the shared flag is true and lets writes through, so the
  // unchanged file below shows that the store itself declined to write.
  faulty->setFaultRule([=](fnd::FileOperation op, const fs::path&) -> std::optional<std::error_code> {
    if (*unreadable && op == fnd::FileOperation::Read) return std::make_error_code(std::errc::io_error);
    return std::nullopt;
  });
  fnd::FileManager::setDefaultManager(faulty);
  fnd::LogCapture log;
  fnd::UserDefaults defaults(file);
  EXPECT_TRUE(log.contains("cannot read user defaults"));
  EXPECT_FALSE(defaults.isReadable());
  EXPECT_FALSE(defaults.hasKey("kept"));
  // While the file cannot be read, every setter and synchronize return false, so nothing replaces
  // values the store never loaded.
  EXPECT_FALSE(defaults.setString("replaced", "two"));
  EXPECT_FALSE(defaults.setBool("added", true));
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_EQ(defaults.stringForKey("replaced"), "two");  // changes wait in memory
  // The file still holds its original bytes.
  EXPECT_EQ(fnd::LocalFileManager().contentsOfFile(file), original);

  // The next access after the read heals sees the file's values with the changes over them.
  *unreadable = false;
  EXPECT_EQ(defaults.stringForKey("kept"), "yes");
  EXPECT_TRUE(defaults.isReadable());
  fnd::FileManager::setDefaultManager(nullptr);
  // The reopen finds the file's kept value merged with both changes made while it was unreadable,
  // so the healed instance wrote them out.
  fnd::UserDefaults reopened(file);
  EXPECT_EQ(reopened.stringForKey("kept"), "yes");
  EXPECT_EQ(reopened.stringForKey("replaced"), "two");
  EXPECT_TRUE(reopened.boolForKey("added"));
}

TEST(UserDefaultsTest, SafeAcrossThreads) {
  TempDir dir;
  fnd::UserDefaults defaults(dir.path() / "defaults.json");
  fnd::OperationQueue queue;
  // Sixteen operations write different keys at once while reading key0; the reopen checks that no
  // key was lost.
  for (int i = 0; i < 16; ++i) {
    queue.addOperation([&defaults, i] {
      defaults.setInteger("key" + std::to_string(i), i);
      (void)defaults.integerForKey("key0");
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  fnd::UserDefaults reopened(dir.path() / "defaults.json");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(reopened.integerForKey("key" + std::to_string(i)), i);
}

TEST(UserDefaultsTest, StandardDefaultsLiveInTheSandbox) {
  TempDir dir;
  // Points the sandbox at the temp folder and drops any cached standard instance, so the next
  // standard() is built there.
  fnd::setSandboxRoot(dir.path());
  fnd::UserDefaults::resetStandard();
  EXPECT_EQ(fnd::documentsDirectory(), dir.path() / "Documents");
  auto defaults = fnd::UserDefaults::standard();
  // standard() hands back the same shared instance until resetStandard.
  EXPECT_EQ(defaults, fnd::UserDefaults::standard());
  EXPECT_EQ(defaults->file().parent_path(), dir.path() / "Library" / "Preferences");
  defaults->setString("k", "v");
  // After the reset a new instance is built, and it reads k back from the Preferences file.
  fnd::UserDefaults::resetStandard();
  EXPECT_EQ(fnd::UserDefaults::standard()->stringForKey("k"), "v");
  fnd::UserDefaults::resetStandard();
  // Resets the sandbox root and the standard instance, so the root no longer names this test's
  // folder.
  fnd::setSandboxRoot({});
  EXPECT_NE(fnd::sandboxRoot(), dir.path());
}
