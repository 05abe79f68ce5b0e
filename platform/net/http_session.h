#pragma once

#include <memory>

#include "platform/net/request.h"
#include "platform/net/response.h"

namespace vek::network {

// Sends requests over HTTP or HTTPS. Only those two schemes are spoken, certificates are
// always verified, redirects stay on the scheme of the request, and a request whose
// method, content type or headers could split the message (CR, LF or NUL in a value, a
// name that is not a token) is refused without being sent. Any number of threads may send
// on one session at once; each call blocks until its exchange ends or times out.
class HTTPSession {
 public:
  static std::shared_ptr<HTTPSession> defaultSession();

  HTTPSession();

  Response sendRequest(const Request& request) const;
};

}  // namespace vek::network
