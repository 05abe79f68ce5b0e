#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vek::network {

// Reachability flags with the platform's published bit values, so the component's status rule
// reads them as it would on a phone.
using ReachabilityFlags = std::uint32_t;
inline constexpr ReachabilityFlags kReachabilityFlagsReachable = 1u << 1;
inline constexpr ReachabilityFlags kReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr ReachabilityFlags kReachabilityFlagsConnectionOnTraffic = 1u << 3;
inline constexpr ReachabilityFlags kReachabilityFlagsInterventionRequired = 1u << 4;
inline constexpr ReachabilityFlags kReachabilityFlagsConnectionOnDemand = 1u << 5;
inline constexpr ReachabilityFlags kReachabilityFlagsIsWWAN = 1u << 18;

// A watched network target: reads the current flags and, while scheduled, calls its callback
// whenever the machine's links, addresses or routes change.
class ReachabilityTarget {
 public:
  using Callback = std::function<void(ReachabilityFlags)>;

  virtual ~ReachabilityTarget() = default;

  // The current flags; nullopt when they cannot be read.
  virtual std::optional<ReachabilityFlags> flags() = 0;
  // Replaces the callback; it stays set across unschedule() and schedule().
  virtual void setCallback(Callback callback) = 0;
  // Starts (or keeps) delivering changes; false when watching cannot start.
  virtual bool schedule() = 0;
  // Stops delivering changes; after it returns the callback is not called again.
  virtual void unschedule() = 0;

  // The machine as a whole (the wildcard address): reachable when a default route leaves
  // through an interface that is up.
  static std::shared_ptr<ReachabilityTarget> createForAddress();
  // A named host: the same machine-wide answer (the name is not resolved).
  static std::shared_ptr<ReachabilityTarget> createForName(std::string hostName);
};

}  // namespace vek::network
