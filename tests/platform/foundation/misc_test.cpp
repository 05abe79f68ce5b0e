/*
 * Covers several small foundation pieces: UUID strings, host-supplied app info, printf-style
 * logging, observable values, the notification center, and string comparison that reads digits by
 * value. UUID output is checked with a local format helper instead of fixed strings. The
 * notification tests use the manual-clock fixture, so main-queue delivery happens only when the
 * main run loop is drained.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/app_info.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/observable.h"
#include "platform/foundation/string_compare.h"
#include "platform/foundation/uuid.h"
#include "tests/platform/foundation/manual_clock_fixture.h"

namespace {

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isVersion4Text(const std::string& uuid) {
  // 36 characters are 32 hex digits plus four hyphens.
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    // Hyphens sit at the 8-4-4-4-12 group boundaries.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  // Position 14 holds the version digit; position 19 must be 8, 9, A or B, which are the hex
  // digits whose top two bits are 10, as the variant requires.
  return uuid[14] == '4' && std::string("89AB").find(uuid[19]) != std::string::npos;
}

}  // namespace

TEST(UuidTest, RandomVersion4InUpperCase) {
  // Lowercase hex is rejected, so the loop below also checks that generated UUIDs are uppercase.
  EXPECT_FALSE(isVersion4Text("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"));  // lower case is not the platform's form
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto uuid = fnd::makeUUIDString();
    ASSERT_TRUE(isVersion4Text(uuid)) << uuid;
    seen.insert(uuid);
  }
  // 1000 distinct values out of 1000 draws shows the generator is not repeating.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(AppInfoTest, HostSuppliesTheApplicationAndTheSystemTheDevice) {
  const auto defaults = fnd::defaultAppInfo();
  EXPECT_FALSE(defaults.deviceModel.empty());
  EXPECT_EQ(defaults.systemName, "Linux");
  auto info = defaults;
  info.bundleIdentifier = "com.example.host";
  info.version = "3.1";
  fnd::setAppInfo(info);
  EXPECT_EQ(fnd::appInfo().bundleIdentifier, "com.example.host");
  EXPECT_EQ(fnd::appInfo().version, "3.1");
  // Restoring the defaults keeps the changed app info from leaking into other tests.
  fnd::setAppInfo(defaults);
}

TEST(LogTest, FormatsLikePrintfAndReachesTheSink) {
  fnd::LogCapture log;
  fnd::log("%s=%d (%.1f)", "count", 3, 0.5);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"count=3 (0.5)"}));
}

TEST(ObservableTest, NotifiesEveryAssignmentEqualValuesIncluded) {
  fnd::Observable<int> state(0);
  std::vector<std::pair<int, int>> seen;
  // Observers receive the new value and then the previous one.
  const auto token = state.addObserver([&](const int& now, const int& before) { seen.emplace_back(now, before); });
  state = 1;
  state = 1;  // the same value notifies too
  state.set(2);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 1}}));
  EXPECT_EQ(state.get(), 2);
  state.removeObserver(token);
  state = 3;
  EXPECT_EQ(seen.size(), 3u);
}

TEST(ObservableTest, ObserverRemovedDuringANotificationIsNotCalled) {
  fnd::Observable<std::string> text;
  fnd::Observable<std::string>::Token second = 0;
  int secondCalls = 0;
  // During the first assignment this observer removes the second one, and the second is expected
  // not to run for that same notification.
  text.addObserver([&](const auto&, const auto&) { text.removeObserver(second); });
  second = text.addObserver([&](const auto&, const auto&) { ++secondCalls; });
  text = "a";
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(text.observerCount(), 1u);
}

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
  // An empty name matches every notification, whatever its name.
  center.addObserver("", nullptr, nullptr, [&](const fnd::Notification& n) { got.push_back("all:" + n.name); });

  center.post("kNetworkReachabilityChangedNotification", sender, json11::Json::object{{"status", "WiFi"}});
  center.post("kNetworkReachabilityChangedNotification", other, json11::Json::object{{"status", "None"}});
  center.post("other");
  // For each post, matching observers run in the order they were added; the sender-only observer
  // is skipped for "other".
  EXPECT_EQ(got, (std::vector<std::string>{"any:WiFi", "sender", "all:kNetworkReachabilityChangedNotification",
                                           "any:None", "all:kNetworkReachabilityChangedNotification", "all:other"}));
  center.removeObserver(any);
  got.clear();
  // After removing the name-wide observer, only the sender and catch-all observers remain; no
  // userInfo is passed.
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
  // The post comes from a worker thread; observers tied to the main queue are queued there rather
  // than run at once.
  worker->sync([&] { center.post("n"); });
  EXPECT_EQ(calls, 0);             // queued, not yet run
  center.removeObserver(removed);  // removed before its turn: skipped
  // Draining the main loop runs only the remaining observer, on the main thread, so calls becomes
  // 1 rather than 101.
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
}

TEST(StringCompareTest, DigitRunsCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Digit runs compare as numbers, so 9 comes before 10 and "007" equals "7"; the last case is
  // past the 64-bit range and must still order correctly.
  const Case cases[] = {
      {"1700000009.oxulog", "1700000010.oxulog", -1},
      {"9.oxulog", "10.oxulog", -1},
      {"007", "7", 0},
      {"a2b", "a10b", -1},
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"99999999999999999999999", "100000000000000000000000", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fnd::compareNumerically(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, so the order is antisymmetric.
    EXPECT_EQ(fnd::compareNumerically(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}
