#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// A fresh folder for the running test under the test temporary directory, removed afterwards.
// Its name carries the test's name and the process id: the plain and sanitizer builds, and other
// checkouts on the same machine, run the same tests at the same time, and one process may run
// several tests one after another. A count tells apart the folders of one test, so no folder
// ever takes the name of one that a cache may still remember.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix)
      : path_(std::filesystem::path(::testing::TempDir()) /
              (prefix + "-" + testName() + "-" + std::to_string(::getpid()) + "-" + std::to_string(nextNumber()))) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);  // left by a crashed process that had the same id
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  static unsigned nextNumber() {
    static std::atomic<unsigned> count{0};
    return count++;
  }

  static std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) return "outside-test";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';  // parameterised tests
    }
    return name;
  }

  std::filesystem::path path_;
};

}  // namespace test_support
