#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/reachability.h"

namespace vek::network {

// What the machine's routing table and interfaces say about the way out.
struct RouteProbe {
  bool hasDefaultRoute = false;
  std::string interfaceName;  // the interface the default route leaves through
  bool interfaceUp = false;   // IFF_UP and IFF_RUNNING
  bool wireless = false;      // a Wi-Fi interface
  bool mobile = false;        // a mobile-data (WWAN) interface
};

// Reads the default routes from /proc/net/route and /proc/net/ipv6_route (IPv4 preferred),
// then the interface's state (getifaddrs) and kind (/sys/class/net). The roots are
// parameters so that tests can hand in a fake /proc and /sys.
std::optional<RouteProbe> probeDefaultRoute(const std::string& procNetRoot = "/proc/net",
                                            const std::string& sysClassNetRoot = "/sys/class/net");

// The interface name of the IPv4 default route in a /proc/net/route text, if any (the first
// up route with destination and mask 0 and the lowest metric).
std::optional<std::string> defaultRouteInterfaceIPv4(std::string_view procNetRouteText);
// The same for a /proc/net/ipv6_route text (destination ::/0, not the loopback device).
std::optional<std::string> defaultRouteInterfaceIPv6(std::string_view procNetIPv6RouteText);

// Mobile data: the kernel calls the device "wwan", its link type is PPP or raw IP, or its name
// is one that modem drivers give (wwan*, rmnet*, ccmni*, ppp*).
bool isMobileInterface(const std::string& name, const std::string& sysClassNetRoot = "/sys/class/net");
// Wi-Fi: /sys/class/net/<name>/wireless or phy80211 exists, or the kernel calls it "wlan".
bool isWirelessInterface(const std::string& name, const std::string& sysClassNetRoot = "/sys/class/net");

// The flags that the probe amounts to: reachable when a default route leaves through an
// interface that is up; is-WWAN when that interface is a mobile one.
ReachabilityFlags flagsOfProbe(const std::optional<RouteProbe>& probe);

}  // namespace vek::network
