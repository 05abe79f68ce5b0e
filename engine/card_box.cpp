#include "engine/card_box.h"

#include <algorithm>
#include <cmath>

namespace ukv {

CardBoxOutcome take_card_box(const ncnn::Mat& img, const std::vector<float>& box, float score,
                             TrelisServiceResult& result, PixelRegion& crop) {
  if (box.size() != 4 || !std::all_of(box.begin(), box.end(), [](float v) { return std::isfinite(v); })) {
    return CardBoxOutcome::NotFinite;
  }
  const int w = img.w;
  const int h = img.h;
  // Finite values outside the int range cannot come from a box clamped to the frame.
  const auto inside = [](float v, int limit) { return v >= 0.f && v <= static_cast<float>(limit); };
  if (!inside(box[0], w) || !inside(box[2], w) || !inside(box[1], h) || !inside(box[3], h)) {
    return CardBoxOutcome::EmptyCrop;
  }
  const int x0 = static_cast<int>(box[0]);
  const int y0 = static_cast<int>(box[1]);
  const int x1 = static_cast<int>(box[2]);
  const int y1 = static_cast<int>(box[3]);
  if (x1 <= x0 || y1 <= y0) return CardBoxOutcome::EmptyCrop;
  // The region, not a copy: the quality model resizes straight out of the frame.
  crop = {x0, y0, x1 - x0, y1 - y0};

  result.card_score = score;
  result.card_exists = true;
  result.left = box[0];
  result.top = box[1];
  result.right = box[2];
  result.bottom = box[3];
  const auto fw = static_cast<float>(w);
  const auto fh = static_cast<float>(h);
  result.area = ((result.right - result.left) * (result.bottom - result.top)) / static_cast<float>(w * h);
  result.min_gap_ratio =
      std::min({result.left / fw, result.top / fh, (fw - result.right) / fw, (fh - result.bottom) / fh});
  return CardBoxOutcome::Taken;
}

}  // namespace ukv
