/*
 * Builds the landscape take-photo hint band. It has a background in the configured colour, a
 * content view inset 22 points at the sides and 5 at top and bottom, an optional round "!" badge
 * at the content's left, and a text label of any number of lines that takes the remaining width.
 * The text's left edge follows the badge when there is one, and the content view's left edge
 * otherwise, always 9 points further in.
 */
#include "screens/VEKOXUTakePhotoLanTipView.h"

#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUTakePhotoTipText.h"

#include "common/VEKOXUCommUtil.h"

namespace {

constexpr double kSideInset = 22;
constexpr double kVerticalInset = 5;
// The badge is a circle: its corner radius is half this side, 7 points.
constexpr double kBadgeSide = 14;
constexpr double kBadgeToText = 9;

}  // namespace

VEKOXUTakePhotoLanTipView::VEKOXUTakePhotoLanTipView() : ui::View(gfx::Rect{}) {
  auto settings = VEKOXUScreenSettings::uiConfig();
  setBackgroundColor(settings->takePhotoTipBackgroundColor());

  contentView_ = std::make_shared<ui::View>();
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(contentView_);
  ui::LayoutConstraint::activateConstraints({
      contentView_->leftAnchor().constraintEqualToAnchor(leftAnchor(), kSideInset),
      contentView_->rightAnchor().constraintEqualToAnchor(rightAnchor(), -kSideInset),
      contentView_->topAnchor().constraintEqualToAnchor(topAnchor(), kVerticalInset),
      contentView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor(), -kVerticalInset),
  });

  // leading is where the text starts: it moves to the badge's right edge only when the badge is
  // shown, so without a badge the text begins 9 points into the content view.
  ui::LayoutAnchor leading = contentView_->leftAnchor();
  if (settings->takePhotoTipLeftIconVisible()) {
    badgeLabel_ = std::make_shared<ui::Label>();
    badgeLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    badgeLabel_->setText("!");
    badgeLabel_->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0x30B043, 1.0));
    badgeLabel_->setTextColor(gfx::Color::white());
    badgeLabel_->setTextAlignment(ui::TextAlignment::Center);
    badgeLabel_->layer()->setCornerRadius(kBadgeSide / 2);
    // Clipping makes the corner radius cut the green background into a circle.
    badgeLabel_->setClipsToBounds(true);
    badgeLabel_->setFont(VEKOXUCommUtil::fontWithSize(13, false));
    contentView_->addSubview(badgeLabel_);
    ui::LayoutConstraint::activateConstraints({
        badgeLabel_->leftAnchor().constraintEqualToAnchor(contentView_->leftAnchor()),
        badgeLabel_->widthAnchor().constraintEqualToConstant(kBadgeSide),
        badgeLabel_->heightAnchor().constraintEqualToConstant(kBadgeSide),
        badgeLabel_->centerYAnchor().constraintEqualToAnchor(contentView_->centerYAnchor()),
        // The band holds the badge whole even when the text beside it is empty.
        contentView_->heightAnchor().constraintGreaterThanOrEqualToConstant(kBadgeSide),
    });
    leading = badgeLabel_->rightAnchor();
  }

  textLabel_ = std::make_shared<ui::Label>();
  textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // One line when the owner leaves room for it; the take-photo screen keeps the hint inside the
  // viewfinder, where a long text takes a second line rather than being cut.
  textLabel_->setNumberOfLines(0);
  VEKOXUTakePhotoTipText::apply(*textLabel_, 14, false);
  contentView_->addSubview(textLabel_);
  // Pinning the text to the content's top and bottom makes the band's height follow the text: one
  // line gives the line height plus 10 points, and a badge keeps the content at least 14 points
  // tall.
  ui::LayoutConstraint::activateConstraints({
      textLabel_->leftAnchor().constraintEqualToAnchor(leading, kBadgeToText),
      textLabel_->rightAnchor().constraintEqualToAnchor(contentView_->rightAnchor()),
      textLabel_->topAnchor().constraintEqualToAnchor(contentView_->topAnchor()),
      textLabel_->bottomAnchor().constraintEqualToAnchor(contentView_->bottomAnchor()),
  });
}
