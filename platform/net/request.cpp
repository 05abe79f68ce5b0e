/*
 * Keeps a request's time-out positive and its header list free of names that differ only in letter
 * case.
 */
#include "platform/net/request.h"

#include <algorithm>
#include <cctype>

namespace vek::network {

namespace {

// Names of different lengths never match, since ranges::equal compares the lengths too.
bool sameHeaderName(const std::string& a, const std::string& b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

// Widened to long before multiplying so a large count of seconds does not overflow int; 0 or a
// negative count falls back to the default.
void Request::setTimeoutInterval(int seconds) { setTimeoutIntervalMilliseconds(static_cast<long>(seconds) * 1000L); }

void Request::setTimeoutIntervalMilliseconds(long milliseconds) {
  timeout_ = milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : kDefaultTimeout;
}

void Request::setHTTPHeader(std::string name, std::string value) {
  auto existing =
      std::ranges::find_if(headers_, [&](const Header& header) { return sameHeaderName(header.first, name); });
  if (existing != headers_.end()) {
    // The first spelling of the name is kept; later calls change only its value.
    existing->second = std::move(value);
    return;
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

}  // namespace vek::network
