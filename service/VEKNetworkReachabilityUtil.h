#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/reachability.h"

// How the device reaches the network.
enum VEKNetworkReachabilityStatus : long {
  VEKNetworkReachabilityStatusUnknown = -1,
  VEKNetworkReachabilityStatusNotReachable = 0,
  VEKNetworkReachabilityStatusReachableViaWWAN = 1,
  VEKNetworkReachabilityStatusReachableViaWiFi = 2,
};

// Posted on the main queue at every reachability callback and after the first read.
extern const char* const VEKOXUNetworkDidChangedNotification;  // "ai.torvane.oxu.networking.change"
// User-info key of that notification: 1 when reachable, else 0.
extern const char* const VEKOXUNetworkNotificationResultItem;  // "VEKOXUNetworkNotificationResultItem"

// Radio access technology names, as the telephony service reports them.
extern const char* const CTRadioAccessTechnologyGPRS;
extern const char* const CTRadioAccessTechnologyEdge;
extern const char* const CTRadioAccessTechnologyWCDMA;
extern const char* const CTRadioAccessTechnologyHSDPA;
extern const char* const CTRadioAccessTechnologyHSUPA;
extern const char* const CTRadioAccessTechnologyCDMA1x;
extern const char* const CTRadioAccessTechnologyCDMAEVDORev0;
extern const char* const CTRadioAccessTechnologyCDMAEVDORevA;
extern const char* const CTRadioAccessTechnologyCDMAEVDORevB;
extern const char* const CTRadioAccessTechnologyeHRPD;
extern const char* const CTRadioAccessTechnologyLTE;
extern const char* const CTRadioAccessTechnologyNRNSA;
extern const char* const CTRadioAccessTechnologyNR;

// The text the event log records for a status: "Not Reachable", "WiFi", the mobile radio name
// for 1, "Unknown" for anything else.
std::string VEKStringFromNetworkStatus(long status);
// "4G", "3G", "5G"... for a radio access technology; anything unknown comes back as it is.
std::optional<std::string> VEKNetworkTypeForTechTypeStr(const std::optional<std::string>& techType);

// Where the mobile radio name comes from. Linux has no telephony service: by default there is
// none (nullopt), and the mobile status is recorded as "WWAN". A host that knows its modem's
// technology can install a source; tests do.
using VEKRadioAccessTechnologySource = std::function<std::optional<std::vector<std::pair<std::string, std::string>>>()>;
void VEKSetRadioAccessTechnologySource(VEKRadioAccessTechnologySource source);

// Watches whether the machine can reach the network and how (mobile data or anything else,
// which counts as Wi-Fi), keeps the current status for the event log and posts a notification
// for the host at every change of the machine's links, addresses or routes.
class VEKNetworkReachabilityUtil : public std::enable_shared_from_this<VEKNetworkReachabilityUtil> {
 public:
  using StatusBlock = std::function<void(long status)>;

  // The shared instance (machine-wide target), created once.
  static std::shared_ptr<VEKNetworkReachabilityUtil> sharedUtil();
  // A new instance on the machine-wide target.
  static std::shared_ptr<VEKNetworkReachabilityUtil> util();
  static std::shared_ptr<VEKNetworkReachabilityUtil> managerForAddress();
  static std::shared_ptr<VEKNetworkReachabilityUtil> managerForDomain(const std::string& domain);

  // Watches the given target (nullptr: monitoring does nothing); status -1 until the first read.
  explicit VEKNetworkReachabilityUtil(std::shared_ptr<vek::network::ReachabilityTarget> reachability);
  ~VEKNetworkReachabilityUtil();
  VEKNetworkReachabilityUtil(const VEKNetworkReachabilityUtil&) = delete;
  VEKNetworkReachabilityUtil& operator=(const VEKNetworkReachabilityUtil&) = delete;

  // Status from the reachability flags.
  static long statusForFlags(vek::network::ReachabilityFlags flags);

  // Read from any thread; written on the main thread only.
  long networkReachabilityStatus() const { return status_.load(); }
  void setNetworkReachabilityStatus(long status) { status_.store(status); }
  const std::shared_ptr<vek::network::ReachabilityTarget>& networkReachability() const { return reachability_; }

  StatusBlock networkReachabilityStatusBlock() const { return statusBlock_; }
  void setReachabilityStatusChangeBlock(StatusBlock block) { statusBlock_ = std::move(block); }

  bool isReachable() const { return isReachableViaWWAN() || isReachableViaWiFi(); }
  bool isReachableViaWWAN() const {
    return networkReachabilityStatus() == VEKNetworkReachabilityStatusReachableViaWWAN;
  }
  bool isReachableViaWiFi() const {
    return networkReachabilityStatus() == VEKNetworkReachabilityStatusReachableViaWiFi;
  }

  // (Re)registers the callback, schedules it and reads the flags once in the background.
  void startMonitoring();
  void stopMonitoring();

  std::string networkStatusString() const { return VEKStringFromNetworkStatus(networkReachabilityStatus()); }

 private:
  std::shared_ptr<vek::network::ReachabilityTarget> reachability_;
  std::atomic<long> status_{VEKNetworkReachabilityStatusUnknown};
  StatusBlock statusBlock_;  // main thread only
};
