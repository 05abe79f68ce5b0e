/*
 * Checks the engine's diagnostics helpers against real files. Each test that writes first moves
 * into its own scratch folder, so relative paths such as run.log or log/ end up there and are
 * removed with it. The identity strings checked first also form the prefix of the memory map file
 * name checked last.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine_identity.h"
#include "engine/file_logger.h"
#include "engine/process_diagnostics.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file into one string, so tests can compare exact contents, newlines included.
std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The engine writes its logs beside the working directory: a scratch folder is made the working
// directory for the test.
class TemporaryDirectory {
 public:
  // folder_ is declared before previous_, so it exists before the body switches into it. previous_
  // is read before the switch, so it holds the directory to return to.
  TemporaryDirectory() : previous_(fs::current_path()) { fs::current_path(folder_.path()); }
  // The body leaves the folder before the members are destroyed, so the scratch folder is removed
  // only after it has stopped being the working directory.
  ~TemporaryDirectory() { fs::current_path(previous_); }
  const fs::path& path() const { return folder_.path(); }

 private:
  test_support::ScratchFolder folder_{"engine_tests"};
  fs::path previous_;
};

TEST(EngineIdentity, ProviderAndVersion) {
  EXPECT_STREQ(ukv::PROVIDER, "redazivev");
  EXPECT_STREQ(ukv::LIB_IDENTIFIER, "1.0");
}

TEST(FileLogger, CloseWritesTheCountsOnlyWhenAFileIsOpen) {
  TemporaryDirectory dir;
  ukv::FileLogger logger;
  logger.close();  // nothing open: nothing happens
  EXPECT_TRUE(logger.good());
  logger.open("run.log");
  logger << "started";
  logger.warning_count = 2;
  logger.error_count = 1;
  logger.close();
  EXPECT_FALSE(logger.is_open());
  // The counters are public fields, set here by hand. Closing appends a blank line and then each
  // count on its own line.
  EXPECT_EQ(slurp(dir.path() / "run.log"), "started\n\n2 warnings\n1 errors\n");
  {
    ukv::FileLogger scoped;
    scoped.open("scoped.log");
  }
  // Destroying a logger that is still open writes the same trailer, here with both counts at zero.
  EXPECT_EQ(slurp(dir.path() / "scoped.log"), "\n\n0 warnings\n0 errors\n");
}

TEST(ProcessDiagnostics, MemoryUsageIsReported) {
  double vm = -1;
  double rss = -1;
  ukv::process_mem_usage(vm, rss);
  EXPECT_GT(vm, 0.0);
  EXPECT_GT(rss, 0.0);
  // Resident memory is part of the virtual size, so it can never exceed it.
  EXPECT_GE(vm, rss);
}

TEST(ProcessDiagnostics, MemoryMapsAreDumpedOncePerProcess) {
  TemporaryDirectory dir;
  ukv::dump_memory_maps();  // no log folder: nothing written
  EXPECT_TRUE(fs::is_empty(dir.path()));
  fs::create_directory("log");
  ukv::dump_memory_maps();
  // The name joins the two identity strings checked above with the process id.
  const fs::path file = dir.path() / "log" / ("redazivev_1.0_" + std::to_string(getpid()) + "_mmap.log");
  const std::string first = slurp(file);
  const auto maps = first.find("======================== maps ===================\n");
  const auto smaps = first.find("======================== smaps ===================\n");
  const auto status = first.find("======================== status ===================\n");
  EXPECT_EQ(maps, 0u);
  EXPECT_LT(maps, smaps);
  EXPECT_LT(smaps, status);
  EXPECT_NE(first.find("VmRSS"), std::string::npos);
  ukv::dump_memory_maps();
  // A second dump leaves the file byte for byte as it was, so only the first call per process
  // writes.
  EXPECT_EQ(slurp(file), first);
  // Only run to see that it completes; its output is not checked.
  ukv::dump_environments();
}

}  // namespace
