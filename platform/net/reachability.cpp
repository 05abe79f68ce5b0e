#include "platform/net/reachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <thread>

#include "platform/net/reachability_probe.h"

namespace vek::network {
namespace {

// Watches the kernel's link, address and route announcements on a netlink socket and reads the
// flags again after each burst of them. One watcher thread per scheduled target; an eventfd
// wakes it to stop.
class LinuxReachabilityTarget final : public ReachabilityTarget {
 public:
  ~LinuxReachabilityTarget() override { unschedule(); }

  std::optional<ReachabilityFlags> flags() override {
    const auto probe = probeDefaultRoute();
    if (!probe) {
      return std::nullopt;
    }
    return flagsOfProbe(probe);
  }

  void setCallback(Callback callback) override {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
  }

  bool schedule() override {
    std::lock_guard lock(scheduleMutex_);
    if (watcher_.joinable()) {
      return true;
    }
    const int socketFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (socketFd < 0) {
      return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(socketFd);
      return false;
    }
    const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
      close(socketFd);
      return false;
    }
    stopFd_ = stopFd;
    watcherClosesStopFd_ = false;
    watcher_ = std::thread([this, socketFd, stopFd] { watch(socketFd, stopFd); });
    return true;
  }

  void unschedule() override {
    std::lock_guard lock(scheduleMutex_);
    if (!watcher_.joinable()) {
      return;
    }
    const std::uint64_t one = 1;
    if (watcher_.get_id() == std::this_thread::get_id()) {
      // Called from our own callback: the thread ends after it returns and closes the
      // wake-up descriptor itself, as no one else can know when it is done with it.
      watcherClosesStopFd_ = true;
      [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
      watcher_.detach();
    } else {
      [[maybe_unused]] const auto written = write(stopFd_, &one, sizeof one);
      watcher_.join();
      close(stopFd_);
    }
    stopFd_ = -1;
  }

 private:
  void watch(int socketFd, int stopFd) {
    std::array<char, 8192> buffer{};
    for (;;) {
      std::array<pollfd, 2> fds{pollfd{socketFd, POLLIN, 0}, pollfd{stopFd, POLLIN, 0}};
      if (poll(fds.data(), fds.size(), -1) < 0) {
        continue;  // interrupted
      }
      if (fds[1].revents != 0) {
        break;
      }
      bool changed = false;
      while (recv(socketFd, buffer.data(), buffer.size(), 0) > 0) {
        changed = true;  // drain the burst; one read of the flags covers it
      }
      if (!changed) {
        continue;
      }
      Callback callback;
      {
        std::lock_guard lock(mutex_);
        callback = callback_;
      }
      if (callback) {
        callback(flags().value_or(0));
      }
    }
    close(socketFd);
    if (watcherClosesStopFd_) {
      close(stopFd);
    }
  }

  std::mutex mutex_;
  Callback callback_;
  std::mutex scheduleMutex_;
  std::thread watcher_;
  int stopFd_ = -1;
  // Set only on the watcher thread itself (unschedule() from its own callback).
  bool watcherClosesStopFd_ = false;
};

}  // namespace

std::shared_ptr<ReachabilityTarget> ReachabilityTarget::createForAddress() {
  return std::make_shared<LinuxReachabilityTarget>();
}

std::shared_ptr<ReachabilityTarget> ReachabilityTarget::createForName(std::string /*hostName*/) {
  // Names are not resolved here (that would itself need the network): a host name is
  // reachable exactly when the machine has a way out.
  return std::make_shared<LinuxReachabilityTarget>();
}

}  // namespace vek::network
