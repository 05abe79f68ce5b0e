#pragma once

// A made-up camera scene: a card on a textured background, following a script of steps over time.
// Each step holds for its duration and says whether the card is there, where (a rectangle in
// fractions of the frame, which may reach past the edges to cross them), how much it is smeared
// by motion and how much a holding hand shakes it. The card is either drawn with Cairo or a
// picture of a document (such as the generated ones in resources/scene_cards), upright. The scene
// is the world as the phone's screen shows it upright; the camera device turns it into the
// sensor's frame (platform/media/capture_device.h). The same time always gives the same pixels.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/media/frame_source.h"

namespace media {

struct SceneStep {
  double duration = 1.0;  // seconds
  bool cardPresent = false;
  gfx::Rect card;               // fractions of the frame's width and height
  double motionBlurPixels = 0;  // length of the horizontal smear
  gfx::ImagePtr cardPicture;    // the document shown; nullptr draws the plain made-up card
  double shakePixels = 0;       // a hand's shake: the card wanders this far around its place

  static SceneStep absent(double duration) { return {duration, false, {}, 0, nullptr, 0}; }
  static SceneStep cardAt(double duration, gfx::Rect where, double blur = 0) {
    return {duration, true, where, blur, nullptr, 0};
  }
  static SceneStep pictureAt(double duration, gfx::Rect where, gfx::ImagePtr picture, double shake = 0,
                             double blur = 0) {
    return {duration, true, where, blur, std::move(picture), shake};
  }
};

// A document coming into view from the right (smeared while it moves) and then held still in the
// middle of a width x height frame, with a slight hand shake, for `holdSeconds`. The document
// keeps its picture's aspect and fills about 70 % of the frame's narrower dimension.
std::vector<SceneStep> cardComingIntoView(int width, int height, gfx::ImagePtr picture, double holdSeconds);

class SyntheticScene final : public FrameSource {
 public:
  // nullptr for odd or empty frame sizes. After the last step the last one holds.
  static std::shared_ptr<SyntheticScene> create(int width, int height, std::vector<SceneStep> script);

  std::shared_ptr<BiPlanarPixelBuffer> frameAtTime(double secondsSinceStart) override;

  // The step shown at the time (its index in the script).
  std::size_t stepIndexAtTime(double secondsSinceStart) const;
  // The same scene as upright pixels (what the 4:2:0 frame was made from); a shaking card sits
  // where it is at the given time.
  gfx::PixelBuffer renderStep(std::size_t index, double secondsSinceStart = 0) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  SyntheticScene(int width, int height, std::vector<SceneStep> script);

  const int width_;
  const int height_;
  const std::vector<SceneStep> script_;
  std::mutex mutex_;
  // Frames are made once per step and shared (read-only) by every sample of the step; a shaking
  // step changes with every camera frame period, so only its latest frame is kept.
  std::vector<std::shared_ptr<BiPlanarPixelBuffer>> frames_;
  struct ShakingFrame {
    std::size_t step = 0;
    long long period = -1;
    std::shared_ptr<BiPlanarPixelBuffer> frame;
  };
  ShakingFrame shaking_;
};

}  // namespace media
