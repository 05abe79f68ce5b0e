/*
 * Runs an HTTP server on a free loopback port as a test double. It records every request, answers
 * from a per-path scripted table or a default answer, and can block answers until the test
 * releases them. All shared state sits under mutex_, and changed_ is signalled when a request
 * arrives, when it finishes and when held answers are released, which wakes the wait helpers.
 * ClosedPort binds a loopback socket but never listens, giving a port number where connections are
 * refused.
 */
#include "tests/service/fake_service.h"

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace service_test {

namespace {

// HTTP header names compare case-insensitively; the unsigned char parameters keep tolower's
// argument in range, and names of different lengths never match.
bool sameName(const std::string& a, const std::string& b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// More workers than the client ever runs at once, so that held answers never starve the
// requests a test is waiting for.
constexpr size_t kWorkerCount = 16;

}  // namespace

bool RecordedRequest::hasHeader(const std::string& name) const {
  return std::ranges::any_of(headers, [&](const auto& entry) { return sameName(entry.first, name); });
}

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) {
      return value;
    }
  }
  return {};
}

ScriptedAnswer ScriptedAnswer::json(std::string body, int status) {
  return ScriptedAnswer{status, std::move(body), "application/json", false, {}};
}

ScriptedAnswer ScriptedAnswer::text(std::string body, int status) {
  return ScriptedAnswer{status, std::move(body), "text/plain", false, {}};
}

// A held answer is always status 200 JSON and waits in the handler until releaseHeldAnswers.
ScriptedAnswer ScriptedAnswer::held(std::string body) {
  return ScriptedAnswer{200, std::move(body), "application/json", true, {}};
}

// A redirect carries an empty body and only the Location header.
ScriptedAnswer ScriptedAnswer::redirect(std::string location, int status) {
  return ScriptedAnswer{status, "", "text/plain", false, {{"Location", std::move(location)}}};
}

FakeService::FakeService()
    : server_(std::make_unique<httplib::Server>()), defaultAnswer_(ScriptedAnswer::json(R"({"code":"SUCCESS"})")) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerCount); };
  // The request is recorded and counted as in flight before its answer is chosen, so
  // waitForRequestCount and waitForInFlight see it even while it is held. The answer is copied
  // first, so a setAnswer during the hold does not change it.
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(RecordedRequest{
          request.method, request.path, {request.headers.begin(), request.headers.end()}, request.body});
      ++inFlight_;
      // maxInFlight_ keeps the highest concurrency seen since construction; forgetRequests does
      // not reset it.
      maxInFlight_ = std::max(maxInFlight_, inFlight_);
    }
    changed_.notify_all();
    const ScriptedAnswer answer = answerFor(request.path);
    if (answer.hold) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return released_; });
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
      response.set_header(name.c_str(), value);
    }
    response.set_content(answer.body, answer.contentType.c_str());
    {
      std::lock_guard lock(mutex_);
      --inFlight_;
    }
    changed_.notify_all();
  };
  // The ".*" pattern routes every GET, POST and PUT path to the same handler.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);

  // Binds an OS-chosen free port. listen_after_bind then blocks on the listener thread, and
  // listenerExited_ lets the wait below end if listening fails.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("fake service: no loopback port");
  }
  listener_ = std::thread([this] {
    server_->listen_after_bind();
    listenerExited_ = true;
  });
  // stop() only reaches a server whose loop has started; wait for that (a hand-off between
  // two threads, not a timed wait).
  while (!server_->is_running() && !listenerExited_) {
    std::this_thread::yield();
  }
}

FakeService::~FakeService() {
  // Held handlers are released first so they can finish before the server stops and the listener
  // thread is joined.
  releaseHeldAnswers();
  server_->stop();
  listener_.join();
}

std::string FakeService::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeService::setAnswer(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

void FakeService::setDefaultAnswer(ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  defaultAnswer_ = std::move(answer);
}

// Returns a copy taken under the lock, so the caller uses it after the lock is released.
ScriptedAnswer FakeService::answerFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = answers_.find(path);
  return found != answers_.end() ? found->second : defaultAnswer_;
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t FakeService::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

int FakeService::inFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

int FakeService::maxInFlight() const {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}

// Returns false if the limit passes first. The predicate uses >=, so a count already reached
// returns at once.
bool FakeService::waitForRequestCount(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool FakeService::waitForInFlight(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return inFlight_ >= count; });
}

// released_ stays true, so later held answers return at once until holdAnswersAgain clears it; no
// notify is needed there because waiters only wait for true.
void FakeService::releaseHeldAnswers() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

// Clears only the recorded requests; the in-flight counters are unchanged.
void FakeService::forgetRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeService::holdAnswersAgain() {
  std::lock_guard lock(mutex_);
  released_ = false;
}

// Port 0 lets the kernel choose the port, and getsockname reads it back. The socket stays bound
// but not listening until destruction, so the port stays reserved and connections to it are
// refused.
ClosedPort::ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("closed port: no loopback socket");
  }
  port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() { ::close(fd_); }

std::string ClosedPort::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace service_test
