#include "screens/VEKOXUTakePhotoButton.h"

#include "common/VEKOXUCommUtil.h"
#include "screens/VEKOXUSmallScreen.h"

namespace {
constexpr double kSmallScreenDrop = 20;
}  // namespace

VEKOXUTakePhotoButton::VEKOXUTakePhotoButton(bool portrait) : ui::View(gfx::Rect{}) {
  button_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button_->setImage(VEKOXUCommUtil::imgWithName("oxu_take_photo"), ui::kControlStateNormal);
  addSubview(button_);
  button_->setTranslatesAutoresizingMaskIntoConstraints(false);
  setPortrait(portrait);
}

void VEKOXUTakePhotoButton::setPortrait(bool portrait) {
  portrait_ = portrait;
  const auto image = button_->imageForState(ui::kControlStateNormal);
  const gfx::Size size = image ? image->size() : gfx::Size{};
  auto& b = *button_;
  if (portrait) {
    ui::LayoutConstraint::deactivateConstraints(lanCons_);
    if (porCons_.empty()) {
      const double drop = VEKOXUIsSmallScreen() ? kSmallScreenDrop : 0;
      porCons_ = {
          b.widthAnchor().constraintEqualToConstant(size.width),
          b.heightAnchor().constraintEqualToConstant(size.height),
          leftAnchor().constraintEqualToAnchor(b.leftAnchor()),
          rightAnchor().constraintEqualToAnchor(b.rightAnchor()),
          b.centerYAnchor().constraintEqualToAnchor(centerYAnchor(), drop),
      };
    }
    ui::LayoutConstraint::activateConstraints(porCons_);
  } else {
    ui::LayoutConstraint::deactivateConstraints(porCons_);
    if (lanCons_.empty()) {
      lanCons_ = {
          b.widthAnchor().constraintEqualToConstant(size.width),
          b.heightAnchor().constraintEqualToConstant(size.height),
          topAnchor().constraintEqualToAnchor(b.topAnchor()),
          bottomAnchor().constraintEqualToAnchor(b.bottomAnchor()),
          b.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
      };
    }
    ui::LayoutConstraint::activateConstraints(lanCons_);
  }
}
