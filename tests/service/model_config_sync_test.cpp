// The tuning values as the runtime configuration takes them from the service client: converted,
// and every value that cannot work replaced by the built-in one, with the reason in the log.
#include "service/model_config_sync.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "platform/foundation/log.h"

namespace {

using TuningValues = VEKTrelisInternalConfig::TuningValues;

TEST(ModelConfigSync, AValueThatCannotWorkFallsBackToTheBuiltInOneWithAReason) {
  // Each case changes one setting away from the usable baseline, reads back one tuning value and
  // names the log text, if any, that the change must produce.
  struct Case {
    const char* name;
    std::function<void(HttpClientSettings&)> serviceGives;
    std::function<double(const TuningValues&)> read;
    double expected;
    const char* logged;  // nullptr: the value is kept, nothing is logged
  };
  // Zero is not one rule: a model or upload size of 0 falls back, while a margin, a threshold or a
  // hold of 0 is kept without a word. Expected float values are written as float literals such as
  // 0.1f, so they equal a float field widened to double. The blur case gives 1e300, yet its log
  // shows 3.40282e+38, the largest float, so the value is reported after it is brought into float
  // range.
  const Case cases[] = {
      {"missing model size", [](auto& s) { s.compressSize = 0; }, [](const auto& t) { return t.modelMinSize; }, 128,
       "tuning value compressSize = 0 cannot work (usable: 32 to 2048); the built-in 128 is used"},
      {"negative model size", [](auto& s) { s.compressSize = -1; }, [](const auto& t) { return t.modelMinSize; }, 128,
       "compressSize = -1 cannot work"},
      {"huge model size", [](auto& s) { s.compressSize = 100000; }, [](const auto& t) { return t.modelMinSize; }, 128,
       "compressSize = 100000 cannot work"},
      {"model size", [](auto& s) { s.compressSize = 256; }, [](const auto& t) { return t.modelMinSize; }, 256, nullptr},
      {"missing upload size", [](auto& s) { s.outputPictureMinSize = 0; },
       [](const auto& t) { return t.outputMinSize; }, 512, "outputPictureMinSize = 0 cannot work"},
      {"margin of half the picture", [](auto& s) { s.edgeLRPaddingRatio = 0.5f; },
       [](const auto& t) { return t.edgeLRPaddingRatio; }, 0.1f, "edgeLRPaddingRatio = 0.5 cannot work"},
      {"negative margin", [](auto& s) { s.edgeTBPaddingRatio = -0.25f; },
       [](const auto& t) { return t.edgeTBPaddingRatio; }, 0.1f, "edgeTBPaddingRatio = -0.25 cannot work"},
      {"no margin", [](auto& s) { s.edgeTBPaddingRatio = 0; }, [](const auto& t) { return t.edgeTBPaddingRatio; }, 0,
       nullptr},
      {"threshold past every score", [](auto& s) { s.blurScoreThreshold = 1e300; },
       [](const auto& t) { return t.blurScoreThreshold; }, 0.35f, "card_blur_threshold = 3.40282e+38 cannot work"},
      {"negative area", [](auto& s) { s.cardMinAreaThreshold = -1; },
       [](const auto& t) { return t.cardMinAreaThreshold; }, 0.2f, "cardMinAreaThreshold = -1 cannot work"},
      {"missing threshold", [](auto& s) { s.dimScoreThreshold = 0; }, [](const auto& t) { return t.dimScoreThreshold; },
       0, nullptr},
      {"negative hold", [](auto& s) { s.holdStillTimeMills = -5; }, [](const auto& t) { return t.holdStillTimeMills; },
       1000, "holdStillTimeMills = -5 cannot work"},
      {"no hold", [](auto& s) { s.holdStillTimeMills = 0; }, [](const auto& t) { return t.holdStillTimeMills; }, 0,
       nullptr},
      {"negative focus interval", [](auto& s) { s.autoFocusInterval = -1; },
       [](const auto& t) { return static_cast<double>(t.autoFocusInterval); }, 2000,
       "autoFocusInterval = -1 cannot work"},
  };
  for (const auto& c : cases) {
    // A service that hands out usable values everywhere else.
    HttpClientSettings settings;
    // Every baseline value lies in its usable range, so the only log line a case can cause comes
    // from its own change.
    settings.compressSize = 256;
    settings.outputPictureMinSize = 1024;
    settings.edgeLRPaddingRatio = 0.05f;
    settings.edgeTBPaddingRatio = 0.05f;
    settings.blurScoreThreshold = 0.5;
    settings.cardMinAreaThreshold = 0.3;
    settings.holdStillTimeMills = 1500;
    settings.autoFocusInterval = 3000;
    // Applied last, so it overrides the baseline for its one field.
    c.serviceGives(settings);
    // Made new for each case, just before the conversion, so the lines checked belong to this
    // case.
    fnd::LogCapture log;
    const TuningValues values = tuningValuesFromServiceClient(settings);
    // The case name goes into each failure message, since all cases run in one test.
    EXPECT_EQ(c.read(values), c.expected) << c.name;
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << testing::PrintToString(log.lines());
      // Exactly one line: a single bad value must not make the conversion complain about any
      // other.
      EXPECT_EQ(log.lines().size(), 1u) << c.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.name << ": " << testing::PrintToString(log.lines());
    }
  }
}

}  // namespace
