#pragma once

// Where the screens read the host's settings: the configuration kept by the shared runtime
// configuration, read at each call so that a change the host makes is seen at the next read.

#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisUIConfig.h"

#include <memory>

class VEKOXUScreenSettings {
 public:
  // The host's configuration, or nullptr before the entry stored one.
  static std::shared_ptr<VEKTrelisConfig> hostConfig();
  // The host's UI settings; the defaults when there is no configuration or it has no UI settings,
  // so a screen built early still draws in the default look instead of failing.
  static std::shared_ptr<const VEKTrelisUIConfig> uiConfig();
};
