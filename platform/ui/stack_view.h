#pragma once

// A stack view lays out its arranged subviews in a row or a column with constraints of its own:
// along the axis by the distribution (fill, fill equally, equal spacing) with a spacing, across
// it by the alignment. Hidden arranged views take no room. Removing an arranged view leaves it a
// subview (hide or remove it separately).

#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

enum class StackViewDistribution {
  Fill = 0,
  FillEqually = 1,
  FillProportionally = 2,
  EqualSpacing = 3,
  EqualCentering = 4
};
enum class StackViewAlignment { Fill = 0, Leading = 1, FirstBaseline = 2, Center = 3, Trailing = 4, LastBaseline = 5 };
inline constexpr StackViewAlignment kStackViewAlignmentTop = StackViewAlignment::Leading;
inline constexpr StackViewAlignment kStackViewAlignmentBottom = StackViewAlignment::Trailing;

class StackView : public View {
 public:
  StackView();
  explicit StackView(const std::vector<std::shared_ptr<View>>& arrangedSubviews);

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
  void removeArrangedSubview(const std::shared_ptr<View>& view);

  LayoutAxis axis() const { return axis_; }
  void setAxis(LayoutAxis axis);
  StackViewDistribution distribution() const { return distribution_; }
  void setDistribution(StackViewDistribution distribution);
  StackViewAlignment alignment() const { return alignment_; }
  void setAlignment(StackViewAlignment alignment);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);

  void updateConstraints() override;

  // The stack's own constraints, as made for the current arrangement.
  const std::vector<LayoutConstraintPtr>& arrangementConstraints() const { return own_; }

 private:
  void changed();
  std::vector<const void*> signature() const;

  std::vector<std::shared_ptr<View>> arranged_;
  LayoutAxis axis_ = LayoutAxis::Horizontal;
  StackViewDistribution distribution_ = StackViewDistribution::Fill;
  StackViewAlignment alignment_ = StackViewAlignment::Fill;
  double spacing_ = 0.0;
  std::vector<LayoutConstraintPtr> own_;
  std::vector<const void*> built_;
  bool dirty_ = true;
};

}  // namespace ui
