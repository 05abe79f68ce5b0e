/*
 * Tests portraitWidthMultiplier, the fraction of a 375-point screen width that the portrait
 * viewfinder takes. It is derived from the host margin when one is set and from the service edge
 * ratio otherwise. Each case checks the exact multiplier and that the width stays above zero and
 * within the screen.
 */
#include "screens/VEKOXUViewfinderGeometry.h"

#include "screens_test_support.h"

#include <cmath>
#include <limits>

namespace screens_testing {
namespace {

class VEKOXUViewfinderGeometryTest : public ScreensTest {};

TEST_F(VEKOXUViewfinderGeometryTest, WidthStaysPositiveAndWithinTheScreenForAnyMargin) {
  struct Case {
    const char* what;
    std::optional<double> marginPoints;  // host margin on a 375-point wide screen
    float serviceRatio;
    float multiplier;
  };
  const Case cases[] = {
      {"service ratio 0.1", std::nullopt, 0.1f, 0.8f},
      {"host margin 30 points", 30, 0.3f, 1.0f - 2.0f * static_cast<float>(30.0 / 375.0)},
      {"no margin", std::nullopt, 0.0f, 1.0f},
      {"half the screen", 187.5, 0.0f, 0.1f},
      {"more than the screen", 500, 0.0f, 0.1f},
      {"negative margin", -40, 0.0f, 1.0f},
      {"service ratio above a half", std::nullopt, 0.7f, 0.1f},
      {"service ratio not a number", std::nullopt, std::numeric_limits<float>::quiet_NaN(), 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    config_->uiConfig()->setCameraViewMarginLRInPortraitMode(c.marginPoints);
    VEKTrelisInternalConfig::TuningValues values;
    values.edgeLRPaddingRatio = c.serviceRatio;
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(values);
    const float multiplier = VEKOXUViewfinderGeometry::portraitWidthMultiplier();
    EXPECT_FLOAT_EQ(multiplier, c.multiplier);
    EXPECT_GT(multiplier * 375, 0);
    EXPECT_LE(multiplier * 375, 375);
  }
}

}  // namespace
}  // namespace screens_testing
