#pragma once

#include <cstddef>
#include <string>
#include <thread>

namespace net_test {

// Takes one connection on 127.0.0.1, keeps the request's bytes exactly as they arrived
// (head and body) and answers with a fixed 200 reply; used where the byte order on the
// wire matters. Or, given a byte count, answers with a body of that many bytes that announces no
// length (as a stream does), for as long as the client keeps reading.
class RawListener {
 public:
  RawListener() : RawListener(0) {}
  explicit RawListener(size_t streamedAnswerBytes);
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  std::string url(const std::string& path) const;
  // The request as received; waits for the connection to have been served.
  std::string received();
  // Bytes of a streamed answer's body that the client took; waits as received() does.
  size_t streamedBytes();

 private:
  void serveOne();

  int listenFd_ = -1;
  int port_ = 0;
  size_t streamedAnswerBytes_ = 0;
  size_t streamed_ = 0;
  std::string received_;
  std::thread server_;
};

}  // namespace net_test
