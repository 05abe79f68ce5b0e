/*
 * Checks that the defaults take the device model and system from the machine, and that setAppInfo
 * changes what appInfo returns. The defaults are put back afterwards.
 */
#include <gtest/gtest.h>

#include "platform/foundation/app_info.h"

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
  fnd::setAppInfo(defaults);
}
