#include "tools/model_eval/metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace model_eval {
namespace {

TEST(DetectionTally, CountsEachOutcomeAtEachOverlapLevel) {
  DetectionTally tally({0.5, 0.7});
  const Box truth{0, 0, 100, 100};
  tally.add(truth, Box{0, 0, 100, 100});       // exact
  tally.add(truth, Box{0, 0, 100, 60});        // IoU 0.6: right at 0.5, wrong at 0.7
  tally.add(truth, std::nullopt);              // missed
  tally.add(std::nullopt, Box{0, 0, 10, 10});  // a box where there is no document
  tally.add(std::nullopt, std::nullopt);       // nothing, rightly
  const auto& at50 = tally.levels()[0];
  EXPECT_EQ(at50.truePositives, 2);
  EXPECT_EQ(at50.falsePositives, 1);
  EXPECT_EQ(at50.misses, 1);
  EXPECT_DOUBLE_EQ(at50.recall(), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(at50.precision(), 2.0 / 3.0);
  // At 0.7 the poorly placed box is both a miss and a false report.
  const auto& at70 = tally.levels()[1];
  EXPECT_EQ(at70.truePositives, 1);
  EXPECT_EQ(at70.falsePositives, 2);
  EXPECT_EQ(at70.misses, 2);
  EXPECT_EQ(tally.pictures(), 5);
  EXPECT_EQ(tally.documents(), 3);
  EXPECT_EQ(tally.reported(), 3);
  EXPECT_DOUBLE_EQ(tally.meanIou(), (1.0 + 0.6 + 0.0) / 3.0);
  EXPECT_DOUBLE_EQ(tally.meanIouFound(), (1.0 + 0.6) / 2.0);
}

TEST(DetectionTally, NothingToFindAndNothingFoundIsPerfect) {
  DetectionTally tally({0.5});
  tally.add(std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(tally.levels()[0].recall(), 1.0);
  EXPECT_DOUBLE_EQ(tally.levels()[0].precision(), 1.0);
}

TEST(RocAuc, RankStatisticWithTiesCountingHalf) {
  EXPECT_DOUBLE_EQ(rocAuc({0.9f, 0.8f}, {0.1f, 0.2f}), 1.0);
  EXPECT_DOUBLE_EQ(rocAuc({0.1f, 0.2f}, {0.9f, 0.8f}), 0.0);
  EXPECT_DOUBLE_EQ(rocAuc({0.5f}, {0.5f}), 0.5);
  // Pairs (sharp > blurred): 0.9 beats all three, 0.4 beats 0.3 and ties 0.4: 3 + 1.5 of 6.
  EXPECT_DOUBLE_EQ(rocAuc({0.9f, 0.4f}, {0.3f, 0.4f, 0.95f}), (2 + 1 + 0.5) / 6.0);
  EXPECT_TRUE(std::isnan(rocAuc({}, {0.1f})));
  EXPECT_DOUBLE_EQ(rocAuc({NAN}, {0.1f}), 0.0);  // a score that is not a number ranks lowest
}

TEST(ThresholdShares, FollowTheFrameProcessorsStrictTest) {
  // Blurred means threshold > score, so a score equal to the threshold is sharp.
  const std::vector<float> scores{0.2f, 0.35f, 0.9f, NAN};
  EXPECT_DOUBLE_EQ(shareJudgedSharp(scores, 0.35f), 3.0 / 4.0);
  EXPECT_DOUBLE_EQ(shareJudgedBlurred(scores, 0.35f), 1.0 / 4.0);
  EXPECT_TRUE(std::isnan(shareJudgedSharp({}, 0.35f)));
}

}  // namespace
}  // namespace model_eval
