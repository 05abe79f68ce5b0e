/*
 * Counts detection outcomes at each overlap level and measures how well a score separates two
 * groups. DetectionTally::add runs once per picture. It updates the totals, the summed overlap and
 * every level's counts, which recall and precision read later. rocAuc ranks all scores together
 * and turns the sharp side's rank sum into a pair probability. share counts the scores on one side
 * of a threshold using the strict test.
 */
#include "tools/model_eval/metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace model_eval {

double DetectionCounts::recall() const {
  const int documents = truePositives + misses;
  return documents == 0 ? 1.0 : static_cast<double>(truePositives) / documents;
}

double DetectionCounts::precision() const {
  const int reported = truePositives + falsePositives;
  return reported == 0 ? 1.0 : static_cast<double>(truePositives) / reported;
}

DetectionTally::DetectionTally(std::vector<double> iouLevels) {
  for (double level : iouLevels) levels_.push_back({level});
}

void DetectionTally::add(const std::optional<Box>& truth, const std::optional<Box>& found) {
  ++pictures_;
  if (truth) ++documents_;
  if (found) ++reported_;
  // A missed document adds 0 to iouSum_. meanIou divides that sum by the documents and
  // meanIouFound by found_ alone.
  const double overlap = truth && found ? iou(*truth, *found) : 0.0;
  if (truth) iouSum_ += overlap;
  if (truth && found) ++found_;
  for (auto& level : levels_) {
    const bool right = truth && found && overlap >= level.minIou;
    if (right) {
      ++level.truePositives;
      continue;
    }
    // A found box below the level counts both as a false positive and as a miss. For example, IoU
    // 0.6 at level 0.7 does.
    if (found) ++level.falsePositives;
    if (truth) ++level.misses;
  }
}

double DetectionTally::meanIou() const { return documents_ == 0 ? 0.0 : iouSum_ / documents_; }

double DetectionTally::meanIouFound() const { return found_ == 0 ? 0.0 : iouSum_ / found_; }

double rocAuc(const std::vector<float>& sharp, const std::vector<float>& blurred) {
  if (sharp.empty() || blurred.empty()) return std::numeric_limits<double>::quiet_NaN();
  // Rank statistic: sort all scores once, give ties their mean rank (NaN scores rank lowest).
  struct Entry {
    float score;
    bool sharp;
  };
  std::vector<Entry> all;
  all.reserve(sharp.size() + blurred.size());
  // NaN becomes minus infinity, so it sorts below every real score and ties with other NaNs.
  for (float s : sharp) all.push_back({std::isnan(s) ? -INFINITY : s, true});
  for (float s : blurred) all.push_back({std::isnan(s) ? -INFINITY : s, false});
  std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.score < b.score; });
  double sharpRankSum = 0;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    while (j < all.size() && all[j].score == all[i].score) ++j;
    // Positions i..j-1 hold ranks i+1..j, whose mean is (i + j + 1) / 2. For i 2 and j 4 that
    // gives 3.5.
    const double meanRank = (static_cast<double>(i) + static_cast<double>(j) + 1) / 2;  // 1-based
    for (std::size_t k = i; k < j; ++k) {
      if (all[k].sharp) sharpRankSum += meanRank;
    }
    i = j;
  }
  const double n = static_cast<double>(sharp.size());
  const double m = static_cast<double>(blurred.size());
  // Subtracting n(n + 1) / 2, the smallest possible sharp rank sum, leaves the pairs won by sharp
  // (ties count half) out of all n·m pairs.
  return (sharpRankSum - n * (n + 1) / 2) / (n * m);
}

namespace {

double share(const std::vector<float>& scores, float threshold, bool blurred) {
  if (scores.empty()) return std::numeric_limits<double>::quiet_NaN();
  // With blurred false, this counts every score not below the threshold, including one equal to it
  // and NaN, since comparisons with NaN are false.
  const auto count = std::count_if(scores.begin(), scores.end(), [&](float s) { return (threshold > s) == blurred; });
  return static_cast<double>(count) / static_cast<double>(scores.size());
}

}  // namespace

double shareJudgedSharp(const std::vector<float>& scores, float threshold) { return share(scores, threshold, false); }

double shareJudgedBlurred(const std::vector<float>& scores, float threshold) { return share(scores, threshold, true); }

}  // namespace model_eval
