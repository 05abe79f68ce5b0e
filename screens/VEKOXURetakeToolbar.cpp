/*
 * Two button layouts are built lazily, one per orientation, and swapped on each setPortrait: the
 * other stack is first hidden (its constraints deactivated, the view removed), then the wanted
 * stack is built on first use and shown with edge constraints that are made once and reused. The
 * buttons reach the toolbar only through a weak reference, and forward taps to whichever callbacks
 * are set.
 */
#include "screens/VEKOXURetakeToolbar.h"

#include "common/VEKOXUCommUtil.h"

namespace {
// Gap between the buttons of the portrait row; the landscape column spreads them with EqualSpacing
// instead.
constexpr double kRowSpacing = 21;

// A key with no localized string gives an empty title.
std::string text(const char* key) { return VEKOXUCommUtil::localStrForKey(key).value_or(""); }
}  // namespace

// The orientation argument is ignored: portrait_ stays false and nothing is built until
// setPortrait.
VEKOXURetakeToolbar::VEKOXURetakeToolbar(bool) : ui::View(gfx::Rect{}) {}

void VEKOXURetakeToolbar::setPortrait(bool portrait) {
  portrait_ = portrait;
  if (portrait) {
    // Hiding first keeps at most one stack on the toolbar; it does nothing if the landscape stack
    // was never built.
    hide(lanStackView_, lanCons_);
    if (!porStackView_) {
      porStackView_ = makeStack(VEKOXUCommUtil::borderButtonWithTitle(text("oxu_retake")),
                                VEKOXUCommUtil::buttonWithTitle(text("oxu_continue")));
      porStackView_->setAxis(ui::LayoutAxis::Horizontal);
      porStackView_->setDistribution(ui::StackViewDistribution::FillEqually);
      porStackView_->setSpacing(kRowSpacing);
    }
    show(porStackView_, porCons_);
  } else {
    hide(porStackView_, porCons_);
    if (!lanStackView_) {
      lanStackView_ = makeStack(
          VEKOXUCommUtil::porButtonWithTitle(text("oxu_retake"), VEKOXUCommUtil::imgWithName("oxu_land_retake")),
          VEKOXUCommUtil::porButtonWithTitle(text("oxu_continue"), VEKOXUCommUtil::imgWithName("oxu_land_confirm")));
      lanStackView_->setAxis(ui::LayoutAxis::Vertical);
      lanStackView_->setDistribution(ui::StackViewDistribution::EqualSpacing);
      lanStackView_->setAlignment(ui::StackViewAlignment::Center);
    }
    show(lanStackView_, lanCons_);
  }
}

std::shared_ptr<ui::StackView> VEKOXURetakeToolbar::makeStack(const std::shared_ptr<ui::Button>& retake,
                                                              const std::shared_ptr<ui::Button>& cont) {
  // shared_from_this needs the toolbar to be owned by a shared_ptr by now; the weak capture keeps
  // the buttons' targets from holding the toolbar alive.
  auto weak = std::weak_ptr<VEKOXURetakeToolbar>(std::static_pointer_cast<VEKOXURetakeToolbar>(shared_from_this()));
  retake->addTarget(
      [weak](const auto& sender) {
        if (auto bar = weak.lock()) bar->tapRetakeBtn(sender);
      },
      ui::kControlEventTouchUpInside);
  cont->addTarget(
      [weak](const auto& sender) {
        if (auto bar = weak.lock()) bar->tapContinueBtn(sender);
      },
      ui::kControlEventTouchUpInside);
  auto stack = std::make_shared<ui::StackView>();
  stack->addArrangedSubview(retake);
  stack->addArrangedSubview(cont);
  stack->setTranslatesAutoresizingMaskIntoConstraints(false);
  return stack;
}

void VEKOXURetakeToolbar::show(const std::shared_ptr<ui::StackView>& stack,
                               std::vector<ui::LayoutConstraintPtr>& cons) {
  if (stack->superview().get() != this) addSubview(stack);
  // Made only on a stack's first show; later shows reactivate the same set.
  if (cons.empty()) {
    cons = {
        stack->topAnchor().constraintEqualToAnchor(topAnchor()),
        stack->leftAnchor().constraintEqualToAnchor(leftAnchor()),
        stack->rightAnchor().constraintEqualToAnchor(rightAnchor()),
        stack->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
    };
  }
  ui::LayoutConstraint::activateConstraints(cons);
}

void VEKOXURetakeToolbar::hide(const std::shared_ptr<ui::StackView>& stack,
                               const std::vector<ui::LayoutConstraintPtr>& cons) {
  // A stack not built yet or already removed is left alone, so repeated hides do nothing.
  if (!stack || stack->superview().get() != this) return;
  ui::LayoutConstraint::deactivateConstraints(cons);
  stack->removeFromSuperview();
}

void VEKOXURetakeToolbar::tapRetakeBtn(const std::shared_ptr<ui::Control>& button) {
  // With no callback set, the tap is ignored.
  if (tapRetakeBtnBlk_) tapRetakeBtnBlk_(button);
}

void VEKOXURetakeToolbar::tapContinueBtn(const std::shared_ptr<ui::Control>& button) {
  if (tapContinueBtnBlk_) tapContinueBtnBlk_(button);
}
