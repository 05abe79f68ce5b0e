#pragma once

// Handed to controllers before a size change (a rotation). Alongside-animations run during the
// change; completions run on the main run loop once the change is over.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

namespace ui {

class TransitionCoordinator {
 public:
  using Block = std::function<void(const TransitionCoordinator&)>;

  explicit TransitionCoordinator(gfx::Size targetSize, double duration = 0.0)
      : targetSize_(targetSize), duration_(duration) {}

  // Either block may be empty. Returns true (the change is animated or not, it always runs).
  bool animateAlongsideTransition(Block animation, Block completion);

  gfx::Size targetSize() const { return targetSize_; }
  double transitionDuration() const { return duration_; }
  bool isAnimated() const { return duration_ > 0.0; }

  // Driven by the rotation: run the alongside blocks now; queue the completions.
  void runAnimations();
  void scheduleCompletions(const std::shared_ptr<TransitionCoordinator>& self);

 private:
  gfx::Size targetSize_;
  double duration_;
  std::vector<Block> animations_;
  std::vector<Block> completions_;
};

}  // namespace ui
