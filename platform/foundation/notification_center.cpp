/*
 * Keeps observer registrations and delivers posted notifications to those that match by name and
 * sender. A post snapshots the matching registrations under the mutex, then calls each observer
 * directly or queues it asynchronously on its queue. The per-registration active flag lets
 * removeObserver() stop deliveries already snapshotted or queued.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/dispatch_queue.h"

namespace fnd {

struct NotificationCenter::Registration {
  Token token = 0;
  std::string name;
  const void* object = nullptr;
  std::shared_ptr<DispatchQueue> queue;
  Observer observer;
  // Cleared by removeObserver() and checked before every call, including queued ones.
  std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter;
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* object,
                                                          std::shared_ptr<DispatchQueue> queue, Observer observer) {
  // An empty observer is not registered, and the result is 0.
  if (!observer) return 0;
  auto registration = std::make_shared<Registration>();
  registration->name = name;
  registration->object = object;
  registration->queue = std::move(queue);
  registration->observer = std::move(observer);
  std::lock_guard lock(mutex_);
  registration->token = nextToken_++;
  registrations_.push_back(registration);
  return registration->token;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(registrations_.begin(), registrations_.end(), [token](const auto& r) { return r->token == token; });
  // An unknown or already removed token does nothing.
  if (it == registrations_.end()) return;
  (*it)->active = false;
  registrations_.erase(it);
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object, json11::Json userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Registration>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : registrations_) {
      // An empty registered name matches every name, and a null object matches any sender; senders
      // are compared by address only.
      if (!r->name.empty() && r->name != notification.name) continue;
      if (r->object && r->object != notification.object.get()) continue;
      matching.push_back(r);
    }
  }
  // Observers run outside the mutex, so they may add or remove registrations. Removal does not
  // wait for a call that is already running.
  for (const auto& r : matching) {
    if (!r->active) continue;
    if (!r->queue) {
      r->observer(notification);
      continue;
    }
    // The captured shared_ptr keeps the registration alive after it is erased, and active is
    // checked again when the work runs.
    r->queue->async([r, notification] {
      if (r->active) r->observer(notification);
    });
  }
}

}  // namespace fnd
