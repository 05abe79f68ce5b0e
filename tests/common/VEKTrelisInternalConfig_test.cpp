/*
 * Tests the shared internal configuration that the capture code reads. It is made of three parts:
 * a process-wide instance from shareConfig, a host configuration attached with setOriginConfig,
 * and a set of tuning values installed as a whole with setTuningValues. Scaled sizes, the
 * viewfinder rectangle and the left-right padding ratio are computed from the tuning values. The
 * host's UI configuration and the main screen are also consulted for the padding and the
 * orientation. The fixture resets the shared instance before and after each test and restores the
 * main screen, so each test starts from a fresh instance.
 */
#include "common/VEKTrelisInternalConfig.h"

#include "platform/foundation/app_info.h"
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

class VEKTrelisInternalConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { VEKTrelisInternalConfig::resetShareConfigForTesting(); }
  void TearDown() override {
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    ui::Screen::resetMainScreen();
  }

  // Installs a fresh tuning set on the shared instance and returns that instance. Fields left
  // unset keep the defaults of TuningValues.
  std::shared_ptr<VEKTrelisInternalConfig> configWith(double modelMinSize, double outputMinSize, float lr = 0,
                                                      float tb = 0) {
    auto config = VEKTrelisInternalConfig::shareConfig();
    VEKTrelisInternalConfig::TuningValues values;
    values.modelMinSize = modelMinSize;
    values.outputMinSize = outputMinSize;
    values.edgeLRPaddingRatio = lr;
    values.edgeTBPaddingRatio = tb;
    config->setTuningValues(values);
    return config;
  }
};

}  // namespace

// Before the service configuration step a capture still works: the tuning is the built-in one,
// whose model input size scales a frame to something to judge.
TEST_F(VEKTrelisInternalConfigTest, StartsEmptyWithTheBuiltInTuningAndFixedFacts) {
  auto config = VEKTrelisInternalConfig::shareConfig();
  EXPECT_EQ(config, VEKTrelisInternalConfig::shareConfig());
  EXPECT_EQ(config->originConfig(), nullptr);
  EXPECT_EQ(config->region(), "");
  EXPECT_EQ(config->userId(), std::nullopt);
  EXPECT_EQ(config->compressQuality(), 0.8f);
  EXPECT_EQ(config->holdStillTimeMills(), 1000.0);
  // The built-in tuning puts the shorter side at 128 for the model and 512 for upload. For
  // example, 1280 x 128 / 720 is about 227.6, giving 228, and 1280 x 512 / 720 is about 910.2,
  // giving 910.
  EXPECT_EQ(config->scaledSizeOfRawSize({1280, 720}, VEKOXUScaleTypeModel), (gfx::Size{228, 128}));
  EXPECT_EQ(config->scaledSizeOfRawSize({1280, 720}, VEKOXUScaleTypeUpload), (gfx::Size{910, 512}));
  EXPECT_EQ(config->uploadSwitch(), 1);
  EXPECT_EQ(VEKTrelisInternalConfig::sdkVersion(), "1.2.2");
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.1f);
  EXPECT_EQ(config->cardTypeString(), "ID_CARD");
  config->setCardType(12);
  config->setCardSide(1);
  EXPECT_EQ(config->cardTypeString(), "");
  EXPECT_EQ(config->cardSideString(), "BACK");
}

TEST_F(VEKTrelisInternalConfigTest, ScaledSizeKeepsTheAspectWithTheShorterSideAtTheTarget) {
  struct Case {
    gfx::Size raw;
    long type;
    double model, output;
    gfx::Size expected;
  };
  // Type 0 scales the shorter side to modelMinSize, and types 1 and 7 scale it to outputMinSize,
  // with the longer side following the aspect. For example, 1280 x 256 / 720 is about 455.1,
  // giving 455, and 4032 x 1024 / 3024 is about 1365.3, giving 1365. A zero target, or a zero,
  // negative or NaN raw side, gives 0 x 0.
  const Case cases[] = {
      {{1280, 720}, 0, 256, 1024, {455, 256}},    {{1280, 720}, 7, 256, 1024, {1820, 1024}},
      {{3024, 4032}, 1, 256, 1024, {1024, 1365}}, {{720, 1280}, 0, 256, 0, {256, 455}},
      {{1280, 720}, 0, 0, 1024, {0, 0}},          {{0, 720}, 0, 256, 1024, {0, 0}},
      {{-10, 720}, 0, 256, 1024, {0, 0}},         {{NAN, 720}, 0, 256, 1024, {0, 0}},
  };
  for (const auto& c : cases) {
    auto config = configWith(c.model, c.output);
    EXPECT_EQ(config->scaledSizeOfRawSize(c.raw, c.type), c.expected) << c.raw << " type " << c.type;
  }
}

TEST_F(VEKTrelisInternalConfigTest, ViewfinderRectIsInsetByThePaddingRatios) {
  auto config = configWith(0, 0, 0.125f, 0.25f);
  // A ratio of 0.125 on a width of 1000 removes 125 on each side, leaving 750. A ratio of 0.25 on
  // a height of 600 removes 150 at top and bottom, leaving 300.
  EXPECT_EQ(config->viewfinderRectOfPreviewRect({0, 0, 1000, 600}), gfx::Rect(125, 150, 750, 300));
  // The inset is added to the preview's origin, so an origin of (10, 20) moves the result to (135,
  // 170).
  EXPECT_EQ(config->viewfinderRectOfPreviewRect({10, 20, 1000, 600}), gfx::Rect(135, 170, 750, 300));

  // configWith changes the same shared instance that config points to. At 0.6 the two side insets
  // together exceed the width, and the result is a null rect.
  configWith(0, 0, 0.6f, 0.1f);
  EXPECT_TRUE(config->viewfinderRectOfPreviewRect({0, 0, 1000, 600}).isNull());
  // At exactly 0.5 the width is 0 rather than the rect being null.
  configWith(0, 0, 0.5f, 0.1f);
  EXPECT_EQ(config->viewfinderRectOfPreviewRect({0, 0, 1000, 600}).width(), 0.0);
}

TEST_F(VEKTrelisInternalConfigTest, FinalLRPaddingRatioUsesTheHostMarginOverTheScreen) {
  auto config = configWith(0, 0, 0.125f);
  ui::Screen::setMainScreen(ui::Screen::create({375, 812}, 3));
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.125f);  // no host configuration yet

  auto host = VEKTrelisConfig::defaultConfig();
  config->setOriginConfig(host);
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.125f);  // no margin set

  host->uiConfig()->setCameraViewMarginLRInPortraitMode(30.0);
  // With a host margin, the ratio becomes the margin over the screen width: 30 / 375 = 0.08.
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.08f);

  host->setUiConfig(nullptr);
  // A missing UI configuration falls back to the tuning ratio.
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.125f);

  host->setUiConfig(std::make_shared<VEKTrelisUIConfig>());
  host->uiConfig()->setCameraViewMarginLRInPortraitMode(30.0);
  ui::Screen::setMainScreen(nullptr);
  // Without a main screen the margin cannot be turned into a ratio, so the tuning ratio is used
  // again.
  EXPECT_EQ(config->finalLRPaddingRatio(), 0.125f);
}

TEST_F(VEKTrelisInternalConfigTest, OrientationSettingReadsValuesItDoesNotHaveAsFollowTheDevice) {
  auto config = VEKTrelisInternalConfig::shareConfig();
  EXPECT_EQ(config->orientationSetting(), VEKTrelisOrientationAuto);  // no host configuration yet
  auto host = VEKTrelisConfig::defaultConfig();
  config->setOriginConfig(host);
  // Orientations 0 to 2 pass through unchanged, and any other value reads as 0.
  const std::pair<long, long> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {99, 0}};
  for (const auto& [set, read] : cases) {
    host->uiConfig()->setOrientation(set);
    EXPECT_EQ(config->orientationSetting(), read) << set;
    EXPECT_EQ(host->uiConfig()->orientation(), set);  // the host's value is left as it is
  }
  host->setUiConfig(nullptr);
  EXPECT_EQ(config->orientationSetting(), VEKTrelisOrientationAuto);
}

TEST_F(VEKTrelisInternalConfigTest, AppIdIsTheHostsBundleIdentifier) {
  const auto saved = fnd::appInfo();
  auto info = saved;
  info.bundleIdentifier = "com.example.host";
  fnd::setAppInfo(info);
  EXPECT_EQ(VEKTrelisInternalConfig::appId(), "com.example.host");
  // The original app info is put back so that later tests see the real bundle identifier.
  fnd::setAppInfo(saved);
}

TEST_F(VEKTrelisInternalConfigTest, ResetGivesAFreshInstance) {
  auto first = VEKTrelisInternalConfig::shareConfig();
  first->setUserId("u1");
  // Resetting replaces the shared instance but does not clear the old one, which keeps its user
  // id.
  VEKTrelisInternalConfig::resetShareConfigForTesting();
  auto second = VEKTrelisInternalConfig::shareConfig();
  EXPECT_NE(first, second);
  EXPECT_EQ(second->userId(), std::nullopt);
  EXPECT_EQ(first->userId(), "u1");
}

TEST_F(VEKTrelisInternalConfigTest, ConcurrentFirstUseGivesOneInstanceAndReadsSeeWholeValueSets) {
  // The frame queue reads the tuning values while the main thread may install new ones.
  std::vector<std::shared_ptr<VEKTrelisInternalConfig>> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Even-numbered threads install the new tuning set while odd-numbered ones read scaled sizes
    // and write the region, so writers and readers overlap.
    threads.emplace_back([&seen, i] {
      seen[i] = VEKTrelisInternalConfig::shareConfig();
      for (int round = 0; round < 200; ++round) {
        if (i % 2 == 0) {
          VEKTrelisInternalConfig::TuningValues values;
          values.modelMinSize = 256;
          values.outputMinSize = 1024;
          seen[i]->setTuningValues(values);
        } else {
          const auto size = seen[i]->scaledSizeOfRawSize({1280, 720}, VEKOXUScaleTypeModel);
          // The built-in set, or the whole new one.
          EXPECT_TRUE((size == gfx::Size{228, 128} || size == gfx::Size{455, 256})) << size;
          seen[i]->setRegion("PH");
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto& config : seen) {
    // Every thread received the same instance from shareConfig, so concurrent first use created
    // only one.
    EXPECT_EQ(config, seen.front());
  }
}
