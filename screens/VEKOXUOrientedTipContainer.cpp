/*
 * Switches the shown child when the orientation changes. Each child and its four edge constraints
 * are made lazily and reused on later switches.
 */
#include "screens/VEKOXUOrientedTipContainer.h"

void VEKOXUOrientedTipContainer::setPortrait(bool portrait) {
  portrait_ = portrait;
  // The other orientation's child is taken down only if it is in a view tree, with its constraints
  // deactivated before it is removed.
  ui::ViewPtr& other = portrait ? lanTipView_ : porTipView_;
  auto& otherCons = portrait ? lanCons_ : porCons_;
  if (other && other->superviewPointer()) {
    if (otherCons) {
      ui::LayoutConstraint::deactivateConstraints(*otherCons);
    }
    other->removeFromSuperview();
  }

  ui::ViewPtr& child = portrait ? porTipView_ : lanTipView_;
  auto& cons = portrait ? porCons_ : lanCons_;
  if (!child) {
    // A null result leaves the slot empty, so the next call for this orientation asks makeChild
    // again.
    child = makeChild(portrait);
    if (!child) {
      return;  // a subclass that makes nothing leaves the container empty rather than failing
    }
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  if (!child->superviewPointer()) {
    addSubview(child);
  }
  // The set is built once per child and is only reactivated after that.
  if (!cons) {
    cons = std::vector<ui::LayoutConstraintPtr>{
        child->topAnchor().constraintEqualToAnchor(topAnchor()),
        child->leftAnchor().constraintEqualToAnchor(leftAnchor()),
        child->rightAnchor().constraintEqualToAnchor(rightAnchor()),
        child->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
    };
  }
  ui::LayoutConstraint::activateConstraints(*cons);
}
