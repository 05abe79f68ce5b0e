#pragma once

#include <string>
#include <thread>

namespace net_test {

// Takes one connection on 127.0.0.1, keeps the request's bytes exactly as they arrived
// (head and body) and answers with a fixed 200 reply; used where the byte order on the
// wire matters.
class RawListener {
 public:
  RawListener();
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  std::string url(const std::string& path) const;
  // The request as received; waits for the connection to have been served.
  std::string received();

 private:
  void serveOne();

  int listenFd_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread server_;
};

}  // namespace net_test
