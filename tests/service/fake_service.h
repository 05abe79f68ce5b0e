#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace service_test {

// One request as the fake service received it. Header names are kept as sent; httplib
// hands them over sorted by name, so their order on the wire is not recorded here.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> headers;
  std::string body;

  bool hasHeader(const std::string& name) const;
  // Value of the first header of that name (letter case ignored), empty when absent.
  std::string header(const std::string& name) const;
};

// What the fake answers on one path.
struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  // Keep the client waiting until releaseHeldAnswers() or the service stops.
  bool hold = false;
  std::vector<std::pair<std::string, std::string>> headers;

  static ScriptedAnswer json(std::string body, int status = 200);
  static ScriptedAnswer text(std::string body, int status = 200);
  static ScriptedAnswer held(std::string body = R"({"code":"SUCCESS"})");
  static ScriptedAnswer redirect(std::string location, int status = 302);
};

// A stand-in for the document-checking service on 127.0.0.1, on a port picked by the
// system. It records every request, answers from a script (per path, else the default
// answer) and counts the requests it is still answering.
class FakeService {
 public:
  FakeService();
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;

  void setAnswer(const std::string& path, ScriptedAnswer answer);
  void setDefaultAnswer(ScriptedAnswer answer);

  std::vector<RecordedRequest> requests() const;
  // Drops the requests recorded so far (a long soak keeps its memory flat).
  void forgetRequests();
  size_t requestCount() const;
  int inFlight() const;
  int maxInFlight() const;

  // Waits on the service's own progress, not on the clock; the limit only ends a test
  // that would otherwise hang.
  bool waitForRequestCount(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool waitForInFlight(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  void releaseHeldAnswers();
  // Held answers wait again from now on (until the next releaseHeldAnswers()).
  void holdAnswersAgain();

 private:
  ScriptedAnswer answerFor(const std::string& path) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
  std::atomic<bool> listenerExited_ = false;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, ScriptedAnswer> answers_;
  ScriptedAnswer defaultAnswer_;
  std::vector<RecordedRequest> requests_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  bool released_ = false;
};

// A loopback port on which nothing listens: bound but never listening, so connections
// are refused and no one else can take the port while this object lives.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace service_test
