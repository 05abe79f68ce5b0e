/*
 * Tests the reachability monitor against a scripted target: how raw flags map to statuses and
 * texts, how radio technology names are chosen, and how monitoring reads once, follows callbacks
 * and posts a change notification. ScriptedTarget plays the system: it holds the flags, the
 * callback and whether it is scheduled, and it calls back only while scheduled. NotificationLog
 * collects the posted values on the main thread so that a test can run the main run loop until a
 * given count arrives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "service/VEKNetworkReachabilityUtil.h"

namespace {

using namespace vek::network;

// A target whose flags and callbacks the test drives.
class ScriptedTarget final : public ReachabilityTarget {
 public:
  std::optional<ReachabilityFlags> flags() override {
    std::lock_guard lock(mutex_);
    return flags_;
  }
  void setCallback(Callback callback) override {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
  }
  bool schedule() override {
    std::lock_guard lock(mutex_);
    scheduled_ = true;
    ++schedules_;
    return true;
  }
  void unschedule() override {
    std::lock_guard lock(mutex_);
    scheduled_ = false;
  }

  void setFlags(std::optional<ReachabilityFlags> flags) {
    std::lock_guard lock(mutex_);
    flags_ = flags;
  }
  // What the system does when the network changes: calls back while scheduled.
  void change(ReachabilityFlags flags) {
    // The callback is copied under the lock and called outside it, so the monitor can call into
    // the target again, for instance flags(), without locking the same mutex twice.
    Callback callback;
    {
      std::lock_guard lock(mutex_);
      // An unscheduled target drops the change; this is how stopMonitoring is seen to take effect.
      if (!scheduled_) {
        return;
      }
      callback = callback_;
    }
    callback(flags);
  }
  int schedules() const {
    std::lock_guard lock(mutex_);
    return schedules_;
  }

 private:
  // Mutable so that the const schedules() can lock. The lock is needed because the first read runs
  // on a global queue while the test runs on main.
  mutable std::mutex mutex_;
  // Empty stands for a read that fails.
  std::optional<ReachabilityFlags> flags_;
  Callback callback_;
  bool scheduled_ = false;
  // Counts every schedule call, so a second startMonitoring shows up as 2.
  int schedules_ = 0;
};

// Collects the host notification on the posting (main) thread.
class NotificationLog {
 public:
  NotificationLog() {
    // values_ is touched only on the main thread, which the observer checks, so it needs no lock.
    token_ = fnd::NotificationCenter::defaultCenter().addObserver(
        VEKOXUNetworkDidChangedNotification, nullptr, nullptr, [this](const fnd::Notification& note) {
          EXPECT_TRUE(fnd::isMainThread());
          values_.push_back(note.userInfo[VEKOXUNetworkNotificationResultItem].int_value());
        });
  }
  // Removing the observer keeps a later post from reaching this log after it is destroyed.
  ~NotificationLog() { fnd::NotificationCenter::defaultCenter().removeObserver(token_); }
  bool waitFor(std::size_t count) {
    // Runs the main run loop until count values have arrived or 10 seconds pass; false means they
    // did not arrive.
    return fnd::RunLoop::main().runUntil([&] { return values_.size() >= count; }, 10.0);
  }
  const std::vector<int>& values() const { return values_; }

 private:
  fnd::NotificationCenter::Token token_{};
  std::vector<int> values_;
};

TEST(Reachability, StatusFromFlags) {
  struct Case {
    ReachabilityFlags flags;
    long status;
  };
  const ReachabilityFlags reachable = kReachabilityFlagsReachable;
  const ReachabilityFlags required = kReachabilityFlagsConnectionRequired;
  // Status 0 is not reachable, 1 is mobile and 2 is WiFi. The mobile flag counts only when
  // reachable. A required connection blocks unless it comes on traffic or on demand without
  // intervention. Intervention alone changes nothing.
  for (const Case c : {
           Case{0, 0},
           Case{kReachabilityFlagsIsWWAN, 0},
           Case{reachable, 2},
           Case{reachable | kReachabilityFlagsIsWWAN, 1},
           Case{reachable | required, 0},
           Case{reachable | required | kReachabilityFlagsConnectionOnTraffic, 2},
           Case{reachable | required | kReachabilityFlagsConnectionOnDemand | kReachabilityFlagsIsWWAN, 1},
           Case{reachable | required | kReachabilityFlagsConnectionOnTraffic | kReachabilityFlagsInterventionRequired,
                0},
           Case{reachable | kReachabilityFlagsInterventionRequired, 2},
       }) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(VEKNetworkReachabilityUtil::statusForFlags(c.flags), c.status);
  }
}

TEST(Reachability, StatusTexts) {
  EXPECT_EQ(VEKStringFromNetworkStatus(0), "Not Reachable");
  EXPECT_EQ(VEKStringFromNetworkStatus(2), "WiFi");
  // Values outside 0 to 2 read as Unknown.
  EXPECT_EQ(VEKStringFromNetworkStatus(-1), "Unknown");
  EXPECT_EQ(VEKStringFromNetworkStatus(3), "Unknown");
  // No telephony service on this platform: mobile data is recorded as "WWAN".
  EXPECT_EQ(VEKStringFromNetworkStatus(1), "WWAN");
}

TEST(Reachability, MobileRadioNameFromTheFirstServiceThatNamesOne) {
  // The source lists pairs of service id and technology; only the first pair's technology is used.
  VEKSetRadioAccessTechnologySource([] {
    return std::vector<std::pair<std::string, std::string>>{{"0000000100", "SomethingNew"},
                                                            {"0000000200", CTRadioAccessTechnologyLTE}};
  });
  // Any text names something (unknown ones come back unchanged), so the first service decides.
  EXPECT_EQ(VEKStringFromNetworkStatus(1), "SomethingNew");
  VEKSetRadioAccessTechnologySource([] {
    return std::vector<std::pair<std::string, std::string>>{{"0000000100", CTRadioAccessTechnologyHSDPA}};
  });
  EXPECT_EQ(VEKStringFromNetworkStatus(1), "3.5G HSDPA");
  // With no services, the plain text returns.
  VEKSetRadioAccessTechnologySource([] { return std::vector<std::pair<std::string, std::string>>{}; });
  EXPECT_EQ(VEKStringFromNetworkStatus(1), "WWAN");
  // Cleared so that later tests do not see this source.
  VEKSetRadioAccessTechnologySource(nullptr);
}

TEST(Reachability, TechnologyNames) {
  const std::vector<std::pair<const char*, const char*>> table{
      {CTRadioAccessTechnologyLTE, "4G"},
      {CTRadioAccessTechnologyWCDMA, "3G"},
      {CTRadioAccessTechnologyCDMAEVDORev0, "3G"},
      {CTRadioAccessTechnologyCDMAEVDORevA, "3G"},
      {CTRadioAccessTechnologyCDMAEVDORevB, "3G"},
      {CTRadioAccessTechnologyHSDPA, "3.5G HSDPA"},
      {CTRadioAccessTechnologyHSUPA, "3.5G HSUPA"},
      {CTRadioAccessTechnologyCDMA1x, "2G"},
      {CTRadioAccessTechnologyeHRPD, "HRPD"},
      {CTRadioAccessTechnologyEdge, "Edge"},
      {CTRadioAccessTechnologyGPRS, "GPRS"},
      {CTRadioAccessTechnologyNRNSA, "5G"},
      {CTRadioAccessTechnologyNR, "5G"},
      {"Satellite", "Satellite"},
  };
  // Unlisted technologies such as Satellite come back unchanged, and nullopt stays nullopt.
  for (const auto& [technology, name] : table) {
    EXPECT_EQ(VEKNetworkTypeForTechTypeStr(std::string(technology)), name) << technology;
  }
  EXPECT_EQ(VEKNetworkTypeForTechTypeStr(std::nullopt), std::nullopt);
}

TEST(Reachability, MonitoringSetsStatusAndNotifiesOnTheMainQueue) {
  auto target = std::make_shared<ScriptedTarget>();
  target->setFlags(kReachabilityFlagsReachable | kReachabilityFlagsIsWWAN);
  auto monitor = std::make_shared<VEKNetworkReachabilityUtil>(target);
  // -1 until the first read.
  EXPECT_EQ(monitor->networkReachabilityStatus(), -1);
  std::vector<long> observed;
  // The block receives each status as it is set.
  monitor->setReachabilityStatusChangeBlock([&](long status) { observed.push_back(status); });

  NotificationLog notes;
  monitor->startMonitoring();
  ASSERT_TRUE(notes.waitFor(1));  // the first read
  EXPECT_EQ(monitor->networkReachabilityStatus(), 1);
  EXPECT_TRUE(monitor->isReachableViaWWAN());
  EXPECT_EQ(monitor->networkStatusString(), "WWAN");

  // This reaches the monitor only because startMonitoring scheduled the target.
  target->change(0);
  ASSERT_TRUE(notes.waitFor(2));
  EXPECT_FALSE(monitor->isReachable());
  EXPECT_EQ(monitor->networkStatusString(), "Not Reachable");

  target->change(kReachabilityFlagsReachable);
  target->change(kReachabilityFlagsReachable);  // unchanged: still posted
  ASSERT_TRUE(notes.waitFor(4));
  EXPECT_TRUE(monitor->isReachableViaWiFi());
  // The notification carries 1 or 0 for reachable, while the block gets the status. So the two
  // WiFi reads show as 1 here and as 2 below.
  EXPECT_EQ(notes.values(), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(observed, (std::vector<long>{1, 0, 2, 2}));

  // Starting again registers again and reads once more: one more notification.
  monitor->startMonitoring();
  ASSERT_TRUE(notes.waitFor(5));
  // Each start schedules the target again.
  EXPECT_EQ(target->schedules(), 2);

  monitor->stopMonitoring();
  // The stopped target is unscheduled, so this change calls nothing and the count stays at 5.
  target->change(0);
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(notes.values().size(), 5u);
}

TEST(Reachability, FailedFirstReadPostsNothingAndNoTargetDoesNothing) {
  auto target = std::make_shared<ScriptedTarget>();
  auto monitor = std::make_shared<VEKNetworkReachabilityUtil>(target);
  NotificationLog notes;
  // No flags are set, so the first read fails.
  monitor->startMonitoring();
  std::atomic<bool> drained{false};
  // The first read runs on the global queue; wait for it to be over before looking.
  fnd::DispatchQueue::global()->async([&] { fnd::DispatchQueue::main()->async([&] { drained = true; }); });
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return drained.load(); }, 10.0));
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_EQ(monitor->networkReachabilityStatus(), -1);

  // With no target, start and stop have nothing to schedule and post nothing.
  auto detached = std::make_shared<VEKNetworkReachabilityUtil>(nullptr);
  detached->startMonitoring();
  detached->stopMonitoring();
  fnd::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(notes.values().empty());
}

TEST(Reachability, MonitorGoneBeforeTheCallbackIsHarmless) {
  auto target = std::make_shared<ScriptedTarget>();
  target->setFlags(kReachabilityFlagsReachable);
  // The log is created before the monitor so that it catches a post made after the monitor is
  // gone.
  NotificationLog notes;
  {
    auto monitor = std::make_shared<VEKNetworkReachabilityUtil>(target);
    // The monitor's only shared_ptr is released at the closing brace, right after it starts.
    monitor->startMonitoring();
  }
  // The monitor is held weakly: the notification still goes out.
  ASSERT_TRUE(notes.waitFor(1));
  // 1 is the reachable value the notification carries for these flags.
  EXPECT_EQ(notes.values(), std::vector<int>{1});
}

}  // namespace
