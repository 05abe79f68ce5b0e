/*
 * Defines the shared logger, whose close appends the warning and error counts.
 */
#include "engine/file_logger.h"

namespace ukv {

FileLogger logger;

FileLogger::~FileLogger() { close(); }

void FileLogger::close() {
  if (!is_open()) return;
  *this << "\n\n" << warning_count << " warnings\n" << error_count << " errors\n";
  std::ofstream::close();
}

}  // namespace ukv
