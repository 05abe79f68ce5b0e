#include "screens/VEKOXUTakePhotoButton.h"

#include "common/VEKOXUCommUtil.h"
#include "screens/VEKOXUControlImages.h"
#include "screens/VEKOXUSmallScreen.h"

namespace {
constexpr double kSmallScreenDrop = 20;
// Both below what keeps a text from being squeezed: where the owner keeps the shutter below a
// hint, the shutter leaves its place in the band, and then its distance to the band's bottom,
// rather than the hint lose a line.
constexpr ui::LayoutPriority kPlaceInBandPriority = 500;
constexpr ui::LayoutPriority kOffTheBottomPriority = 600;
}  // namespace

VEKOXUTakePhotoButton::VEKOXUTakePhotoButton(bool portrait) : ui::View(gfx::Rect{}) {
  button_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button_->setImage(VEKOXUCommUtil::imgWithName(VEKOXUControlImages::kShutterImageName), ui::kControlStateNormal);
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
      // The place in the band (lower by the drop on a small screen) gives way where the band is
      // too short for it: the shutter stays inside its band, and while it can no closer to its
      // bottom than the drop.
      const double drop = VEKOXUIsSmallScreen() ? kSmallScreenDrop : 0;
      auto lowered = b.centerYAnchor().constraintEqualToAnchor(centerYAnchor(), drop);
      lowered->setPriority(kPlaceInBandPriority);
      auto offTheBottom = b.bottomAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor(), -drop);
      offTheBottom->setPriority(kOffTheBottomPriority);
      porCons_ = {
          b.widthAnchor().constraintEqualToConstant(size.width),
          b.heightAnchor().constraintEqualToConstant(size.height),
          leftAnchor().constraintEqualToAnchor(b.leftAnchor()),
          rightAnchor().constraintEqualToAnchor(b.rightAnchor()),
          lowered,
          offTheBottom,
          b.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor()),
          b.bottomAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor()),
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
