#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fnd {

// printf-style logging. By default each line goes to standard error with a time stamp and the
// process id; a sink installed by the host or a test receives the formatted message instead.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessage(const std::string& message);

using LogSink = std::function<void(const std::string& message)>;
// Installs a sink (nullptr: standard error) and returns the previous one.
LogSink setLogSink(LogSink sink);

// Collects log lines while alive (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  LogSink previous_;
};

}  // namespace fnd
