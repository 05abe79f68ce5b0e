#pragma once

// Animation records. The simulated screen does not tween: a property animated inside an
// animation block takes its final value at once, and a record of the change (property, from,
// to, duration, delay) is kept; the block's completion runs on the main run loop once the
// injectable clock has passed delay + duration. Keyed layer animations (such as a repeating
// translation) are records too, attached to their layer under their key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace ui {

class View;
class Layer;

using AnimationValue = std::variant<std::monostate, double, gfx::Color, gfx::Point, gfx::Rect>;

inline constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

enum class FillMode { Removed, Forwards, Backwards, Both };
enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

// A basic animation of one key path of a layer.
struct BasicAnimation {
  std::string keyPath;  // e.g. "opacity", "transform.translation.x"
  AnimationValue fromValue;
  AnimationValue toValue;
  double duration = 0.25;
  double beginDelay = 0.0;
  double repeatCount = 0.0;  // 0 and 1 both mean once; kRepeatForever for endless
  FillMode fillMode = FillMode::Removed;
  bool removedOnCompletion = true;
  TimingFunction timing = TimingFunction::Default;
};

// One recorded animation, as a test sees it.
struct AnimationRecord {
  std::uint64_t id = 0;
  std::weak_ptr<View> view;    // for property animations of a view
  std::weak_ptr<Layer> layer;  // for keyed layer animations
  std::string property;        // "alpha", "backgroundColor", "frame", "center", or a key path
  std::string key;             // the layer key; empty for block animations
  AnimationValue from;
  AnimationValue to;
  double duration = 0.0;
  double delay = 0.0;
  double repeatCount = 0.0;
  double startTime = 0.0;  // media time of the injectable clock when it began
  bool completed = false;  // ran to its end (never for endless repeats)
  bool removed = false;    // taken off its layer before the end
};

class Animations {
 public:
  static constexpr std::size_t kMostRecords = 512;

  // The records since the last clear whose view or layer still exists (the latest kMostRecords
  // of them), oldest first.
  static std::vector<AnimationRecord> records();
  static void clearRecords();

  // Runs `changes` now; property changes made inside become records of this animation. The
  // completion gets true when the animation finished (always, here) and runs on the main run loop
  // after delay + duration of clock time.
  static void animate(double duration, double delay, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = nullptr);

  // Internal: whether an animation block is running on this thread, and recording of a change.
  static bool inAnimationBlock();
  static void recordViewChange(const std::shared_ptr<View>& view, std::string property, AnimationValue from,
                               AnimationValue to);
  static std::uint64_t recordLayerAnimation(const std::shared_ptr<Layer>& layer, const std::string& key,
                                            const BasicAnimation& animation);
  static void markLayerAnimationEnded(std::uint64_t id, bool completed);
};

}  // namespace ui
