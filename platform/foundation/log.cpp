/*
 * Formats log messages and hands each one to the installed sink, or else writes it to standard
 * error with a time stamp and the process id. The sink is swapped under one mutex, and LogCapture
 * installs a collecting sink and puts the previous one back when destroyed.
 */
#include "platform/foundation/log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace fnd {

namespace {

// Never destroyed, so logging from code that runs at exit still has a mutex and a sink.
std::mutex& sinkMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
LogSink& installedSink() {
  static auto* sink = new LogSink;
  return *sink;
}

void writeToStandardError(const std::string& message) {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s.%03ld trelis[%d] %s\n", stamp, static_cast<long>(now.tv_usec / 1000),
               static_cast<int>(getpid()), message.c_str());
}

}  // namespace

void logMessage(const std::string& message) {
  LogSink sink;
  {
    std::lock_guard lock(sinkMutex());
    // The sink is copied and called outside the lock, so it may log or call setLogSink() itself.
    // Writes to standard error hold the mutex so that lines do not interleave.
    sink = installedSink();
  }
  if (sink) {
    sink(message);
  } else {
    std::lock_guard lock(sinkMutex());
    writeToStandardError(message);
  }
}

void log(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first call only measures, on a copy, because a va_list is used up by each pass. The extra
  // byte is room for the terminator and is trimmed afterwards, and a format that fails to measure
  // logs an empty message.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message;
  if (length > 0) {
    message.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  logMessage(message);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex());
  LogSink previous = std::move(installedSink());
  installedSink() = std::move(sink);
  return previous;
}

LogCapture::LogCapture() {
  // The sink captures this, so it is valid only while the capture is alive; the destructor puts
  // the previous sink back.
  previous_ = setLogSink([this](const std::string& message) {
    std::lock_guard lock(mutex_);
    lines_.push_back(message);
  });
}

LogCapture::~LogCapture() { setLogSink(std::move(previous_)); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool LogCapture::contains(const std::string& fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_) {
    if (line.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace fnd
