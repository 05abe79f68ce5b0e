/*
 * Renders a scripted scene of a card over a striped background and hands it out as 4:2:0 frames.
 * frameAtTime finds the step for a time with stepIndexAtTime, draws it with renderStep and
 * converts it. It keeps one frame per still step and only the newest frame for a shaking step,
 * with both caches guarded by one mutex. cardComingIntoView writes a ready-made script.
 */
#include "platform/media/synthetic_scene.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/color.h"

namespace media {

SyntheticScene::SyntheticScene(int width, int height, std::vector<SceneStep> script)
    : width_(width), height_(height), script_(std::move(script)), frames_(script_.size()) {}

std::shared_ptr<SyntheticScene> SyntheticScene::create(int width, int height, std::vector<SceneStep> script) {
  // An empty script is refused because stepIndexAtTime then returns size() - 1, which frameAtTime
  // uses as an index.
  if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 || script.empty()) return nullptr;
  return std::shared_ptr<SyntheticScene>(new SyntheticScene(width, height, std::move(script)));
}

std::size_t SyntheticScene::stepIndexAtTime(double secondsSinceStart) const {
  double end = 0;
  for (std::size_t i = 0; i < script_.size(); ++i) {
    // Each step ends at the running sum of durations, a negative one counting as zero: with 0.4,
    // 0.1, 0.1, time 0.45 gives step 1 and time 1.0 falls through to the last step.
    end += std::max(0.0, script_[i].duration);
    if (secondsSinceStart < end) return i;
  }
  return script_.size() - 1;
}

namespace {

void drawCard(gfx::BitmapContext& context, const gfx::Rect& card) {
  const double radius = std::min(card.width(), card.height()) * 0.05;
  context.setFillColor(gfx::Color::fromHexRGB(0xF2EEE4));
  context.fillRoundedRect(card, radius);
  // A photo box and lines of print give the card edges and texture like a real one.
  context.setFillColor(gfx::Color::fromHexRGB(0x3A5A8C));
  context.fillRect({card.minX() + card.width() * 0.06, card.minY() + card.height() * 0.25, card.width() * 0.25,
                    card.height() * 0.55});
  context.setFillColor(gfx::Color::fromHexRGB(0x202020));
  for (int line = 0; line < 5; ++line) {
    context.fillRect({card.minX() + card.width() * 0.38, card.minY() + card.height() * (0.3 + 0.11 * line),
                      card.width() * (0.5 - 0.05 * line), card.height() * 0.05});
  }
  context.setFillColor(gfx::Color::fromHexRGB(0xB03030));
  context.fillRect({card.minX(), card.minY(), card.width(), card.height() * 0.12});
}

// Where a held card has wandered at time t: two slow sways of different periods per axis, so the
// path does not repeat within a scan.
gfx::Point shakeOffset(double amplitude, double t) {
  constexpr double kTau = 6.283185307179586;
  // Each axis's weights sum to 1, so the card strays at most amplitude pixels along either axis.
  return {amplitude * (0.7 * std::sin(kTau * 1.1 * t) + 0.3 * std::sin(kTau * 2.9 * t + 1.0)),
          amplitude * (0.6 * std::sin(kTau * 0.8 * t + 2.0) + 0.4 * std::sin(kTau * 3.7 * t))};
}

// Frames of a shaking step are made per camera frame period (30 per second).
long long shakeFrameIndex(double secondsSinceStart) { return std::llround(std::floor(secondsSinceStart * 30)); }

}  // namespace

std::vector<SceneStep> cardComingIntoView(int width, int height, gfx::ImagePtr picture, double holdSeconds) {
  if (!picture || width <= 0 || height <= 0) return {SceneStep::absent(holdSeconds)};
  const double aspect = picture->size().width / picture->size().height;
  // 70 % of the frame's width, unless the height then runs short.
  double w = 0.7 * width;
  // Example: 1280 x 720 with aspect 1.5 gives w 896, whose height of 597 exceeds 504, so w becomes
  // 756 and the card is about 0.59 x 0.7 of the frame, at 0.205, 0.15.
  if (w / aspect > 0.7 * height) w = 0.7 * height * aspect;
  const double fw = w / width;
  const double fh = w / aspect / height;
  const gfx::Rect held{(1 - fw) / 2, (1 - fh) / 2, fw, fh};
  std::vector<SceneStep> script{SceneStep::absent(0.4)};
  // Sliding in from the right edge over 0.4 s, smeared by the movement.
  for (double x : {0.95, 0.75, 0.5, (1 - fw) / 2 + 0.05}) {
    // Slide steps carry no shake and a smear of 4 % of the width, 51.2 px at 1280.
    script.push_back(SceneStep::pictureAt(0.1, {x, held.origin.y, fw, fh}, picture, 0, 0.04 * width));
  }
  script.push_back(SceneStep::pictureAt(holdSeconds, held, picture, 0.005 * std::min(width, height)));
  return script;
}

gfx::PixelBuffer SyntheticScene::renderStep(std::size_t index, double secondsSinceStart) const {
  auto context = gfx::BitmapContext::create({static_cast<double>(width_), static_cast<double>(height_)}, 1.0, true);
  // A failed context gives an empty buffer, which fromPixels turns into a null frame.
  if (!context) return {};
  // A wooden-table background: dark with faint diagonal stripes.
  context->setFillColor(gfx::Color::fromHexRGB(0x4A3B2E));
  context->fillRect({0, 0, static_cast<double>(width_), static_cast<double>(height_)});
  context->setStrokeColor(gfx::Color::fromHexRGB(0x5B4A3A));
  context->setLineWidth(3);
  for (int x = -height_; x < width_; x += 24) {
    context->strokeLine({static_cast<double>(x), 0}, {static_cast<double>(x + height_), static_cast<double>(height_)});
  }
  if (index < script_.size() && script_[index].cardPresent) {
    const SceneStep& step = script_[index];
    gfx::Rect card{step.card.origin.x * width_, step.card.origin.y * height_, step.card.size.width * width_,
                   step.card.size.height * height_};
    if (step.shakePixels > 0) {
      // The shake is taken at the start of the current 1/30 s period, so all times within one
      // period place the card alike and share one frame.
      const auto offset = shakeOffset(step.shakePixels, shakeFrameIndex(secondsSinceStart) / 30.0);
      card = card.offsetBy(offset.x, offset.y);
    }
    // Up to 32 copies are spread evenly over the smear: 51.2 px gives 32 copies from -25.6 to
    // +25.6 px, and under 1 px draws one unshifted copy.
    const int copies = step.motionBlurPixels >= 1 ? std::min(32, static_cast<int>(step.motionBlurPixels)) : 1;
    for (int i = 0; i < copies; ++i) {
      const double offset = copies == 1 ? 0.0 : step.motionBlurPixels * (i / double(copies - 1) - 0.5);
      context->setAlpha(1.0 / (i + 1));  // running average of the shifted copies
      if (step.cardPicture) {
        context->drawImage(*step.cardPicture, card.offsetBy(offset, 0));
      } else {
        drawCard(*context, card.offsetBy(offset, 0));
      }
    }
    context->setAlpha(1.0);
  }
  return context->pixels();
}

std::shared_ptr<BiPlanarPixelBuffer> SyntheticScene::frameAtTime(double secondsSinceStart) {
  const std::size_t index = stepIndexAtTime(secondsSinceStart);
  std::lock_guard lock(mutex_);
  if (script_[index].cardPresent && script_[index].shakePixels > 0) {
    const long long period = shakeFrameIndex(secondsSinceStart);
    if (shaking_.step != index || shaking_.period != period || !shaking_.frame) {
      shaking_ = {index, period, BiPlanarPixelBuffer::fromPixels(renderStep(index, secondsSinceStart))};
    }
    return shaking_.frame;
  }
  // Still steps are drawn at time 0 once and kept; a null result is not kept and is tried again on
  // the next call.
  if (!frames_[index]) frames_[index] = BiPlanarPixelBuffer::fromPixels(renderStep(index));
  return frames_[index];
}

}  // namespace media
