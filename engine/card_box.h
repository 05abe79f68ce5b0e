// Turns the detector's box into the result's card fields and the crop that the quality model
// judges.
#pragma once

#include <vector>

#include <mat.h>

#include "engine/trelis_service_types.h"

namespace ukv {

enum class CardBoxOutcome {
  Taken,      // fields written, crop cut
  NotFinite,  // not four finite numbers
  EmptyCrop,  // narrower or lower than one pixel once truncated, or outside the frame
};

// On Taken writes card_score, card_exists, the box, area and min_gap_ratio, in that order, and
// cuts columns trunc(left)..trunc(right)-1 and rows trunc(top)..trunc(bottom)-1 into crop.
// Otherwise writes nothing.
CardBoxOutcome take_card_box(const ncnn::Mat& img, const std::vector<float>& box, float score,
                             TrelisServiceResult& result, ncnn::Mat& crop);

}  // namespace ukv
