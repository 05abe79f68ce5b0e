#pragma once

// Camera blur laid over a picture, to check that the quality score falls for it: defocus (a disc
// kernel) and motion (a line kernel), of a strength relative to the document's size.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace model_eval {

// Packed R, G, B bytes, rows of 3 x width.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Mean over a disc of the given radius (pixels: the pixels whose centres lie within radius + 0.5);
// a radius below 0.5 copies the picture. Edges are mirrored.
RgbPicture defocus(const RgbPicture& picture, double radius);
// Convolution with a line of the given length (pixels) at the angle (degrees); a length below 1
// copies the picture.
RgbPicture motion(const RgbPicture& picture, double length, double angleDegrees);

struct BlurChoice {
  std::string kind;  // "defocus" or "motion"
  double strength;   // fraction of the document's shorter side
  double pixels;     // defocus: disc diameter; motion: line length
  double angle;      // motion only
};

// The evaluation's blurs, in turn over the pictures: both kinds at strengths of 4, 7 and 10 % of
// the document's shorter side (as much as a hand's shake or a missed focus gives on a phone), the
// motion's direction from `random`.
class BlurSchedule {
 public:
  explicit BlurSchedule(std::uint32_t seed) : random_(seed) {}
  BlurChoice next(double documentShorterSide);
  static RgbPicture apply(const RgbPicture& picture, const BlurChoice& choice);

 private:
  std::mt19937 random_;
  int turn_ = 0;
};

}  // namespace model_eval
