/*
 * Works out whether the machine has a way out to the network by reading the kernel's route tables
 * as text and then asking about the chosen interface. probeDefaultRoute reads the IPv4 table and
 * falls back to the IPv6 one only when no IPv4 default route is found. It then checks the device
 * name and fills in the interface's up state and kind, and flagsOfProbe turns that into
 * reachability flags. The two route parsers take plain text, so they work on any table handed in,
 * and the /proc and /sys roots are parameters.
 */
#include "platform/net/reachability_probe.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace vek::network {
namespace {

// Flag bits as the route tables print them in hex; a default route counts only with the up bit set
// and the reject bit clear.
constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT
// Link types read from /sys/class/net/<name>/type that mark an interface as mobile data.
constexpr int kLinkTypePPP = 512;               // ARPHRD_PPP
constexpr int kLinkTypeRawIP = 519;             // ARPHRD_RAWIP
constexpr int kLinkTypeNone = 0xFFFE;           // ARPHRD_NONE, used by several modem drivers

// Splits on any run of whitespace, so the column padding of the /proc tables yields no empty
// fields.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> fields;
  for (std::string field; stream >> field;) {
    fields.push_back(field);
  }
  return fields;
}

// Succeeds only when the whole text is a number in the given base: "100" gives 100, while "",
// "10x" or an out-of-range value give nullopt.
std::optional<unsigned long> numberValue(const std::string& text, int base) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<unsigned long> hexValue(const std::string& text) { return numberValue(text, 16); }

// Gives an empty string when the file cannot be opened, so callers treat a missing file as one
// without the text they look for.
std::string readSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses the error_code overload so an unreadable path answers false instead of throwing.
bool pathExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Interface names come from the kernel's tables; anything that could leave /sys/class/net is
// refused rather than looked up.
bool isPlainInterfaceName(const std::string& name) {
  // IF_NAMESIZE counts the terminating NUL, so a kernel name is at most one character shorter.
  return !name.empty() && name.size() < IF_NAMESIZE && name != "." && name != ".." &&
         name.find('/') == std::string::npos;
}

// getifaddrs lists an interface once per address it has, so the entries for the name are ORed: the
// interface is up when any entry shows both IFF_UP and IFF_RUNNING. A failed getifaddrs counts as
// down.
bool interfaceIsUp(const std::string& name) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    return false;
  }
  bool up = false;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name != nullptr && name == entry->ifa_name) {
      const unsigned flags = entry->ifa_flags;
      up = up || ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0);
    }
  }
  freeifaddrs(list);
  return up;
}

bool hasPrefix(const std::string& name, std::string_view prefix) { return name.rfind(prefix, 0) == 0; }

}  // namespace

// Columns used are 0 interface, 1 destination, 3 flags, 6 metric (decimal) and 7 mask; lines with
// fewer than eight fields or unparsable hex are skipped. Example: default routes via eth0 with
// metric 600 and wlan0 with metric 100 give wlan0. On equal metrics the earlier line stays, since
// the comparison is strict.
std::optional<std::string> defaultRouteInterfaceIPv4(std::string_view procNetRouteText) {
  std::istringstream lines{std::string(procNetRouteText)};
  std::string line;
  std::getline(lines, line);  // the column header
  std::optional<std::string> best;
  unsigned long bestMetric = ULONG_MAX;
  while (std::getline(lines, line)) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 8) {
      continue;
    }
    const auto destination = hexValue(fields[1]);
    const auto flags = hexValue(fields[3]);
    const auto metric = numberValue(fields[6], 10);
    const auto mask = hexValue(fields[7]);
    if (!destination || !flags || !mask || *destination != 0 || *mask != 0 || (*flags & kRouteUp) == 0 ||
        (*flags & kRouteReject) != 0) {
      continue;
    }
    // An unreadable metric still lets the route count, but it ranks behind any ordinary metric.
    const unsigned long routeMetric = metric.value_or(ULONG_MAX - 1);
    if (!best || routeMetric < bestMetric) {
      best = fields[0];
      bestMetric = routeMetric;
    }
  }
  return best;
}

// The IPv6 table has no header line. Columns used are 0 destination (32 hex digits, all zero for
// ::/0), 1 prefix length, 5 metric and 8 flags (both hex), and 9 device. The lowest metric wins,
// and the earlier line wins a tie.
std::optional<std::string> defaultRouteInterfaceIPv6(std::string_view procNetIPv6RouteText) {
  std::istringstream lines{std::string(procNetIPv6RouteText)};
  std::optional<std::string> best;
  unsigned long bestMetric = ULONG_MAX;
  for (std::string line; std::getline(lines, line);) {
    const auto fields = fieldsOf(line);
    if (fields.size() < 10) {
      continue;
    }
    const auto prefixLength = hexValue(fields[1]);
    const auto metric = hexValue(fields[5]);
    const auto flags = hexValue(fields[8]);
    const std::string& device = fields[9];
    if (fields[0] != std::string(32, '0') || !prefixLength || *prefixLength != 0 || !flags ||
        (*flags & kRouteUp) == 0 || (*flags & kRouteReject) != 0 || device == "lo") {
      continue;
    }
    const unsigned long routeMetric = metric.value_or(ULONG_MAX - 1);
    if (!best || routeMetric < bestMetric) {
      best = device;
      bestMetric = routeMetric;
    }
  }
  return best;
}

// Checks the kernel's DEVTYPE in uevent, then the numeric link type, then the name prefix, so a
// modem whose sysfs files are missing is still known by its name.
bool isMobileInterface(const std::string& name, const std::string& sysClassNetRoot) {
  if (!isPlainInterfaceName(name)) {
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(sysClassNetRoot) / name;
  if (readSmallFile(folder / "uevent").find("DEVTYPE=wwan") != std::string::npos) {
    return true;
  }
  int type = 0;
  const std::string typeText = readSmallFile(folder / "type");
  // A missing or non-numeric type file leaves type at 0, which matches none of the mobile types; a
  // trailing newline just ends the parse.
  std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
  if (type == kLinkTypePPP || type == kLinkTypeRawIP || type == kLinkTypeNone) {
    return true;
  }
  return hasPrefix(name, "wwan") || hasPrefix(name, "rmnet") || hasPrefix(name, "ccmni") || hasPrefix(name, "ppp");
}

// Any one of the three marks is enough; unlike isMobileInterface, the name itself is not
// consulted.
bool isWirelessInterface(const std::string& name, const std::string& sysClassNetRoot) {
  if (!isPlainInterfaceName(name)) {
    return false;
  }
  const std::filesystem::path folder = std::filesystem::path(sysClassNetRoot) / name;
  return pathExists(folder / "wireless") || pathExists(folder / "phy80211") ||
         readSmallFile(folder / "uevent").find("DEVTYPE=wlan") != std::string::npos;
}

// Gives nullopt only when neither route table exists. A readable machine with no default route
// gives a probe whose hasDefaultRoute is false.
std::optional<RouteProbe> probeDefaultRoute(const std::string& procNetRoot, const std::string& sysClassNetRoot) {
  const std::filesystem::path proc(procNetRoot);
  const bool canReadIPv4 = pathExists(proc / "route");
  const bool canReadIPv6 = pathExists(proc / "ipv6_route");
  if (!canReadIPv4 && !canReadIPv6) {
    return std::nullopt;
  }
  RouteProbe probe;
  std::optional<std::string> device = defaultRouteInterfaceIPv4(readSmallFile(proc / "route"));
  if (!device) {
    device = defaultRouteInterfaceIPv6(readSmallFile(proc / "ipv6_route"));
  }
  // The device name later becomes a path under sysClassNetRoot, so a name that is not plain is
  // treated as no route at all.
  if (!device || !isPlainInterfaceName(*device)) {
    return probe;
  }
  probe.hasDefaultRoute = true;
  probe.interfaceName = *device;
  probe.interfaceUp = interfaceIsUp(*device);
  probe.mobile = isMobileInterface(*device, sysClassNetRoot);
  // Mobile wins: an interface matching both tests is reported only as mobile, so wireless and
  // mobile are never both true.
  probe.wireless = !probe.mobile && isWirelessInterface(*device, sysClassNetRoot);
  return probe;
}

// Example: a default route through an up mobile interface gives Reachable | IsWWAN, and an up
// non-mobile interface gives Reachable alone. No probe, no default route or a down interface gives
// 0.
ReachabilityFlags flagsOfProbe(const std::optional<RouteProbe>& probe) {
  if (!probe || !probe->hasDefaultRoute || !probe->interfaceUp) {
    return 0;
  }
  ReachabilityFlags flags = kReachabilityFlagsReachable;
  if (probe->mobile) {
    flags |= kReachabilityFlagsIsWWAN;
  }
  return flags;
}

}  // namespace vek::network
