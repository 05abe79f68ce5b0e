/*
 * Blurs a packed RGB picture and decides which blur each evaluation picture gets. defocus averages
 * over a disc, reading runs from per-row prefix sums of edge-mirrored rows. motion lays
 * equal-weight taps along a line and hands them to convolve, which normalizes the weights and sums
 * mirrored samples. BlurSchedule::next alternates the two kinds and cycles three strengths, scaled
 * by the document's shorter side; apply turns that choice into a call to one of the two filters.
 */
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
  // A one-pixel axis would give period 0, so it returns before taking v % 0.
  if (size == 1) return 0;
  const int period = 2 * (size - 1);
  v %= period;
  if (v < 0) v += period;
  // For size 4 the period is 6: v 4 maps to 2, v -1 to 1, and v 6 to 0.
  return v < size ? v : period - v;
}

// A sparse kernel, for short lines.
RgbPicture convolve(const RgbPicture& picture, std::vector<Tap> taps) {
  float total = 0;
  for (const auto& tap : taps) total += tap.weight;
  // Normalizing keeps brightness. motion's taps all weigh 1, so total is their count.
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
        // Line points that round to the same offset are separate taps, so that offset weighs more.
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * picture.rgb[at + c];
      }
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      // Adding 0.5 before the truncating cast rounds to nearest; the clamp keeps the value a byte.
      for (int c = 0; c < 3; ++c) out.rgb[at + c] = static_cast<std::uint8_t>(std::clamp(sum[c] + 0.5f, 0.f, 255.f));
    }
  }
  return out;
}

}  // namespace

RgbPicture defocus(const RgbPicture& picture, double radius) {
  // The negated test also returns the copy for a NaN radius.
  if (!(radius >= 0.5) || picture.rgb.empty()) return picture;
  // The disc is one run of pixels per row offset, so each output pixel is a sum of 2R + 1 row
  // runs read from prefix sums of the (edge-reflected) rows: O(R) per pixel instead of O(R^2).
  const int reach = static_cast<int>(std::ceil(radius));
  std::vector<int> halfRun(static_cast<std::size_t>(2 * reach + 1));
  double total = 0;
  for (int dy = -reach; dy <= reach; ++dy) {
    const double span = (radius + 0.5) * (radius + 0.5) - static_cast<double>(dy) * dy;
    // Row dy keeps the pixels with dx squared at most (r + 0.5)^2 - dy^2. For radius 2, rows 0 and
    // ±1 get half 2 and rows ±2 get half 1, so total is 5 + 10 + 6 = 21.
    const int half = span > 0 ? static_cast<int>(std::floor(std::sqrt(span))) : -1;
    // The run is capped at reach because rows are padded only reach pixels on each side. A half of
    // -1 marks an empty row.
    halfRun[static_cast<std::size_t>(dy + reach)] = std::min(half, reach);
    total += half >= 0 ? 2 * std::min(half, reach) + 1 : 0;
  }
  const int width = picture.width;
  const int padded = width + 2 * reach;
  // prefix[row][(i + 1) * 3 + c] = sum of the first i + 1 samples of the reflected row.
  std::vector<std::vector<double>> prefix(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    auto& row = prefix[static_cast<std::size_t>(y)];
    // The padding keeps every run from x - half to x + half inside the row.
    row.assign(static_cast<std::size_t>(padded + 1) * 3, 0.0);
    for (int i = 0; i < padded; ++i) {
      const std::size_t at = (static_cast<std::size_t>(y) * width + reflect(i - reach, width)) * 3;
      for (int c = 0; c < 3; ++c) {
        row[static_cast<std::size_t>(i + 1) * 3 + c] = row[static_cast<std::size_t>(i) * 3 + c] + picture.rgb[at + c];
      }
    }
  }
  RgbPicture out{picture.width, picture.height, std::vector<std::uint8_t>(picture.rgb.size())};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      for (int dy = -reach; dy <= reach; ++dy) {
        const int half = halfRun[static_cast<std::size_t>(dy + reach)];
        if (half < 0) continue;
        const auto& row = prefix[static_cast<std::size_t>(reflect(y + dy, picture.height))];
        // Pixel x sits at x + reach in padded coordinates. The run's sum is prefix[to] -
        // prefix[from].
        const std::size_t from = static_cast<std::size_t>(x + reach - half) * 3;
        const std::size_t to = static_cast<std::size_t>(x + reach + half + 1) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += row[to + c] - row[from + c];
      }
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        out.rgb[at + c] = static_cast<std::uint8_t>(std::clamp(sum[c] / total + 0.5, 0.0, 255.0));
      }
    }
  }
  return out;
}

RgbPicture motion(const RgbPicture& picture, double length, double angleDegrees) {
  if (!(length >= 1) || picture.rgb.empty()) return picture;
  // A length of 3 gives 7 steps, so t goes from -1.5 to 1.5 in steps of 0.5, centred on the pixel.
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
  // The turns give defocus 0.04, motion 0.04, defocus 0.07, motion 0.07 and so on; turn 6 starts
  // the cycle again.
  choice.strength = kStrengths[(turn / 2) % 3];
  choice.pixels = choice.strength * documentShorterSide;
  // An angle is drawn on every turn, defocus too, so the random sequence moves on once per call.
  choice.angle = std::uniform_real_distribution<double>(0, 180)(random_);
  return choice;
}

RgbPicture BlurSchedule::apply(const RgbPicture& picture, const BlurChoice& choice) {
  // defocus takes a radius, so the diameter in pixels is halved.
  return choice.kind == "defocus" ? defocus(picture, choice.pixels / 2) : motion(picture, choice.pixels, choice.angle);
}

}  // namespace model_eval
