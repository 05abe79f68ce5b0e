/*
 * Checks the local file manager on a temporary folder: creating, listing, reading and removing
 * items. It also covers writes that replace a file whole through a hidden temporary name in the
 * same folder, and moves and creates that refuse to replace an existing file. A fault-injecting
 * manager is tested as well: it fails the next chosen operation, or any operation a rule matches,
 * and it can be installed as the process-wide default and removed again. Failures are reported
 * through an optional error_code out-parameter.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/file_manager.h"
#include "tests/platform/foundation/temp_dir.h"

namespace fs = std::filesystem;

TEST(FileManagerTest, CreatesListsReadsAndRemoves) {
  TempDir dir;
  fnd::LocalFileManager files;
  const auto folder = dir.path() / "a" / "b";
  std::error_code ec;
  // Without intermediate creation the missing folder "a" makes this fail; passing true on the next
  // call creates both levels.
  EXPECT_FALSE(files.createDirectory(folder, false, &ec));  // the parent is missing
  EXPECT_TRUE(ec);
  EXPECT_TRUE(files.createDirectory(folder, true, &ec));
  // Creating a folder that already exists with true still reports success.
  EXPECT_TRUE(files.createDirectory(folder, true, &ec));  // already there: fine
  bool isDirectory = false;
  EXPECT_TRUE(files.fileExists(folder, &isDirectory));
  EXPECT_TRUE(isDirectory);

  ASSERT_TRUE(files.writeAtomically(folder / "one.txt", "first"));
  // An empty file with a dot name checks that hidden entries are written and listed like any
  // other.
  ASSERT_TRUE(files.writeAtomically(folder / ".hidden", ""));
  EXPECT_FALSE(files.createDirectory(folder / "one.txt", true, &ec));  // a file is in the way
  EXPECT_EQ(files.contentsOfFile(folder / "one.txt"), "first");
  EXPECT_TRUE(files.fileExists(folder / "one.txt", &isDirectory));
  EXPECT_FALSE(isDirectory);

  auto names = files.contentsOfDirectory(folder);
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  // The listing includes dot-files and has no fixed order, so it is sorted before comparing.
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "one.txt"}));
  EXPECT_FALSE(files.contentsOfDirectory(dir.path() / "missing", &ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  // Reading a missing file gives no contents and sets the error code.
  EXPECT_FALSE(files.contentsOfFile(dir.path() / "missing", &ec));

  EXPECT_TRUE(files.removeItem(dir.path() / "a"));
  EXPECT_FALSE(files.fileExists(folder));
  // Removing something that is already gone is a failure with no_such_file_or_directory, not a
  // silent success.
  EXPECT_FALSE(files.removeItem(dir.path() / "a", &ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(FileManagerTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  fnd::LocalFileManager files;
  const auto target = dir.path() / "123.oxulog";
  // The explicit length 11 keeps the leading zero byte and the 0xff byte, so the content is
  // checked as raw bytes.
  const std::string binary("\0\x01\xff payload", 11);
  ASSERT_TRUE(files.writeAtomically(target, "old"));
  ASSERT_TRUE(files.writeAtomically(target, binary));
  EXPECT_EQ(files.contentsOfFile(target), binary);
  // Only the target remains in the folder after two writes, so the temporary used by each write
  // was renamed or removed.
  EXPECT_EQ(files.contentsOfDirectory(dir.path()), (std::vector<std::string>{"123.oxulog"}));

  // A write that fails leaves the old content and no stray file.
  std::error_code ec;
  // The parent folder does not exist, so the write fails, and the listing afterwards shows no
  // leftover temporary.
  EXPECT_FALSE(files.writeAtomically(dir.path() / "missing" / "x.oxulog", "data", &ec));
  EXPECT_TRUE(ec);
  EXPECT_EQ(files.contentsOfDirectory(dir.path()), (std::vector<std::string>{"123.oxulog"}));
}

TEST(FileManagerTest, TemporaryNameNeverEndsInTheFinalExtension) {
  const fs::path folder = "/data/OXULog";
  // The three destinations cover an extension equal to the final one, a ".tmp" extension and no
  // extension at all.
  for (const fs::path& destination : {folder / "ok1700000000.oxulog", folder / "b.tmp", folder / "plain"}) {
    const auto temporary = fnd::LocalFileManager::temporaryPathFor(destination);
    SCOPED_TRACE(temporary.string());
    EXPECT_EQ(temporary.parent_path(), folder);  // same folder, so the rename is atomic
    // A leading dot hides the temporary name from directory listings that skip dot-files.
    EXPECT_EQ(temporary.filename().string().front(), '.');
    if (destination.has_extension()) {
      // A scan for files with the final extension therefore never picks up a half-written
      // temporary.
      EXPECT_NE(temporary.extension(), destination.extension());
    }
    // Two calls for the same destination give different names, so concurrent writes to one file do
    // not share a temporary.
    EXPECT_NE(temporary, fnd::LocalFileManager::temporaryPathFor(destination));  // unique per write
  }
  // And after many writes only the finished files are left.
  TempDir dir;
  fnd::LocalFileManager files;
  // Twenty rewrites of one file leave only that file, holding the last value written.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(files.writeAtomically(dir.path() / "a.oxulog", std::to_string(i)));
  EXPECT_EQ(files.contentsOfDirectory(dir.path()), (std::vector<std::string>{"a.oxulog"}));
  EXPECT_EQ(files.contentsOfFile(dir.path() / "a.oxulog"), "19");
}

TEST(FileManagerTest, MoveNeverReplacesAnExistingFile) {
  TempDir dir;
  fnd::LocalFileManager files;
  const auto from = dir.path() / "1700000000.oxulog";
  const auto to = dir.path() / "ok1700000000.oxulog";
  ASSERT_TRUE(files.writeAtomically(from, "new"));
  ASSERT_TRUE(files.writeAtomically(to, "existing"));

  std::error_code ec;
  // The move is refused with file_exists, and both files keep their content.
  EXPECT_FALSE(files.moveItem(from, to, &ec));
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(files.contentsOfFile(to), "existing");
  EXPECT_EQ(files.contentsOfFile(from), "new");

  ASSERT_TRUE(files.removeItem(to));
  EXPECT_TRUE(files.moveItem(from, to, &ec));
  EXPECT_EQ(files.contentsOfFile(to), "new");
  EXPECT_FALSE(files.fileExists(from));

  // Moving a missing source reports no_such_file_or_directory.
  EXPECT_FALSE(files.moveItem(dir.path() / "missing", dir.path() / "elsewhere", &ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(FileManagerTest, CreateAtomicallyNeverReplacesAnExistingFile) {
  TempDir dir;
  fnd::LocalFileManager files;
  const auto target = dir.path() / "ok1700000000.oxulog";
  ASSERT_TRUE(files.createAtomically(target, "first"));
  std::error_code ec;
  EXPECT_FALSE(files.createAtomically(target, "second", &ec));
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(files.contentsOfFile(target), "first");
  // The refused write leaves no temporary behind.
  EXPECT_EQ(files.contentsOfDirectory(dir.path()), (std::vector<std::string>{"ok1700000000.oxulog"}));

  auto faulty = std::make_shared<fnd::FaultInjectingFileManager>();
  faulty->failNext(fnd::FileOperation::Write);
  EXPECT_FALSE(faulty->createAtomically(dir.path() / "new.oxulog", "x", &ec));
  EXPECT_EQ(ec, std::errc::io_error);
  EXPECT_TRUE(faulty->createAtomically(dir.path() / "new.oxulog", "x"));
}

TEST(FileManagerTest, FaultsCanBeInjectedPerOperation) {
  TempDir dir;
  auto faulty = std::make_shared<fnd::FaultInjectingFileManager>();
  const auto file = dir.path() / "f.txt";

  faulty->failNext(fnd::FileOperation::Write);
  std::error_code ec;
  EXPECT_FALSE(faulty->writeAtomically(file, "x", &ec));
  EXPECT_EQ(ec, std::errc::io_error);
  // The injected failure happens before anything is written, so the file does not exist
  // afterwards.
  EXPECT_FALSE(faulty->fileExists(file));           // nothing reached the disk
  EXPECT_TRUE(faulty->writeAtomically(file, "x"));  // only the next one failed

  // The rule is consulted for each operation and path; returning nullopt lets the operation go
  // ahead.
  faulty->setFaultRule([](fnd::FileOperation op, const fs::path& path) -> std::optional<std::error_code> {
    if (op == fnd::FileOperation::Read && path.filename() == "f.txt")
      return std::make_error_code(std::errc::permission_denied);
    return std::nullopt;
  });
  EXPECT_FALSE(faulty->contentsOfFile(file, &ec));
  EXPECT_EQ(ec, std::errc::permission_denied);
  // The rule matches only reads of f.txt, so writing g.txt is unaffected.
  EXPECT_TRUE(faulty->writeAtomically(dir.path() / "g.txt", "y"));

  // Installed as the default, it sits under every user of the default manager.
  fnd::FileManager::setDefaultManager(faulty);
  EXPECT_EQ(fnd::FileManager::defaultManager(), faulty);
  // The armed Move failure is hit through defaultManager(), which shows that calls on the default
  // reach the installed manager.
  faulty->failNext(fnd::FileOperation::Move, 1);
  EXPECT_FALSE(fnd::FileManager::defaultManager()->moveItem(dir.path() / "g.txt", dir.path() / "h.txt"));
  // Passing nullptr removes the override, so the default is no longer the faulty manager.
  fnd::FileManager::setDefaultManager(nullptr);
  EXPECT_NE(fnd::FileManager::defaultManager(), faulty);
}
