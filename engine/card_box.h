// Turns the detector's box into the result's card fields and the region that the quality model
// judges.
#pragma once

#include <vector>

#include <mat.h>

#include "engine/pixel_region.h"
#include "engine/trelis_service_types.h"

namespace ukv {

enum class CardBoxOutcome {
  Taken,      // fields written, region set
  NotFinite,  // not four finite numbers
  EmptyCrop,  // narrower or lower than one pixel once truncated, or outside the frame
};

// On Taken writes card_score, card_exists, the box, area and min_gap_ratio, in that order, and
// sets crop to columns trunc(left)..trunc(right)-1 and rows trunc(top)..trunc(bottom)-1.
// Otherwise writes nothing.
CardBoxOutcome take_card_box(const ncnn::Mat& img, const std::vector<float>& box, float score,
                             TrelisServiceResult& result, PixelRegion& crop);

}  // namespace ukv
