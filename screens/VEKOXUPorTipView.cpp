/*
 * Builds the portrait scan tip from an icon placed over a wrapping text, and updates both from
 * detection callbacks. A warn code is looked up in the scan tip table, and success shows the
 * table's success entry.
 */
#include "screens/VEKOXUPorTipView.h"

#include "screens/VEKOXUScanTipTable.h"
#include "screens/VEKOXUScreenSettings.h"

#include "common/VEKOXUCommUtil.h"

namespace {

constexpr double kIconSide = 50;
constexpr double kIconToText = 14;
constexpr double kTextSideInset = 20;

}  // namespace

VEKOXUPorTipView::VEKOXUPorTipView() : ui::View(gfx::Rect{}) { createSubviews(); }

void VEKOXUPorTipView::createSubviews() {
  auto content = createContentView();
  content->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(content);
  // Only left, right and the vertical centre are pinned. The content's height comes from what is
  // stacked inside it.
  auto centre = content->centerYAnchor().constraintEqualToAnchor(centerYAnchor());
  centre->setPriority(ui::kLayoutPriorityDefaultLow);
  ui::LayoutConstraint::activateConstraints({
      content->leftAnchor().constraintEqualToAnchor(leftAnchor()),
      content->rightAnchor().constraintEqualToAnchor(rightAnchor()),
      centre,
  });
}

ui::ViewPtr VEKOXUPorTipView::createContentView() {
  auto settings = VEKOXUScreenSettings::uiConfig();
  auto content = std::make_shared<ui::View>();

  iconImgView_ = std::make_shared<ui::ImageView>();
  iconImgView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The icon is hidden rather than left out, so its 50-point square still sits between the top and
  // the text.
  iconImgView_->setHidden(!settings->tipIconVisible());
  content->addSubview(iconImgView_);

  textLabel_ = std::make_shared<ui::Label>();
  textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  textLabel_->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  textLabel_->setTextColor(settings->primaryTextColor());
  textLabel_->setNumberOfLines(0);
  textLabel_->setTextAlignment(ui::TextAlignment::Center);
  content->addSubview(textLabel_);

  // The icon is centred and only bounded by the content's edges, while the text is inset 20 points
  // on each side. The content's bottom follows the text's bottom, so the wrapped text sets the
  // content's height.
  ui::LayoutConstraint::activateConstraints({
      iconImgView_->topAnchor().constraintEqualToAnchor(content->topAnchor()),
      iconImgView_->widthAnchor().constraintEqualToConstant(kIconSide),
      iconImgView_->heightAnchor().constraintEqualToConstant(kIconSide),
      iconImgView_->centerXAnchor().constraintEqualToAnchor(content->centerXAnchor()),
      iconImgView_->leftAnchor().constraintGreaterThanOrEqualToAnchor(content->leftAnchor()),
      iconImgView_->rightAnchor().constraintLessThanOrEqualToAnchor(content->rightAnchor()),
      textLabel_->topAnchor().constraintEqualToAnchor(iconImgView_->bottomAnchor(), kIconToText),
      textLabel_->leftAnchor().constraintEqualToAnchor(content->leftAnchor(), kTextSideInset),
      textLabel_->rightAnchor().constraintEqualToAnchor(content->rightAnchor(), -kTextSideInset),
      content->bottomAnchor().constraintEqualToAnchor(textLabel_->bottomAnchor()),
  });
  return content;
}

void VEKOXUPorTipView::show(const char* iconName, const char* textKey) {
  // A null name or key clears the image or text. A key with no localised string shows an empty
  // text.
  iconImgView_->setImage(iconName ? VEKOXUCommUtil::imgWithName(iconName) : nullptr);
  textLabel_->setText(textKey ? VEKOXUCommUtil::localStrForKey(textKey).value_or("") : "");
}

void VEKOXUPorTipView::oxuOnDetectionWarn(long warnCode) {
  // An unknown code gives no entry, so both arguments are null and show clears the icon and the
  // text.
  auto tip = VEKOXUScanTipTable::tipForWarnCode(warnCode);
  show(tip ? tip->iconName : nullptr, tip ? tip->textKey : nullptr);
}

void VEKOXUPorTipView::oxuOnDetectionSucceed(const gfx::ImagePtr& /*image*/) {
  // The success name serves as both the icon name and the text key.
  show(VEKOXUScanTipTable::kSuccessName, VEKOXUScanTipTable::kSuccessName);
}
