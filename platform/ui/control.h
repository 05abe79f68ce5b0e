#pragma once

// A control: a view with enabled, selected and highlighted states that sends actions for events
// such as touch up inside.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

enum ControlEvent : unsigned long {
  kControlEventTouchDown = 1ul << 0,
  kControlEventTouchUpInside = 1ul << 6,  // 64
  kControlEventTouchUpOutside = 1ul << 7,
  kControlEventValueChanged = 1ul << 12,
  kControlEventAllEvents = 0xFFFFFFFFul,
};

enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1,
  kControlStateDisabled = 2,
  kControlStateSelected = 4,
};

class Control : public View {
 public:
  using Action = std::function<void(const std::shared_ptr<Control>& sender)>;

  Control();
  explicit Control(const gfx::Rect& frame);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;

  // Actions run in the order added. An action that refers back to its owner should hold it
  // weakly.
  void addTarget(Action action, unsigned long events);
  void removeAllTargets();
  std::size_t targetCount() const { return targets_.size(); }
  void sendActionsForControlEvents(unsigned long events);

  // A whole tap: touch down (highlighted), then touch up inside (no longer highlighted).
  void sendTap();

 protected:
  // Called when enabled, selected or highlighted changes.
  virtual void stateDidChange() {}

 private:
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  struct Target {
    Action action;
    unsigned long events;
  };
  std::vector<Target> targets_;
};

}  // namespace ui
