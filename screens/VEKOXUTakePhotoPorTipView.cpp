/*
 * Builds the built-in portrait hint. The background colour comes from the host's settings. When
 * the host shows the icon, a 30-point square image sits 11 points from the left, centred top to
 * bottom, and the text starts 11 points right of it; otherwise the text starts 11 points in from
 * the view's own left. The label is pinned 11 points inside the top, bottom and right, so the
 * view's height is the wrapped text's height plus 22.
 */
#include "screens/VEKOXUTakePhotoPorTipView.h"

#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoTipText.h"

#include "common/VEKOXUCommUtil.h"

namespace {

constexpr double kInset = 11;
constexpr double kIconSide = 30;

}  // namespace

VEKOXUTakePhotoPorTipView::VEKOXUTakePhotoPorTipView() : ui::View(gfx::Rect{}) {
  auto settings = VEKOXUScreenSettings::uiConfig();
  setBackgroundColor(settings->takePhotoTipBackgroundColor());

  ui::LayoutAnchor leading = leftAnchor();
  if (settings->takePhotoTipLeftIconVisible()) {
    iconView_ = std::make_shared<ui::ImageView>(VEKOXUCommUtil::imgWithName("oxu_take_photo_tip"));
    iconView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(iconView_);
    ui::LayoutConstraint::activateConstraints({
        iconView_->centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
        iconView_->leftAnchor().constraintEqualToAnchor(leftAnchor(), kInset),
        iconView_->widthAnchor().constraintEqualToConstant(kIconSide),
        iconView_->heightAnchor().constraintEqualToConstant(kIconSide),
    });
    // The text's left pin follows the icon when there is one, so the text never runs under it.
    leading = iconView_->rightAnchor();
  }

  textLabel_ = std::make_shared<ui::Label>();
  textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // With no line limit, a long hint wraps instead of being cut, and the view grows with it.
  textLabel_->setNumberOfLines(0);
  VEKOXUTakePhotoTipText::apply(*textLabel_, 14, true);
  addSubview(textLabel_);
  ui::LayoutConstraint::activateConstraints({
      textLabel_->topAnchor().constraintEqualToAnchor(topAnchor(), kInset),
      textLabel_->leftAnchor().constraintEqualToAnchor(leading, kInset),
      textLabel_->bottomAnchor().constraintEqualToAnchor(bottomAnchor(), -kInset),
      textLabel_->rightAnchor().constraintEqualToAnchor(rightAnchor(), -kInset),
  });
}
