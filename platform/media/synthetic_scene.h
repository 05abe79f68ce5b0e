#pragma once

// A made-up camera scene: a card drawn with Cairo on a textured background, following a script
// of steps over time. Each step holds for its duration and says whether the card is there, where
// (a rectangle in fractions of the frame, which may reach past the edges to cross them) and how
// much it is smeared by motion. A card taller than wide is drawn with its print turned, as a card
// held across a portrait screen lies in the camera's landscape frame. The same time always gives
// the same pixels.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/media/frame_source.h"

namespace media {

struct SceneStep {
  double duration = 1.0;  // seconds
  bool cardPresent = false;
  gfx::Rect card;               // fractions of the frame's width and height
  double motionBlurPixels = 0;  // length of the horizontal smear

  static SceneStep absent(double duration) { return {duration, false, {}, 0}; }
  static SceneStep cardAt(double duration, gfx::Rect where, double blur = 0) { return {duration, true, where, blur}; }
};

class SyntheticScene final : public FrameSource {
 public:
  // nullptr for odd or empty frame sizes. After the last step the last one holds.
  static std::shared_ptr<SyntheticScene> create(int width, int height, std::vector<SceneStep> script);

  std::shared_ptr<BiPlanarPixelBuffer> frameAtTime(double secondsSinceStart) override;

  // The step shown at the time (its index in the script).
  std::size_t stepIndexAtTime(double secondsSinceStart) const;
  // The same scene as upright pixels (what the 4:2:0 frame was made from).
  gfx::PixelBuffer renderStep(std::size_t index) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  SyntheticScene(int width, int height, std::vector<SceneStep> script);

  const int width_;
  const int height_;
  const std::vector<SceneStep> script_;
  std::mutex mutex_;
  // Frames are made once per step and shared (read-only) by every sample of the step.
  std::vector<std::shared_ptr<BiPlanarPixelBuffer>> frames_;
};

}  // namespace media
