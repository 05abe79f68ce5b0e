#pragma once

// The layout pass of a view tree. The tree is solved only when something marked it changed
// (View::markLayoutChanged) or, for a window, its safe area moved; otherwise a pass only runs the
// layoutSubviews() that views asked for, and a settled tree costs a walk over it. A solve collects
// the active constraints whose views all belong to the tree, adds the content sizes of
// constraint-laid views (hugging and compression resistance) and pins frame-placed views where
// they are, solves, writes frames; then layoutSubviews() runs top-down for the views that need it,
// and the pass repeats while that changes anything. Each solve is
// posed afresh; one that poses the very system an earlier solve of the same pass did takes that
// answer instead of solving it again.
//
// Priorities map to strengths that grow tenfold every 125 steps (so 750 outweighs a 250 error a
// ten-thousand times as large); 1000 is required. Required constraints are added in activation
// order; one that cannot hold together with those before it (the newest of a conflicting set)
// is dropped for the pass and logged once.

#include <cstddef>

#include "platform/graphics/geometry.h"
#include "platform/ui/layout_constraint.h"

namespace ui {

class View;

class LayoutEngine {
 public:
  static void layoutTree(View& root);
  // The smallest (target {0, 0}) or largest size the view's own constraints and content allow,
  // laid out on its own.
  static gfx::Size fittingSize(const View& view, gfx::Size target);
  // Strength used for a priority.
  static double strengthForPriority(LayoutPriority priority);
  // Constraints given to the solver in the last pass (diagnostics, benchmarks).
  static std::size_t lastConstraintCount();
  // Trees solved so far (diagnostics, tests): a tree that nothing marked changed is not solved.
  static std::size_t solveCount();
};

}  // namespace ui
