// Compiled as a host would be: only the `trelis` target, no repository root.
#include <gtest/gtest.h>

#include "trelis/VEKClassObject.h"
#include "trelis/VEKOXUCameraWrapperViewPhotoConfig.h"
#include "trelis/VEKOXUCameraWrapperViewScanConfig.h"
#include "trelis/VEKOXUReqConfig.h"
#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisDelegate.h"
#include "trelis/VEKTrelisResult.h"
#include "trelis/VEKTrelisSDK.h"
#include "trelis/VEKTrelisUIConfig.h"

// Linking proves the component's libraries come with the target even though their include
// folders do not.
TEST(PublicHeadersTest, HostBuildsAndLinksAgainstThePublicHeadersAlone) {
  const auto config = VEKTrelisConfig::defaultConfig();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->region(), "ID");
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(VEKTrelisOperatingModeScan), "scan");
  EXPECT_EQ(VEKTrelisSDK::sdkVersion(), "1.2.2");
}
