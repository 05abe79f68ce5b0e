#pragma once

// A container that shows one child per orientation: each child is made on first need (by the
// host's data source or built in), kept, and pinned to the container's four edges by a constraint
// set made once. Switching orientation deactivates and removes the other child and reactivates
// this one's set; nothing is rebuilt. The scan tip and the take-photo hint are both such
// containers and differ only in how they make a child and what they tell it.

#include "platform/ui/view.h"

#include <optional>
#include <vector>

class VEKOXUOrientedTipContainer : public ui::View {
 public:
  bool isPortrait() const { return portrait_; }
  // Shows the child of that orientation; calling it again with the same value reactivates the same
  // constraints.
  virtual void setPortrait(bool portrait);

  const ui::ViewPtr& porTipView() const { return porTipView_; }
  const ui::ViewPtr& lanTipView() const { return lanTipView_; }
  const std::optional<std::vector<ui::LayoutConstraintPtr>>& porCons() const { return porCons_; }
  const std::optional<std::vector<ui::LayoutConstraintPtr>>& lanCons() const { return lanCons_; }

 protected:
  VEKOXUOrientedTipContainer() : ui::View(gfx::Rect{}) {}

  // The child for an orientation, asked once per orientation: the host's view, or the built-in one.
  virtual ui::ViewPtr makeChild(bool portrait) = 0;
  // The child of the current orientation, or nullptr before the first setPortrait.
  const ui::ViewPtr& currentChild() const { return portrait_ ? porTipView_ : lanTipView_; }

 private:
  bool portrait_ = true;
  ui::ViewPtr porTipView_;
  ui::ViewPtr lanTipView_;
  std::optional<std::vector<ui::LayoutConstraintPtr>> porCons_;
  std::optional<std::vector<ui::LayoutConstraintPtr>> lanCons_;
};
