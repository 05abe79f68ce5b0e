/*
 * Gathers blocks offered alongside a size change, runs the animation blocks on request, and runs
 * the completions on the main queue once the duration has passed.
 */
#include "platform/ui/transition_coordinator.h"

#include "platform/foundation/dispatch_queue.h"

namespace ui {

bool TransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
  if (animation) animations_.push_back(std::move(animation));
  if (completion) completions_.push_back(std::move(completion));
  return true;
}

void TransitionCoordinator::runAnimations() {
  // Moving the list out first means blocks added during the loop wait for a later run.
  auto blocks = std::move(animations_);
  animations_.clear();
  for (auto& b : blocks) b(*this);
}

void TransitionCoordinator::scheduleCompletions(const std::shared_ptr<TransitionCoordinator>& self) {
  // Capturing self keeps the coordinator alive until its completions have run.
  fnd::DispatchQueue::main()->after(duration_, [self]() {
    auto blocks = std::move(self->completions_);
    self->completions_.clear();
    for (auto& b : blocks) b(*self);
  });
}

}  // namespace ui
