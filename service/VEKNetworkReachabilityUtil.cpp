/*
 * Turns reachability flags into a status, keeps it on the watching instance, announces each
 * callback on the main queue, and names the mobile radio from a host-installed technology source.
 * startMonitoring installs a callback on the target, schedules it and reads the flags once on a
 * background queue. Both paths go through postStatusChange. On the main queue it updates the
 * instance through a weak pointer, calls the status block and posts the notification. The radio
 * source is a process-wide function guarded by a mutex, consulted only when a mobile status is
 * turned into text.
 */
#include "service/VEKNetworkReachabilityUtil.h"

#include <mutex>

#include <json11.hpp>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"

const char* const VEKOXUNetworkDidChangedNotification = "ai.torvane.oxu.networking.change";
const char* const VEKOXUNetworkNotificationResultItem = "VEKOXUNetworkNotificationResultItem";

// Compared by exact string equality in VEKNetworkTypeForTechTypeStr, so these must match the text
// a source reports.
const char* const CTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
const char* const CTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
const char* const CTRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
const char* const CTRadioAccessTechnologyHSDPA = "CTRadioAccessTechnologyHSDPA";
const char* const CTRadioAccessTechnologyHSUPA = "CTRadioAccessTechnologyHSUPA";
const char* const CTRadioAccessTechnologyCDMA1x = "CTRadioAccessTechnologyCDMA1x";
const char* const CTRadioAccessTechnologyCDMAEVDORev0 = "CTRadioAccessTechnologyCDMAEVDORev0";
const char* const CTRadioAccessTechnologyCDMAEVDORevA = "CTRadioAccessTechnologyCDMAEVDORevA";
const char* const CTRadioAccessTechnologyCDMAEVDORevB = "CTRadioAccessTechnologyCDMAEVDORevB";
const char* const CTRadioAccessTechnologyeHRPD = "CTRadioAccessTechnologyeHRPD";
const char* const CTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";
const char* const CTRadioAccessTechnologyNRNSA = "CTRadioAccessTechnologyNRNSA";
const char* const CTRadioAccessTechnologyNR = "CTRadioAccessTechnologyNR";

namespace {

std::mutex radioSourceMutex;
VEKRadioAccessTechnologySource radioSource;

std::optional<std::vector<std::pair<std::string, std::string>>> currentRadioTechnologies() {
  VEKRadioAccessTechnologySource source;
  {
    std::lock_guard lock(radioSourceMutex);
    // The source is copied under the lock and called outside it. A source that installs another
    // source therefore does not block on the non-recursive mutex.
    source = radioSource;
  }
  if (!source) {
    return std::nullopt;
  }
  return source();
}

// The first technology (in the service's order) that names something decides.
std::string mobileRadioName() {
  const auto technologies = currentRadioTechnologies();
  if (!technologies) {
    return "WWAN";
  }
  // A string always converts to a present optional, and VEKNetworkTypeForTechTypeStr returns a
  // name for every present input, so the first pair decides. "WWAN" comes only from no source, a
  // nullopt result or an empty list.
  for (const auto& [service, technology] : *technologies) {
    if (auto name = VEKNetworkTypeForTechTypeStr(technology)) {
      return *name;
    }
  }
  return "WWAN";
}

using MonitoringBlock = std::function<void(long status)>;

// Hands the status to the main queue: the monitor first, then the host's notification, which
// goes out for every callback whether or not the status changed.
void postStatusChange(vek::network::ReachabilityFlags flags, const MonitoringBlock& block) {
  // statusForFlags returns 0, 1 or 2, never -1, so the notification below carries 1 for WiFi or
  // WWAN and 0 otherwise.
  const long status = VEKNetworkReachabilityUtil::statusForFlags(flags);
  // The block is copied into the task, so it outlives the caller's reference.
  fnd::DispatchQueue::main()->async([block, status] {
    if (block) {
      block(status);
    }
    json11::Json::object userInfo{
        {VEKOXUNetworkNotificationResultItem, status != VEKNetworkReachabilityStatusNotReachable ? 1 : 0}};
    fnd::NotificationCenter::defaultCenter().post(VEKOXUNetworkDidChangedNotification, nullptr,
                                                  json11::Json(std::move(userInfo)));
  });
}

}  // namespace

// Replaces the source under the lock; the next mobile status text calls the new one.
void VEKSetRadioAccessTechnologySource(VEKRadioAccessTechnologySource source) {
  std::lock_guard lock(radioSourceMutex);
  radioSource = std::move(source);
}

std::string VEKStringFromNetworkStatus(long status) {
  switch (status) {
    case VEKNetworkReachabilityStatusNotReachable:
      return "Not Reachable";
    case VEKNetworkReachabilityStatusReachableViaWiFi:
      return "WiFi";
    case VEKNetworkReachabilityStatusReachableViaWWAN:
      // Only the mobile status consults the radio source, and it does so each time the text is
      // asked for.
      return mobileRadioName();
    default:
      return "Unknown";
  }
}

std::optional<std::string> VEKNetworkTypeForTechTypeStr(const std::optional<std::string>& techType) {
  if (!techType) {
    return std::nullopt;
  }
  const std::string& tech = *techType;
  if (tech == CTRadioAccessTechnologyLTE) {
    return "4G";
  }
  if (tech == CTRadioAccessTechnologyWCDMA || tech == CTRadioAccessTechnologyCDMAEVDORev0 ||
      tech == CTRadioAccessTechnologyCDMAEVDORevA || tech == CTRadioAccessTechnologyCDMAEVDORevB) {
    return "3G";
  }
  if (tech == CTRadioAccessTechnologyHSDPA) {
    return "3.5G HSDPA";
  }
  if (tech == CTRadioAccessTechnologyHSUPA) {
    return "3.5G HSUPA";
  }
  if (tech == CTRadioAccessTechnologyCDMA1x) {
    return "2G";
  }
  if (tech == CTRadioAccessTechnologyeHRPD) {
    return "HRPD";
  }
  if (tech == CTRadioAccessTechnologyEdge) {
    return "Edge";
  }
  if (tech == CTRadioAccessTechnologyGPRS) {
    return "GPRS";
  }
  if (tech == CTRadioAccessTechnologyNRNSA || tech == CTRadioAccessTechnologyNR) {
    return "5G";
  }
  return tech;
}

std::shared_ptr<VEKNetworkReachabilityUtil> VEKNetworkReachabilityUtil::sharedUtil() {
  static fnd::OnceFlag onceFlag;
  static std::shared_ptr<VEKNetworkReachabilityUtil> shared;
  fnd::once(onceFlag, [] { shared = util(); });
  return shared;
}

std::shared_ptr<VEKNetworkReachabilityUtil> VEKNetworkReachabilityUtil::util() { return managerForAddress(); }

std::shared_ptr<VEKNetworkReachabilityUtil> VEKNetworkReachabilityUtil::managerForAddress() {
  return std::make_shared<VEKNetworkReachabilityUtil>(vek::network::ReachabilityTarget::createForAddress());
}

std::shared_ptr<VEKNetworkReachabilityUtil> VEKNetworkReachabilityUtil::managerForDomain(const std::string& domain) {
  return std::make_shared<VEKNetworkReachabilityUtil>(vek::network::ReachabilityTarget::createForName(domain));
}

VEKNetworkReachabilityUtil::VEKNetworkReachabilityUtil(std::shared_ptr<vek::network::ReachabilityTarget> reachability)
    : reachability_(std::move(reachability)) {}

// Unscheduling stops new callbacks for this target. Tasks already queued find the weak pointer
// expired and only post the notification.
VEKNetworkReachabilityUtil::~VEKNetworkReachabilityUtil() { stopMonitoring(); }

long VEKNetworkReachabilityUtil::statusForFlags(vek::network::ReachabilityFlags flags) {
  using namespace vek::network;
  const bool reachable = (flags & kReachabilityFlagsReachable) != 0;
  const bool needsConnection = (flags & kReachabilityFlagsConnectionRequired) != 0;
  const bool connectsAutomatically =
      (flags & (kReachabilityFlagsConnectionOnTraffic | kReachabilityFlagsConnectionOnDemand)) != 0;
  const bool needsUser = (flags & kReachabilityFlagsInterventionRequired) != 0;
  // Example: Reachable | ConnectionRequired | ConnectionOnTraffic counts as reachable, and adding
  // InterventionRequired makes it not reachable. Reachable alone gives WiFi, and Reachable with
  // IsWWAN gives WWAN.
  if (!reachable || (needsConnection && !(connectsAutomatically && !needsUser))) {
    return VEKNetworkReachabilityStatusNotReachable;
  }
  return (flags & kReachabilityFlagsIsWWAN) != 0 ? VEKNetworkReachabilityStatusReachableViaWWAN
                                                 : VEKNetworkReachabilityStatusReachableViaWiFi;
}

void VEKNetworkReachabilityUtil::startMonitoring() {
  // Stopping first keeps a second call from leaving an earlier schedule in place before the
  // callback is replaced.
  stopMonitoring();
  if (!reachability_) {
    return;
  }
  // Empty when the instance is not owned by a shared_ptr. In that case the block updates nothing
  // and only the notification goes out.
  std::weak_ptr<VEKNetworkReachabilityUtil> weakSelf = weak_from_this();
  MonitoringBlock block = [weakSelf](long status) {
    if (const auto self = weakSelf.lock()) {
      self->setNetworkReachabilityStatus(status);
      if (self->statusBlock_) {
        self->statusBlock_(status);
      }
    }
  };
  // The target may call back on any thread. postStatusChange moves the work to the main queue,
  // where status_ and statusBlock_ are written.
  reachability_->setCallback([block](vek::network::ReachabilityFlags flags) { postStatusChange(flags, block); });
  reachability_->schedule();
  // The task holds its own reference to the target, so the first read can outlive the instance. If
  // flags() gives nullopt, nothing is posted and the status stays -1 until a callback arrives.
  fnd::DispatchQueue::global()->async([target = reachability_, block] {
    if (const auto flags = target->flags()) {
      postStatusChange(*flags, block);
    }
  });
}

void VEKNetworkReachabilityUtil::stopMonitoring() {
  if (reachability_) {
    // The callback stays installed; startMonitoring replaces it on the next start.
    reachability_->unschedule();
  }
}
