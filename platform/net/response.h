#pragma once

#include <string>
#include <utility>

namespace vek::network {

// The outcome of one exchange. success() holds when the transfer completed and the server
// answered with a 2xx status; body() is the answer's text in either case.
class Response {
 public:
  Response() = default;
  Response(bool success, long statusCode, std::string body, std::string errorText)
      : success_(success), statusCode_(statusCode), body_(std::move(body)), errorText_(std::move(errorText)) {}

  bool success() const { return success_; }
  const std::string& body() const { return body_; }
  // 0 when no answer arrived.
  long statusCode() const { return statusCode_; }
  // Why the exchange failed, for diagnostics; empty on success.
  const std::string& errorText() const { return errorText_; }

 private:
  bool success_ = false;
  long statusCode_ = 0;
  std::string body_;
  std::string errorText_;
};

}  // namespace vek::network
