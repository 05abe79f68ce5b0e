#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vek::network {

// One HTTP exchange to be made: what the service client fills in before sending.
class Request {
 public:
  using Header = std::pair<std::string, std::string>;

  // Used when no time-out is given, or when the one given is not positive: an exchange
  // must always end.
  static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::seconds(60)};

  Request() = default;

  void setRequestUrl(std::string url) { url_ = std::move(url); }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  void setHTTPBody(std::string body) { body_ = std::move(body); }
  void setContentType(std::string contentType) { contentType_ = std::move(contentType); }
  void setTimeoutInterval(int seconds);
  // Finer grain for callers that need less than a second (tests of time-outs).
  void setTimeoutIntervalMilliseconds(long milliseconds);
  // Headers go out in the order they were first set; setting a name again (letter case
  // ignored) replaces its value in place.
  void setHTTPHeader(std::string name, std::string value);

  const std::string& requestUrl() const { return url_; }
  const std::string& httpMethod() const { return method_; }
  const std::string& httpBody() const { return body_; }
  const std::string& contentType() const { return contentType_; }
  std::chrono::milliseconds timeoutInterval() const { return timeout_; }
  const std::vector<Header>& headers() const { return headers_; }

 private:
  std::string url_;
  std::string method_ = "GET";
  std::string body_;
  std::string contentType_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  std::vector<Header> headers_;
};

}  // namespace vek::network
