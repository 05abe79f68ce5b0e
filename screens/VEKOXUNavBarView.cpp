#include "screens/VEKOXUNavBarView.h"

#include "common/VEKOXUCommUtil.h"
#include "screens/VEKOXUControlImages.h"
#include "screens/VEKOXUFittingLabel.h"

namespace {

constexpr double kSideMargin = 21;
constexpr double kItemSpacing = 28;
constexpr gfx::Size kBackTouchSize{44, 40};
// A title too long for the room between the back button and the items first gives up its place
// in the middle, then shrinks down to this share of its size on one line, then takes a second
// line (shrinking as far again if it must), and only then is cut. Two lines of the title's font
// fit the bar's height.
constexpr double kTitleMinimumScale = 0.7;
constexpr long kTitleLines = 2;
constexpr ui::LayoutPriority kTitleCentringPriority = 500;

}  // namespace

std::shared_ptr<VEKOXUNavBarView> VEKOXUNavBarView::create(const gfx::Rect& frame) {
  auto bar = std::make_shared<VEKOXUNavBarView>(frame);
  std::weak_ptr<VEKOXUNavBarView> weakBar = bar;
  bar->backBtn_->addTarget(
      [weakBar](const std::shared_ptr<ui::Control>& sender) {
        if (auto strong = weakBar.lock()) {
          strong->tapBtnAction(sender);
        }
      },
      ui::kControlEventTouchUpInside);
  return bar;
}

VEKOXUNavBarView::VEKOXUNavBarView(const gfx::Rect& frame) : ui::View(frame) { build(); }

void VEKOXUNavBarView::build() {
  backBtn_ = std::make_shared<VEKOXUExtButton>();
  backBtn_->setTouchExtSize(kBackTouchSize);
  auto backImage = VEKOXUCommUtil::imgWithName(VEKOXUControlImages::kBackImageName);
  backBtn_->setImage(backImage, ui::kControlStateNormal);
  backBtn_->setTranslatesAutoresizingMaskIntoConstraints(false);

  titleLabel_ = std::make_shared<VEKOXUFittingLabel>(kTitleMinimumScale);
  titleLabel_->setFont(VEKOXUCommUtil::fontWithSize(18, true));
  titleLabel_->setTextColor(VEKOXUCommUtil::colorWithHexRGB(0x333333, 1.0));
  titleLabel_->setNumberOfLines(kTitleLines);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);

  contentView_ = std::make_shared<ui::View>();
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView_->addSubview(backBtn_);
  contentView_->addSubview(titleLabel_);
  addSubview(contentView_);

  // A host override may take the back image away; the button then has no size but stays in place.
  const gfx::Size backSize = backImage ? backImage->size() : gfx::Size{0, 0};
  auto titleCentreX = titleLabel_->centerXAnchor().constraintEqualToAnchor(contentView_->centerXAnchor());
  titleCentreX->setPriority(kTitleCentringPriority);
  ui::LayoutConstraint::activateConstraints({
      backBtn_->widthAnchor().constraintEqualToConstant(backSize.width),
      backBtn_->heightAnchor().constraintEqualToConstant(backSize.height),
      backBtn_->leftAnchor().constraintEqualToAnchor(contentView_->leftAnchor(), kSideMargin),
      backBtn_->centerYAnchor().constraintEqualToAnchor(contentView_->centerYAnchor()),
      titleLabel_->leftAnchor().constraintGreaterThanOrEqualToAnchor(backBtn_->rightAnchor(), kSideMargin),
      // With no items pushed (the preview page) the title still keeps the bar's margin on the
      // right, as the back button keeps it on the left, instead of running to the screen's edge.
      titleLabel_->rightAnchor().constraintLessThanOrEqualToAnchor(contentView_->rightAnchor(), -kSideMargin),
      titleCentreX,
      titleLabel_->centerYAnchor().constraintEqualToAnchor(contentView_->centerYAnchor()),
      VEKOXUCommUtil::topContraintOf(contentView_.get(), this, 0),
      VEKOXUCommUtil::leftContraintOf(contentView_.get(), this, 0),
      VEKOXUCommUtil::rightContraintOf(contentView_.get(), this, 0),
      contentView_->heightAnchor().constraintEqualToConstant(kContentHeight),
      bottomAnchor().constraintEqualToAnchor(contentView_->bottomAnchor()),
  });
}

void VEKOXUNavBarView::pushBarItem(const ui::ViewPtr& item, double /*marginRight*/) {
  if (!item) {
    return;
  }
  item->setTranslatesAutoresizingMaskIntoConstraints(false);
  contentView_->addSubview(item);
  auto centre = item->centerYAnchor().constraintEqualToAnchor(contentView_->centerYAnchor());
  ui::LayoutConstraintPtr right;
  if (barItems_ && !barItems_->empty()) {
    right = item->rightAnchor().constraintEqualToAnchor(barItems_->back()->leftAnchor(), -kItemSpacing);
  } else {
    if (!barItems_) {
      barItems_.emplace();
    }
    right = item->rightAnchor().constraintEqualToAnchor(contentView_->rightAnchor(), -kSideMargin);
  }
  if (titleRightConstraint_) {
    titleRightConstraint_->setActive(false);
  }
  titleRightConstraint_ =
      titleLabel_->rightAnchor().constraintLessThanOrEqualToAnchor(item->leftAnchor(), -kSideMargin);
  ui::LayoutConstraint::activateConstraints({centre, right, titleRightConstraint_});
  barItems_->push_back(item);
}

void VEKOXUNavBarView::tapBtnAction(const std::shared_ptr<ui::Control>& sender) {
  if (sender && sender == backBtn_ && tapBackBtnBlk_) {
    tapBackBtnBlk_(std::static_pointer_cast<VEKOXUNavBarView>(shared_from_this()));
  }
}
