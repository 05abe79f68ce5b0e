/*
 * Reads the host's configuration from the shared runtime configuration at every call; uiConfig
 * falls back to one default settings object, made once and shared.
 */
#include "screens/VEKOXUScreenSettings.h"

#include "common/VEKTrelisInternalConfig.h"

std::shared_ptr<VEKTrelisConfig> VEKOXUScreenSettings::hostConfig() {
  return VEKTrelisInternalConfig::shareConfig()->originConfig();
}

std::shared_ptr<const VEKTrelisUIConfig> VEKOXUScreenSettings::uiConfig() {
  static const auto defaults = std::make_shared<const VEKTrelisUIConfig>();
  auto config = hostConfig();
  if (config && config->uiConfig()) {
    return config->uiConfig();
  }
  return defaults;
}
