/*
 * Builds layout anchors as linear forms over view edges and turns them into constraints that a
 * view holds while active. Anchors reach views through ViewRef, so a vanished view yields a null
 * item instead of a dangling pointer. Both anchor methods and the item/attribute form go through
 * create(), which drops a second anchor of another axis and replaces non-finite multipliers and
 * constants. Activation hands the constraint to a holder view and stamps a rising sequence; later
 * changes to its constant or priority ask that holder to lay out again.
 */
#include "platform/ui/layout_constraint.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/foundation/log.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

// Leading and trailing count as plain x edges; the final return covers values outside the enum.
LayoutAnchor::Kind kindOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Right:
    case LayoutAttribute::Leading:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::CenterX:
      return LayoutAnchor::Kind::XAxis;
    case LayoutAttribute::Top:
    case LayoutAttribute::Bottom:
    case LayoutAttribute::CenterY:
      return LayoutAnchor::Kind::YAxis;
    case LayoutAttribute::Width:
    case LayoutAttribute::Height:
      return LayoutAnchor::Kind::Dimension;
  }
  return LayoutAnchor::Kind::Dimension;
}

// Used only by description(); "?" covers values outside the enum.
const char* attributeName(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
      return "left";
    case LayoutAttribute::Right:
      return "right";
    case LayoutAttribute::Top:
      return "top";
    case LayoutAttribute::Bottom:
      return "bottom";
    case LayoutAttribute::Leading:
      return "leading";
    case LayoutAttribute::Trailing:
      return "trailing";
    case LayoutAttribute::Width:
      return "width";
    case LayoutAttribute::Height:
      return "height";
    case LayoutAttribute::CenterX:
      return "centerX";
    case LayoutAttribute::CenterY:
      return "centerY";
  }
  return "?";
}

// Starts at 1 so that 0 can mean inactive; the counter is shared by the whole process without
// locking.
std::uint64_t nextSequence() {
  static std::uint64_t sequence = 0;
  return ++sequence;
}

void describe(std::ostringstream& out, const LayoutAnchor& anchor) {
  bool first = true;
  for (const auto& t : anchor.terms()) {
    if (!first)
      out << (t.coefficient < 0 ? " - " : " + ");
    else if (t.coefficient < 0)
      out << "-";
    first = false;
    double c = std::fabs(t.coefficient);
    if (c != 1.0) out << c << "*";
    out << "view@" << static_cast<const void*>(t.item.view) << (t.safeArea ? ".safeArea." : ".")
        << attributeName(t.attribute);
  }
}

}  // namespace

// A null view gives an anchor with no terms, whose item() is null.
LayoutAnchor::LayoutAnchor(const View* view, LayoutAttribute attribute, bool safeArea) : kind_(kindOf(attribute)) {
  if (view) terms_.push_back({view->ref(), attribute, safeArea, 1.0});
}

View* LayoutAnchor::item() const { return terms_.empty() ? nullptr : terms_.front().item.get(); }

LayoutAttribute LayoutAnchor::attribute() const {
  // An anchor with no terms reports Width.
  return terms_.empty() ? LayoutAttribute::Width : terms_.front().attribute;
}

// The constant-only overloads below pass no second anchor, so create() logs when this anchor is an
// edge or centre.
LayoutConstraintPtr LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other, double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::Equal, other, 1.0, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other,
                                                                       double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::GreaterThanOrEqual, other, 1.0, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintLessThanOrEqualToAnchor(const LayoutAnchor& other, double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::LessThanOrEqual, other, 1.0, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                          double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::Equal, other, multiplier, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                                       double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::GreaterThanOrEqual, other, multiplier, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintLessThanOrEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                                    double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::LessThanOrEqual, other, multiplier, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintEqualToConstant(double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::Equal, std::nullopt, 1.0, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintGreaterThanOrEqualToConstant(double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::GreaterThanOrEqual, std::nullopt, 1.0, constant);
}
LayoutConstraintPtr LayoutAnchor::constraintLessThanOrEqualToConstant(double constant) const {
  return LayoutConstraint::create(*this, LayoutRelation::LessThanOrEqual, std::nullopt, 1.0, constant);
}

// The result is other minus this: other's terms as they are plus this anchor's negated, so
// top.anchorWithOffsetToAnchor(bottom) measures bottom - top as a dimension.
LayoutAnchor LayoutAnchor::anchorWithOffsetToAnchor(const LayoutAnchor& other) const {
  LayoutAnchor result;
  result.kind_ = Kind::Dimension;
  result.terms_ = other.terms_;
  for (Term t : terms_) {
    t.coefficient = -t.coefficient;
    result.terms_.push_back(t);
  }
  return result;
}

// A non-finite multiplier becomes 1 and a non-finite constant 0.
LayoutConstraint::LayoutConstraint(LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second,
                                   double multiplier, double constant)
    : first_(std::move(first)),
      second_(std::move(second)),
      relation_(relation),
      multiplier_(std::isfinite(multiplier) ? multiplier : 1.0),
      constant_(std::isfinite(constant) ? constant : 0.0) {}

LayoutConstraintPtr LayoutConstraint::create(LayoutAnchor first, LayoutRelation relation,
                                             std::optional<LayoutAnchor> second, double multiplier, double constant) {
  // The constraint survives without its second anchor, becoming first <relation> constant.
  if (second && second->kind() != first.kind()) {
    fnd::log("Layout: constraint between anchors of different axes; the second anchor is ignored");
    second.reset();
  }
  // Only a warning; the constraint is still created.
  if (!second && first.kind() != LayoutAnchor::Kind::Dimension) {
    fnd::log("Layout: a position anchor tied to a constant is read relative to the origin of the layout root");
  }
  // The constructor is private, so make_shared cannot be used here.
  return LayoutConstraintPtr(new LayoutConstraint(std::move(first), relation, std::move(second), multiplier, constant));
}

LayoutConstraintPtr LayoutConstraint::create(const View* view1, LayoutAttribute attribute1, LayoutRelation relation,
                                             const View* view2, LayoutAttribute attribute2, double multiplier,
                                             double constant) {
  std::optional<LayoutAnchor> second;
  // A null view2 leaves the second anchor empty, and attribute2 goes unused.
  if (view2) second = LayoutAnchor(view2, attribute2);
  return create(LayoutAnchor(view1, attribute1), relation, second, multiplier, constant);
}

void LayoutConstraint::activateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(true);
}

void LayoutConstraint::deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
  for (const auto& c : constraints)
    if (c) c->setActive(false);
}

void LayoutConstraint::setActive(bool active) {
  // Repeated activation keeps the original sequence number and holder.
  if (active == active_) return;
  if (active) {
    // The first anchor's view holds the constraint, else the second's; with neither, the
    // constraint stays inactive.
    View* holder = first_.item();
    if (!holder && second_) holder = second_->item();
    if (!holder) {
      fnd::log("Layout: cannot activate a constraint whose views are gone");
      return;
    }
    active_ = true;
    // Clearing the dropped mark lets markDroppedAsUnsatisfiable log once again for this
    // activation.
    dropped_ = false;
    sequence_ = nextSequence();
    holder_ = holder->ref();
    // The holder gets a shared reference, which keeps the constraint alive while active.
    holder->keepConstraint(shared_from_this());
  } else {
    active_ = false;
    sequence_ = 0;
    // Keeps the constraint alive in case the holder's reference was the last one.
    auto keep = shared_from_this();
    // A vanished holder is skipped; the constraint is still marked inactive.
    if (View* holder = holder_.get()) holder->dropConstraint(this);
    holder_ = {};
  }
}

void LayoutConstraint::markHolderChanged() {
  // Inactive constraints change without asking for layout.
  if (!active_) return;
  if (View* holder = holder_.get()) holder->markLayoutChanged();
}

void LayoutConstraint::setConstant(double constant) {
  // Non-finite or unchanged values are ignored and request no layout.
  if (!std::isfinite(constant) || constant == constant_) return;
  constant_ = constant;
  markHolderChanged();
}

void LayoutConstraint::setPriority(LayoutPriority priority) {
  if (!std::isfinite(priority)) return;
  // Clamped before the comparison: 1500 is stored as 1000, and a later 1200 then changes nothing.
  priority = std::clamp(priority, 1.0f, 1000.0f);
  if (priority == priority_) return;
  priority_ = priority;
  markHolderChanged();
}

// Equal with multiplier 2, constant 8 and priority 750 prints "[id] first == 2 x (second) + 8
// @750"; without a second anchor the constant alone follows the relation.
std::string LayoutConstraint::description() const {
  std::ostringstream out;
  if (!identifier_.empty()) out << "[" << identifier_ << "] ";
  describe(out, first_);
  out << (relation_ == LayoutRelation::Equal ? " == " : relation_ == LayoutRelation::LessThanOrEqual ? " <= " : " >= ");
  if (second_) {
    if (multiplier_ != 1.0) out << multiplier_ << " x (";
    describe(out, *second_);
    if (multiplier_ != 1.0) out << ")";
    // A negative constant prints as subtraction of its absolute value; zero is left out.
    if (constant_ != 0.0) out << (constant_ < 0 ? " - " : " + ") << std::fabs(constant_);
  } else {
    out << constant_;
  }
  out << " @" << priority_;
  return out.str();
}

}  // namespace ui
