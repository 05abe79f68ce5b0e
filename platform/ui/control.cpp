/*
 * Holds three boolean states whose setters call stateDidChange only on a real change. state()
 * folds them into a bitmask. Actions are dispatched by matching each target's event mask against
 * the events sent.
 */
#include "platform/ui/control.h"

namespace ui {

Control::Control() = default;
Control::Control(const gfx::Rect& frame) : View(frame) {}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

void Control::addTarget(Action action, unsigned long events) {
  // Empty actions and zero event masks are never stored.
  if (action && events) targets_.push_back({std::move(action), events});
}

void Control::removeAllTargets() { targets_.clear(); }

void Control::sendActionsForControlEvents(unsigned long events) {
  // shared_from_this requires the control to be owned by a shared_ptr whenever actions are sent.
  auto self = std::static_pointer_cast<Control>(shared_from_this());
  auto targets = targets_;  // an action may add or remove targets
  for (const auto& t : targets)
    if (t.events & events) t.action(self);
}

void Control::sendTap() {
  // A disabled control ignores taps entirely, with no highlighting and no actions.
  if (!enabled_) return;
  // Keeps the control alive through its actions even if one drops the last outside reference.
  auto keep = shared_from_this();
  setHighlighted(true);
  sendActionsForControlEvents(kControlEventTouchDown);
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchUpInside);
}

}  // namespace ui
