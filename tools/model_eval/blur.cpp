#include "tools/model_eval/blur.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace model_eval {

namespace {

struct Tap {
  int dx;
  int dy;
  float weight;
};

// Reflects a coordinate into 0 .. size - 1 (mirror without repeating the edge pixel).
int reflect(int v, int size) {
  if (size == 1) return 0;
  const int period = 2 * (size - 1);
  v %= period;
  if (v < 0) v += period;
  return v < size ? v : period - v;
}

RgbPicture convolve(const RgbPicture& picture, std::vector<Tap> taps) {
  float total = 0;
  for (const auto& tap : taps) total += tap.weight;
  for (auto& tap : taps) tap.weight /= total;
  RgbPicture out{picture.width, picture.height, std::vector<std::uint8_t>(picture.rgb.size())};
  std::vector<float> sum(3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      std::fill(sum.begin(), sum.end(), 0.f);
      for (const auto& tap : taps) {
        const std::size_t at = (static_cast<std::size_t>(reflect(y + tap.dy, picture.height)) * picture.width +
                                static_cast<std::size_t>(reflect(x + tap.dx, picture.width))) *
                               3;
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * picture.rgb[at + c];
      }
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      for (int c = 0; c < 3; ++c) out.rgb[at + c] = static_cast<std::uint8_t>(std::clamp(sum[c] + 0.5f, 0.f, 255.f));
    }
  }
  return out;
}

}  // namespace

RgbPicture defocus(const RgbPicture& picture, double radius) {
  if (!(radius >= 0.5) || picture.rgb.empty()) return picture;
  const int reach = static_cast<int>(std::ceil(radius));
  std::vector<Tap> taps;
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      // Coverage of the pixel by the disc, smoothed over one pixel at the rim.
      const double weight = std::clamp(radius + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
      if (weight > 0) taps.push_back({dx, dy, static_cast<float>(weight)});
    }
  }
  return convolve(picture, std::move(taps));
}

RgbPicture motion(const RgbPicture& picture, double length, double angleDegrees) {
  if (!(length >= 1) || picture.rgb.empty()) return picture;
  const double angle = angleDegrees * std::numbers::pi / 180;
  const int steps = static_cast<int>(std::ceil(length)) * 2 + 1;
  std::vector<Tap> taps;
  for (int i = 0; i < steps; ++i) {
    const double t = (static_cast<double>(i) / (steps - 1) - 0.5) * length;
    taps.push_back(
        {static_cast<int>(std::lround(t * std::cos(angle))), static_cast<int>(std::lround(t * std::sin(angle))), 1.f});
  }
  return convolve(picture, std::move(taps));
}

BlurChoice BlurSchedule::next(double documentShorterSide) {
  static constexpr double kStrengths[] = {0.04, 0.07, 0.10};
  const int turn = turn_++;
  BlurChoice choice;
  choice.kind = turn % 2 == 0 ? "defocus" : "motion";
  choice.strength = kStrengths[(turn / 2) % 3];
  choice.pixels = choice.strength * documentShorterSide;
  choice.angle = std::uniform_real_distribution<double>(0, 180)(random_);
  return choice;
}

RgbPicture BlurSchedule::apply(const RgbPicture& picture, const BlurChoice& choice) {
  return choice.kind == "defocus" ? defocus(picture, choice.pixels / 2) : motion(picture, choice.pixels, choice.angle);
}

}  // namespace model_eval
