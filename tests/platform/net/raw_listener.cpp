/*
 * Implements RawListener: the constructor binds a loopback socket on a port the system picks and
 * starts one thread that serves a single connection. That thread reads until the head and its
 * announced body are complete and stores the bytes. It then sends either a fixed two-byte "ok" or
 * a body with no length in 64 KiB chunks, until the requested count is reached or the client hangs
 * up. received() and streamedBytes() join that thread first, so the test thread reads received_
 * and streamed_ only after the server thread is done writing them.
 */
#include "tests/platform/net/raw_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace net_test {

namespace {

// Finds the header in a lower-cased copy, then parses the number at the same offset in the
// original. strtoul skips the blank, so "Content-Length: 12" gives 12. A missing header counts as
// 0, a request with no body, and the leading CRLF keeps the request line from matching.
size_t contentLength(const std::string& head) {
  const std::string key = "\r\ncontent-length:";
  std::string lower = head;
  for (char& ch : lower) {
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  const size_t at = lower.find(key);
  return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

RawListener::RawListener(size_t streamedAnswerBytes)
    : listenFd_(::socket(AF_INET, SOCK_STREAM, 0)), streamedAnswerBytes_(streamedAnswerBytes) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Port 0 in the zeroed address lets the system choose one; getsockname then reads back which
  // port it chose.
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listenFd_, 4) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("raw listener: no loopback socket");
  }
  port_ = ntohs(address.sin_port);
  server_ = std::thread([this] { serveOne(); });
}

// Shutting down the listening socket makes a still-blocked accept fail, so the join ends even if
// no client ever connected.
RawListener::~RawListener() {
  ::shutdown(listenFd_, SHUT_RDWR);
  if (server_.joinable()) {
    server_.join();
  }
  ::close(listenFd_);
}

std::string RawListener::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string RawListener::received() {
  if (server_.joinable()) {
    server_.join();
  }
  return received_;
}

size_t RawListener::streamedBytes() {
  received();
  return streamed_;
}

void RawListener::serveOne() {
  const int fd = ::accept(listenFd_, nullptr, nullptr);
  if (fd < 0) {
    return;
  }
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  while (true) {
    const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
    if (count <= 0) {
      break;
    }
    data.append(buffer, static_cast<size_t>(count));
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
    }
    // The body may arrive over several reads, so each read checks whether the head end, plus 4 for
    // the blank line, plus Content-Length bytes have arrived.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength(data.substr(0, headEnd))) {
      break;
    }
  }
  received_ = data;
  if (streamedAnswerBytes_ == 0) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
    return;
  }
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string chunk(64 * 1024, ' ');
  // Each send is capped at what remains, so exactly streamedAnswerBytes_ bytes go out if the
  // client keeps reading.
  while (streamed_ < streamedAnswerBytes_) {
    const ssize_t sent =
        ::send(fd, chunk.data(), std::min(chunk.size(), streamedAnswerBytes_ - streamed_), MSG_NOSIGNAL);
    if (sent <= 0) break;  // the client hung up
    streamed_ += static_cast<size_t>(sent);
  }
  ::close(fd);
}

}  // namespace net_test
