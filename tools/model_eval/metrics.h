#pragma once

// What the evaluation program counts: detection against the truth boxes at two overlap levels,
// and how well the quality score separates sharp pictures from blurred ones.

#include <optional>
#include <vector>

#include "tools/model_eval/labels.h"

namespace model_eval {

// One overlap level: a detection is right when it overlaps a truth box by at least `minIou`.
struct DetectionCounts {
  double minIou = 0;
  int truePositives = 0;   // a document found with enough overlap
  int falsePositives = 0;  // a box where there is no document, or with too little overlap
  int misses = 0;          // a document not found with enough overlap

  double recall() const;     // 1 when there is no document at all
  double precision() const;  // 1 when nothing was reported
};

class DetectionTally {
 public:
  explicit DetectionTally(std::vector<double> iouLevels);

  // One picture: its truth (empty: no document) and the engine's box (empty: none reported).
  void add(const std::optional<Box>& truth, const std::optional<Box>& found);

  const std::vector<DetectionCounts>& levels() const { return levels_; }
  int pictures() const { return pictures_; }
  int documents() const { return documents_; }
  int reported() const { return reported_; }
  // Mean overlap over the pictures with a document, a missed document counting 0.
  double meanIou() const;
  // Mean overlap over the documents that were found.
  double meanIouFound() const;

 private:
  std::vector<DetectionCounts> levels_;
  int pictures_ = 0;
  int documents_ = 0;
  int reported_ = 0;
  int found_ = 0;
  double iouSum_ = 0;
};

// The probability that a sharp picture scores above a blurred one (ties count half): the area
// under the ROC curve of the score as a sharp-versus-blurred test. NaN when a side is empty.
double rocAuc(const std::vector<float>& sharp, const std::vector<float>& blurred);

// Shares on the right side of the threshold, as the frame processor decides: a picture is
// blurred when threshold > score. NaN for an empty list.
double shareJudgedSharp(const std::vector<float>& scores, float threshold);
double shareJudgedBlurred(const std::vector<float>& scores, float threshold);

}  // namespace model_eval
