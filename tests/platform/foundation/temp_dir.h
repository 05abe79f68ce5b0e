#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_folder.h"

// A fresh directory for one test, removed afterwards, that also writes the files a test reads.
class TempDir : public test_support::ScratchFolder {
 public:
  TempDir() : ScratchFolder("fnd") {}

  // Writes a file (creating its folders) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, const std::string& content) const {
    const auto full = path() / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }
};
