#pragma once

// Layout anchors and constraints: "first = second x multiplier + constant" (or <=, >=) between
// edges, centres and sizes of views and of their safe-area guides, with a priority from 1 to 1000
// (1000 = required). Activated constraints are kept by the views they tie and solved together
// by the layout pass of the view tree they belong to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

using LayoutPriority = float;
inline constexpr LayoutPriority kLayoutPriorityRequired = 1000.0f;
inline constexpr LayoutPriority kLayoutPriorityDefaultHigh = 750.0f;
inline constexpr LayoutPriority kLayoutPriorityDefaultLow = 250.0f;
inline constexpr LayoutPriority kLayoutPriorityFittingSizeLevel = 50.0f;

enum class LayoutAttribute { Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };
enum class LayoutAxis { Horizontal = 0, Vertical = 1 };

class LayoutConstraint;
using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

// A reference to a view that does not keep it alive and notices when it is gone.
struct ViewRef {
  View* view = nullptr;
  std::weak_ptr<void> alive;

  View* get() const { return alive.expired() ? nullptr : view; }
};

// An anchor: a linear form over edges of views (usually a single edge). The kind decides what it
// may be tied to: x-axis anchors to x-axis anchors, y-axis to y-axis, dimensions to dimensions
// or constants.
class LayoutAnchor {
 public:
  enum class Kind { XAxis, YAxis, Dimension };
  struct Term {
    ViewRef item;
    LayoutAttribute attribute;
    bool safeArea = false;  // the edge of the item's safe-area guide rather than the item
    double coefficient = 1.0;
  };

  LayoutAnchor() = default;
  LayoutAnchor(const View* view, LayoutAttribute attribute, bool safeArea = false);

  Kind kind() const { return kind_; }
  const std::vector<Term>& terms() const { return terms_; }
  View* item() const;  // the first term's view
  LayoutAttribute attribute() const;

  // Edge and centre anchors.
  LayoutConstraintPtr constraintEqualToAnchor(const LayoutAnchor& other, double constant = 0.0) const;
  LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other, double constant = 0.0) const;
  LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const LayoutAnchor& other, double constant = 0.0) const;
  // With a multiplier (sizes mostly: own width x 0.625).
  LayoutConstraintPtr constraintEqualToAnchor(const LayoutAnchor& other, double multiplier, double constant) const;
  LayoutConstraintPtr constraintGreaterThanOrEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                           double constant) const;
  LayoutConstraintPtr constraintLessThanOrEqualToAnchor(const LayoutAnchor& other, double multiplier,
                                                        double constant) const;
  // Dimension anchors against a constant.
  LayoutConstraintPtr constraintEqualToConstant(double constant) const;
  LayoutConstraintPtr constraintGreaterThanOrEqualToConstant(double constant) const;
  LayoutConstraintPtr constraintLessThanOrEqualToConstant(double constant) const;

  // The distance from this anchor to another of the same axis, as a dimension anchor.
  LayoutAnchor anchorWithOffsetToAnchor(const LayoutAnchor& other) const;

 private:
  Kind kind_ = Kind::Dimension;
  std::vector<Term> terms_;
};

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
 public:
  // first <relation> second x multiplier + constant; without a second anchor, first <relation>
  // constant.
  static LayoutConstraintPtr create(LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second,
                                    double multiplier, double constant);
  // The item/attribute form: view1.attr1 <relation> view2.attr2 x multiplier + constant; view2 may
  // be null for a size against a constant.
  static LayoutConstraintPtr create(const View* view1, LayoutAttribute attribute1, LayoutRelation relation,
                                    const View* view2, LayoutAttribute attribute2, double multiplier, double constant);

  static void activateConstraints(const std::vector<LayoutConstraintPtr>& constraints);
  static void deactivateConstraints(const std::vector<LayoutConstraintPtr>& constraints);

  bool isActive() const { return active_; }
  // Activating ties the constraint to its views until it is deactivated; activating an active
  // constraint (or deactivating an inactive one) changes nothing.
  void setActive(bool active);

  double constant() const { return constant_; }
  void setConstant(double constant);
  double multiplier() const { return multiplier_; }
  LayoutRelation relation() const { return relation_; }
  // 1 to 1000; values outside are clamped.
  LayoutPriority priority() const { return priority_; }
  void setPriority(LayoutPriority priority);

  const LayoutAnchor& firstAnchor() const { return first_; }
  const std::optional<LayoutAnchor>& secondAnchor() const { return second_; }
  View* firstItem() const { return first_.item(); }
  View* secondItem() const { return second_ ? second_->item() : nullptr; }

  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  std::string description() const;

  // Order of activation (later activations have larger numbers); 0 when inactive.
  std::uint64_t activationSequence() const { return sequence_; }
  // Set by the layout pass when the constraint had to be dropped as unsatisfiable.
  bool wasDroppedAsUnsatisfiable() const { return dropped_; }
  // Marks it so; true the first time (so that it is logged once per activation).
  bool markDroppedAsUnsatisfiable() {
    bool first = !dropped_;
    dropped_ = true;
    return first;
  }

 private:
  friend class LayoutEngine;
  LayoutConstraint(LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second, double multiplier,
                   double constant);
  // An active constraint changed: the tree of the view that keeps it is solved again.
  void markHolderChanged();

  LayoutAnchor first_;
  std::optional<LayoutAnchor> second_;
  LayoutRelation relation_;
  double multiplier_;
  double constant_;
  LayoutPriority priority_ = kLayoutPriorityRequired;
  bool active_ = false;
  bool dropped_ = false;
  std::uint64_t sequence_ = 0;
  ViewRef holder_;  // the view that keeps the active constraint
  std::string identifier_;
};

}  // namespace ui
