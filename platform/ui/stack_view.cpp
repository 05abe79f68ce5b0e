/*
 * Builds the stack's own layout constraints from its arranged views, axis, distribution, alignment
 * and spacing. Every setter and every change to the arranged list goes through changed(), which
 * sets dirty_ and marks the tree's layout as changed. updateConstraints then rebuilds only when
 * dirty_ is set or the signature of visible, still-attached arranged views differs from built_. A
 * rebuild deactivates the old set in own_, makes a fresh set tagged "stack", and activates it in
 * one call.
 */
#include "platform/ui/stack_view.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Lower than any content priority: a stack that nothing else sizes hugs its content.
constexpr LayoutPriority kHugPriority = 49.0f;

}  // namespace

StackView::StackView() = default;

// Views are added in order. A view listed twice ends up at its later position, because each insert
// first takes out an existing entry.
StackView::StackView(const std::vector<std::shared_ptr<View>>& arrangedSubviews) {
  for (const auto& v : arrangedSubviews) addArrangedSubview(v);
}

void StackView::changed() {
  dirty_ = true;
  markLayoutChanged();
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) { insertArrangedSubview(view, arranged_.size()); }

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
  // Null and the stack itself are ignored.
  if (!view || view.get() == this) return;
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  // An arranged view is moved, not duplicated. The index is clamped after the erase, so it counts
  // positions in the shortened list: with [a,b,c], inserting a at 2 gives [b,c,a].
  if (it != arranged_.end()) arranged_.erase(it);
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  // The view's frame must come from the stack's constraints rather than from its autoresizing
  // mask.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  // addSubview on a view that is already this stack's subview would bring it to front, so it is
  // called only when the view has another superview or none.
  if (view->superviewPointer() != this) addSubview(view);
  changed();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
  auto it = std::find(arranged_.begin(), arranged_.end(), view);
  if (it == arranged_.end()) return;
  // The view is only taken out of the arranged list; it keeps its place among the subviews.
  arranged_.erase(it);
  changed();
}

void StackView::setAxis(LayoutAxis axis) {
  axis_ = axis;
  changed();
}

void StackView::setDistribution(StackViewDistribution distribution) {
  distribution_ = distribution;
  changed();
}

void StackView::setAlignment(StackViewAlignment alignment) {
  alignment_ = alignment;
  changed();
}

void StackView::setSpacing(double spacing) {
  // A NaN or infinite spacing is stored as 0.
  spacing_ = std::isfinite(spacing) ? spacing : 0.0;
  changed();
}

// Hiding, showing or reparenting an arranged view changes this list without a call to changed(),
// which is why updateConstraints compares it with built_.
std::vector<const void*> StackView::signature() const {
  std::vector<const void*> sig;
  for (const auto& v : arranged_)
    if (!v->isHidden() && v->superviewPointer() == this) sig.push_back(v.get());
  return sig;
}

void StackView::updateConstraints() {
  auto sig = signature();
  if (!dirty_ && sig == built_) return;
  dirty_ = false;
  built_ = sig;
  // The old set is deactivated before it is dropped, so no stale stack constraint stays in the
  // solver.
  LayoutConstraint::deactivateConstraints(own_);
  own_.clear();
  std::vector<View*> items;
  for (const auto& v : arranged_)
    if (!v->isHidden() && v->superviewPointer() == this) items.push_back(v.get());
  // With nothing visible no constraints are made, but built_ and dirty_ are already updated, so
  // this stays idle until something changes.
  if (items.empty()) return;

  const bool horizontal = axis_ == LayoutAxis::Horizontal;
  auto lead = [&](const View* v) { return horizontal ? v->leadingAnchor() : v->topAnchor(); };
  auto trail = [&](const View* v) { return horizontal ? v->trailingAnchor() : v->bottomAnchor(); };
  auto size = [&](const View* v) { return horizontal ? v->widthAnchor() : v->heightAnchor(); };
  auto crossLead = [&](const View* v) { return horizontal ? v->topAnchor() : v->leadingAnchor(); };
  auto crossTrail = [&](const View* v) { return horizontal ? v->bottomAnchor() : v->trailingAnchor(); };
  auto crossCenter = [&](const View* v) { return horizontal ? v->centerYAnchor() : v->centerXAnchor(); };
  auto crossSize = [&](const View* v) { return horizontal ? v->heightAnchor() : v->widthAnchor(); };
  auto keep = [&](LayoutConstraintPtr c, LayoutPriority p = kLayoutPriorityRequired) {
    c->setPriority(p);
    c->setIdentifier("stack");
    own_.push_back(std::move(c));
  };

  // Along the axis.
  keep(lead(items.front()).constraintEqualToAnchor(lead(this)));
  // Pinning the first and last items to the stack's ends makes the items plus the gaps span the
  // stack's full length.
  keep(trail(items.back()).constraintEqualToAnchor(trail(this)));
  const bool spaced =
      distribution_ == StackViewDistribution::EqualSpacing || distribution_ == StackViewDistribution::EqualCentering;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (spaced) {
      // EqualSpacing and EqualCentering both get these constraints: a gap of at least spacing_,
      // plus a wish at priority 49 for exactly spacing_, so a stack that nothing else sizes
      // shrinks to its minimum gaps.
      keep(lead(items[i]).constraintGreaterThanOrEqualToAnchor(trail(items[i - 1]), spacing_));
      keep(lead(items[i]).constraintEqualToAnchor(trail(items[i - 1]), spacing_), kHugPriority);
      if (i > 1) {
        // Every gap after the first is tied to the first one through offset anchors; with three
        // items the gap between 1 and 2 must equal the gap between 0 and 1.
        LayoutAnchor gap = trail(items[i - 1]).anchorWithOffsetToAnchor(lead(items[i]));
        LayoutAnchor firstGap = trail(items[0]).anchorWithOffsetToAnchor(lead(items[1]));
        keep(gap.constraintEqualToAnchor(firstGap));
      }
    } else {
      // Every other distribution gets an exact gap of spacing_.
      keep(lead(items[i]).constraintEqualToAnchor(trail(items[i - 1]), spacing_));
    }
    if (distribution_ == StackViewDistribution::FillEqually)
      keep(size(items[i]).constraintEqualToAnchor(size(items[0])));
  }

  // Across it.
  for (View* v : items) {
    // Fill pins both cross edges. Center centres the item and keeps it inside. Leading and
    // FirstBaseline pin the leading cross edge, Trailing and LastBaseline the trailing one, each
    // bounded on the other side.
    switch (alignment_) {
      case StackViewAlignment::Fill:
        keep(crossLead(v).constraintEqualToAnchor(crossLead(this)));
        keep(crossTrail(v).constraintEqualToAnchor(crossTrail(this)));
        break;
      case StackViewAlignment::Center:
        keep(crossCenter(v).constraintEqualToAnchor(crossCenter(this)));
        keep(crossLead(v).constraintGreaterThanOrEqualToAnchor(crossLead(this)));
        keep(crossTrail(v).constraintLessThanOrEqualToAnchor(crossTrail(this)));
        break;
      case StackViewAlignment::Leading:
      case StackViewAlignment::FirstBaseline:
        keep(crossLead(v).constraintEqualToAnchor(crossLead(this)));
        keep(crossTrail(v).constraintLessThanOrEqualToAnchor(crossTrail(this)));
        break;
      case StackViewAlignment::Trailing:
      case StackViewAlignment::LastBaseline:
        keep(crossTrail(v).constraintEqualToAnchor(crossTrail(this)));
        keep(crossLead(v).constraintGreaterThanOrEqualToAnchor(crossLead(this)));
        break;
    }
  }
  // Without Fill, the cross size is only bounded below by the items. The weak zero-size wish lets
  // it settle at the largest item: with a horizontal, centred stack of heights 20 and 30, the
  // stack becomes 30 high.
  if (alignment_ != StackViewAlignment::Fill) keep(crossSize(this).constraintEqualToConstant(0), kHugPriority);
  LayoutConstraint::activateConstraints(own_);
}

}  // namespace ui
