/*
 * Shows a scan tip as centred white text on a rounded band; the colour and the text key come from
 * the tip table by warn code. The label is pinned inside the band by constraints, so the band's
 * size follows the text.
 */
#include "screens/VEKOXULanTipView.h"

#include "screens/VEKOXUScanTipTable.h"

#include "common/VEKOXUCommUtil.h"

namespace {

constexpr double kVerticalInset = 5;
constexpr double kHorizontalInset = 13;

}  // namespace

VEKOXULanTipView::VEKOXULanTipView() : ui::View(gfx::Rect{}) {
  layer()->setCornerRadius(2);
  createSubviews();
}

void VEKOXULanTipView::createSubviews() {
  label_ = std::make_shared<ui::Label>();
  label_->setTranslatesAutoresizingMaskIntoConstraints(false);
  label_->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  label_->setTextColor(gfx::Color::white());
  label_->setNumberOfLines(0);
  label_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(label_);
  // The insets are 5 points at the top and bottom and 13 at the sides; the right and bottom
  // constants are negative because they point into the band.
  ui::LayoutConstraint::activateConstraints({
      label_->topAnchor().constraintEqualToAnchor(topAnchor(), kVerticalInset),
      label_->leftAnchor().constraintEqualToAnchor(leftAnchor(), kHorizontalInset),
      label_->rightAnchor().constraintEqualToAnchor(rightAnchor(), -kHorizontalInset),
      label_->bottomAnchor().constraintEqualToAnchor(bottomAnchor(), -kVerticalInset),
  });
}

void VEKOXULanTipView::oxuOnDetectionWarn(long warnCode) {
  auto tip = VEKOXUScanTipTable::tipForWarnCode(warnCode);
  if (!tip) {
    label_->setText("");
    return;
  }
  setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(tip->bandRGB, VEKOXUScanTipTable::kBandAlpha));
  // A key with no localised string shows empty text, not the key itself.
  label_->setText(VEKOXUCommUtil::localStrForKey(tip->textKey).value_or(""));
}

void VEKOXULanTipView::oxuOnDetectionSucceed(const gfx::ImagePtr& /*image*/) {
  label_->setText(VEKOXUCommUtil::localStrForKey(VEKOXUScanTipTable::kSuccessName).value_or(""));
}
