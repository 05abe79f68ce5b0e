// A log file that ends with its warning and error counts when closed.
#pragma once

#include <fstream>

namespace ukv {

class FileLogger : public std::ofstream {
 public:
  FileLogger() = default;
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;
  ~FileLogger() override;

  // Writes the counts and closes the file; does nothing when no file is open.
  void close();

  unsigned int warning_count = 0;
  unsigned int error_count = 0;
};

extern FileLogger logger;

}  // namespace ukv
