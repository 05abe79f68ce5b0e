#pragma once

#include <cstddef>
#include <memory>

#include "platform/net/request.h"
#include "platform/net/response.h"

namespace vek::network {

// Sends requests over HTTP or HTTPS. Only those two schemes are spoken, certificates are
// always verified, redirects stay on the scheme of the request, and a request whose
// method, content type or headers could split the message (CR, LF or NUL in a value, a
// name that is not a token) is refused without being sent. Any number of threads may send
// on one session at once; each call blocks until its exchange ends or times out.
//
// An answer is kept in memory whole, up to kMaxAnswerBytes: a longer one ends the exchange as a
// failure as soon as it is seen to be longer, and nothing more of it is read.
class HTTPSession {
 public:
  static constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

  static std::shared_ptr<HTTPSession> defaultSession();

  HTTPSession();

  Response sendRequest(const Request& request) const;

  // While set, every exchange (running or new, on any session) ends at once as a failure: a host
  // shutting down need not wait for a slow service. Running exchanges notice it within a second.
  static void setExchangesCancelled(bool cancelled);
};

}  // namespace vek::network
