#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json11.hpp>

namespace fnd {

class DispatchQueue;

struct Notification {
  std::string name;
  std::shared_ptr<void> object;  // the sender, or nullptr
  json11::Json userInfo;         // an object of details, or null
};

// Delivers posted notifications to the observers registered for their name and sender.
class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  // name: empty for every name; object: nullptr for every sender, else only notifications whose
  // object is that one; queue: nullptr to run the observer synchronously on the posting thread,
  // else the observer is queued there (asynchronously) and skipped if removed meanwhile.
  Token addObserver(const std::string& name, const void* object, std::shared_ptr<DispatchQueue> queue,
                    Observer observer);
  // After this returns, the observer is not called again (a call already running may finish).
  void removeObserver(Token token);

  void post(const std::string& name, std::shared_ptr<void> object = nullptr, json11::Json userInfo = json11::Json());
  void post(const Notification& notification);

 private:
  struct Registration;

  std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
  Token nextToken_ = 1;
};

}  // namespace fnd
