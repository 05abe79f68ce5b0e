/*
 * Checks that the notification center delivers a post to each observer whose name and sender
 * match, where an empty name or a null sender matches anything, and calls matching observers in
 * the order they were added. An observer given a dispatch queue runs later on that queue. Removing
 * an observer by the token addObserver returned stops its later deliveries, including ones already
 * queued.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

using NotificationCenterTest = ManualClockTest;

TEST_F(NotificationCenterTest, DeliversByNameAndSender) {
  fnd::NotificationCenter center;
  auto sender = std::make_shared<int>(1);
  auto other = std::make_shared<int>(2);
  std::vector<std::string> got;
  const auto any = center.addObserver(
      "kNetworkReachabilityChangedNotification", nullptr, nullptr,
      [&](const fnd::Notification& n) { got.push_back("any:" + n.userInfo["status"].string_value()); });
  center.addObserver("kNetworkReachabilityChangedNotification", sender.get(), nullptr,
                     [&](const fnd::Notification&) { got.push_back("sender"); });
  center.addObserver("", nullptr, nullptr, [&](const fnd::Notification& n) { got.push_back("all:" + n.name); });

  // The post from sender reaches all three observers. The post from other skips the sender-bound
  // one, and "other" reaches only the empty-name one, which gives the six entries below.
  center.post("kNetworkReachabilityChangedNotification", sender, json11::Json::object{{"status", "WiFi"}});
  center.post("kNetworkReachabilityChangedNotification", other, json11::Json::object{{"status", "None"}});
  center.post("other");
  EXPECT_EQ(got, (std::vector<std::string>{"any:WiFi", "sender", "all:kNetworkReachabilityChangedNotification",
                                           "any:None", "all:kNetworkReachabilityChangedNotification", "all:other"}));
  // Only the first observer's token was kept, so removing it leaves the sender-bound and
  // empty-name observers, and the next post yields two entries.
  center.removeObserver(any);
  got.clear();
  center.post("kNetworkReachabilityChangedNotification", sender);
  EXPECT_EQ(got, (std::vector<std::string>{"sender", "all:kNetworkReachabilityChangedNotification"}));
}

TEST_F(NotificationCenterTest, ObserverWithAQueueRunsThere) {
  fnd::NotificationCenter center;
  bool onMain = false;
  int calls = 0;
  center.addObserver("n", nullptr, fnd::DispatchQueue::main(), [&](const fnd::Notification&) {
    onMain = fnd::isMainThread();
    ++calls;
  });
  auto removed =
      center.addObserver("n", nullptr, fnd::DispatchQueue::main(), [&](const fnd::Notification&) { calls += 100; });
  auto worker = fnd::DispatchQueue::createSerial("test.poster");
  // Inside sync, post only queues both deliveries on the main queue; neither runs until the main
  // run loop is pumped.
  worker->sync([&] { center.post("n"); });
  EXPECT_EQ(calls, 0);             // queued, not yet run
  center.removeObserver(removed);  // removed before its turn: skipped
  // Pumping runs the first observer on the main thread and skips the removed one, so calls ends at
  // 1 rather than 101.
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
}
