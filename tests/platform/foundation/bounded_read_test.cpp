#include "platform/foundation/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/foundation/temp_dir.h"

namespace {

// Every kind of file a user can name instead of a document: only a regular file within the cap
// is read, and nothing makes the read wait or grow without bound.
TEST(BoundedReadTest, ReadsOnlyARegularFileWithinTheCap) {
  TempDir dir;
  const auto small = dir.write("small.json", "{}");
  const auto exact = dir.write("exact.json", std::string(16, 'x'));
  const auto large = dir.write("large.json", std::string(17, 'x'));
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = dir.path() / "link.json";
  std::filesystem::create_symlink(small, link);
  const auto locked = dir.write("locked.json", "{}");
  std::filesystem::permissions(locked, std::filesystem::perms::none);

  struct Case {
    std::filesystem::path path;
    std::optional<std::string> bytes;
    std::string failure;
  };
  const Case cases[] = {
      {small, "{}", ""},
      {exact, std::string(16, 'x'), ""},
      {link, "{}", ""},
      {large, std::nullopt, "is larger than 16 bytes"},
      {dir.path(), std::nullopt, "is a folder"},
      {fifo, std::nullopt, "is not a regular file"},  // no writer: opening must not wait for one
      {"/dev/zero", std::nullopt, "is not a regular file"},
      {"/dev/urandom", std::nullopt, "is not a regular file"},
      {dir.path() / "missing.json", std::nullopt, "does not exist"},
      {small / "below-a-file", std::nullopt, "does not exist"},
  };
  for (const auto& c : cases) {
    const auto read = fnd::readRegularFile(c.path, 16);
    EXPECT_EQ(read.bytes, c.bytes) << c.path;
    EXPECT_EQ(read.failure, c.failure) << c.path;
  }
  EXPECT_TRUE(fnd::readRegularFile(dir.path() / "missing.json", 16).missing);
  if (::geteuid() != 0) {  // root reads whatever the permissions say
    EXPECT_EQ(fnd::readRegularFile(locked, 16).failure, "cannot be read: Permission denied");
  }
  // A file that reports no size while it has content (as /proc's do) is held to the cap as read.
  EXPECT_EQ(fnd::readRegularFile("/proc/self/status", 16).failure, "is larger than 16 bytes");
  EXPECT_TRUE(fnd::readRegularFile("/proc/self/status", 1 << 20).bytes.has_value());
}

TEST(BoundedReadTest, DescribesCapsTheWayMessagesShowThem) {
  EXPECT_EQ(fnd::describeByteCount(1024 * 1024), "1 MB");
  EXPECT_EQ(fnd::describeByteCount(64 * 1024 * 1024), "64 MB");
  EXPECT_EQ(fnd::describeByteCount(512 * 1024), "512 kB");
  EXPECT_EQ(fnd::describeByteCount(300), "300 bytes");
  EXPECT_EQ(fnd::describeByteCount(1), "1 byte");
}

}  // namespace
