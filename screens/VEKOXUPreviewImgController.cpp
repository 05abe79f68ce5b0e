/*
 * Builds the preview page shown after capture: a bar pinned to the top, the photo with an optional
 * overlay, a hint box and a retake/continue toolbar. Each movable view keeps one constraint set
 * per orientation, built on first need. updateAdditionalViewsLayout gathers the sets to drop and
 * to add into two lists, applies them in one pass, then places the toolbar separately. A size
 * transition reruns this with the orientation taken from settings. Taps reach the page through
 * weak captures and run the page's blocks with the page itself.
 */
#include "screens/VEKOXUPreviewImgController.h"

#include "common/VEKOXUCommUtil.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/ui/label.h"
#include "screens/VEKOXUScreenClasses.h"
#include "screens/VEKOXUScreenSettings.h"
#include "screens/VEKOXUViewfinderGeometry.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXURetakeToolbar.h"

namespace {

// The photo has the camera view's place on the capture page (VEKOXUViewfinderGeometry), so it fits
// the overlay's viewfinder; in portrait it lies below the bar instead, half a point taller.
constexpr double kPortraitAspectRounding = 0.5;
constexpr double kPortraitGapBelowBar = 30;
constexpr double kHintGapBelowPhoto = 16;
constexpr double kHintInsetInPhoto = 12;
constexpr double kHintTextInset = 8;
constexpr double kHintTextVerticalInset = 11;
constexpr double kBadgeSide = 16;
constexpr double kToolbarGapAbove = 20;
constexpr double kToolbarGapRight = 40;

void useAutoLayout(const ui::ViewPtr& view) { view->setTranslatesAutoresizingMaskIntoConstraints(false); }

}  // namespace

// With the setting on auto, the device's current orientation decides. Any fixed setting other than
// landscape counts as portrait.
bool VEKOXUPreviewImgController::portraitFromSettings() {
  const long setting = VEKTrelisInternalConfig::shareConfig()->orientationSetting();
  return setting == VEKTrelisOrientationAuto ? VEKOXUCommUtil::isPortraitOrientation()
                                             : setting != VEKTrelisOrientationLandscape;
}

void VEKOXUPreviewImgController::viewDidLoad() {
  // The base class loads first, and the page's views are built on top of it.
  VEKOXUBaseViewController::viewDidLoad();
  loadSDKUI();
}

void VEKOXUPreviewImgController::setPreviewImage(gfx::ImagePtr image) {
  previewImage_ = std::move(image);
  if (imgView_) imgView_->setImage(previewImage_);
}

void VEKOXUPreviewImgController::loadSDKUI() {
  // Both lists exist once this build has run, and viewWillTransitionToSize checks for them before
  // a full layout pass.
  allDeactiveCons_.emplace();
  allActiveCons_.emplace();
  addNavBarView();
  addImageView();
  auto tip = createBottomTipView();
  if (tip) {
    useAutoLayout(tip);
    view()->addSubview(tip);
  }
  // A null hint is stored as null, and the layout step then skips it.
  bottomTipView_ = tip;
  // Layout runs after every view is added, because the sets tie the photo to the bar and the hint
  // to the photo.
  updateAdditionalViewsLayout(portraitFromSettings());
}

void VEKOXUPreviewImgController::addNavBarView() {
  const auto settings = VEKOXUScreenSettings::uiConfig();
  auto page = view();
  navBarView_ = VEKOXUNavBarView::create();
  useAutoLayout(navBarView_);
  page->addSubview(navBarView_);
  ui::LayoutConstraint::activateConstraints({
      navBarView_->topAnchor().constraintEqualToAnchor(page->topAnchor()),
      navBarView_->leftAnchor().constraintEqualToAnchor(page->leftAnchor()),
      navBarView_->rightAnchor().constraintEqualToAnchor(page->rightAnchor()),
  });
  // An attributed title from settings wins over the page's plain title.
  if (settings->navBarAttrTitle()) {
    navBarView_->titleLabel()->setAttributedText(settings->navBarAttrTitle());
  } else {
    navBarView_->titleLabel()->setText(title());
  }
  // The page holds the bar, so a strong capture would form a cycle. A tap after the page is gone
  // does nothing.
  std::weak_ptr<VEKOXUPreviewImgController> weak = self();
  navBarView_->setTapBackBtnBlk([weak](const auto&) {
    if (auto owner = weak.lock()) owner->p_tapNavBackBtnAction();
  });
}

void VEKOXUPreviewImgController::addImageView() {
  imgView_ = std::make_shared<ui::ImageView>();
  useAutoLayout(imgView_);
  view()->addSubview(imgView_);
  // The overlay's class comes from the registry for the preview-overlay role. When that gives
  // nothing, the photo gets no overlay.
  overlayView_ = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypePreviewOverlay);
  if (overlayView_) {
    overlayView_->setBackgroundColor(gfx::Color::clear());
    // The band takes the page's background colour, so the photo's edge blends into the page.
    overlayView_->setMaskColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
    useAutoLayout(overlayView_);
    imgView_->addSubview(overlayView_);
    ui::LayoutConstraint::activateConstraints({
        overlayView_->topAnchor().constraintEqualToAnchor(imgView_->topAnchor()),
        overlayView_->leftAnchor().constraintEqualToAnchor(imgView_->leftAnchor()),
        overlayView_->bottomAnchor().constraintEqualToAnchor(imgView_->bottomAnchor()),
        overlayView_->rightAnchor().constraintEqualToAnchor(imgView_->rightAnchor()),
    });
  }
  // Shows any image set before loading; setPreviewImage keeps the view in step after that.
  imgView_->setImage(previewImage_);
}

ui::ViewPtr VEKOXUPreviewImgController::createBottomTipView() {
  const auto settings = VEKOXUScreenSettings::uiConfig();
  auto container = std::make_shared<ui::View>();
  container->setBackgroundColor(settings->previewPhotoTipBackgroundColor());
  container->layer()->setCornerRadius(2);
  container->setClipsToBounds(true);

  // The text anchors to the box's left edge, or to the badge's right edge when the badge is on,
  // keeping an 8-point gap in both cases.
  auto textLeftAnchor = container->leftAnchor();
  if (settings->previewPhotoTipLeftIconVisible()) {
    auto badge = std::make_shared<ui::Label>();
    badge->setText("i");
    badge->setFont(VEKOXUCommUtil::fontWithSize(14, false));
    badge->setTextColor(gfx::Color::white());
    badge->setTextAlignment(ui::TextAlignment::Center);
    badge->layer()->setCornerRadius(kBadgeSide / 2);
    badge->setClipsToBounds(true);
    badge->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xAEBAB5, 1.0));
    useAutoLayout(badge);
    container->addSubview(badge);
    ui::LayoutConstraint::activateConstraints({
        badge->leftAnchor().constraintEqualToAnchor(container->leftAnchor(), kHintTextInset),
        badge->widthAnchor().constraintEqualToConstant(kBadgeSide),
        badge->heightAnchor().constraintEqualToConstant(kBadgeSide),
        badge->centerYAnchor().constraintEqualToAnchor(container->centerYAnchor()),
    });
    textLeftAnchor = badge->rightAnchor();
  }

  auto text = std::make_shared<ui::Label>();
  text->setNumberOfLines(0);
  // Attributed text from settings carries its own styling, so only the plain localised text gets a
  // font and colour here.
  if (settings->previewPhotoTipAttrText()) {
    text->setAttributedText(settings->previewPhotoTipAttrText());
  } else {
    text->setText(VEKOXUCommUtil::localStrForKey("oxu_take_photo_ensure").value_or(""));
    text->setFont(VEKOXUCommUtil::fontWithSize(14, false));
    text->setTextColor(settings->previewPhotoTipTextColor());
  }
  useAutoLayout(text);
  container->addSubview(text);
  // These insets size the box: 8 points left and right, and 11 above and below the wrapped text.
  ui::LayoutConstraint::activateConstraints({
      text->leftAnchor().constraintEqualToAnchor(textLeftAnchor, kHintTextInset),
      text->topAnchor().constraintEqualToAnchor(container->topAnchor(), kHintTextVerticalInset),
      text->rightAnchor().constraintEqualToAnchor(container->rightAnchor(), -kHintTextInset),
      text->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor(), -kHintTextVerticalInset),
  });
  return container;
}

// Only queues changes: the other orientation's set is marked for deactivation and this one's for
// activation, with this set built first when it is empty. A builder that leaves its set empty adds
// nothing.
void VEKOXUPreviewImgController::switchConstraints(bool portrait, std::vector<ui::LayoutConstraintPtr>& por,
                                                   std::vector<ui::LayoutConstraintPtr>& lan,
                                                   const std::function<void()>& buildPor,
                                                   const std::function<void()>& buildLan) {
  auto& on = portrait ? por : lan;
  const auto& off = portrait ? lan : por;
  allDeactiveCons_->insert(allDeactiveCons_->end(), off.begin(), off.end());
  // on refers to the member set itself, so the builder's assignment is seen by the insert below.
  if (on.empty()) (portrait ? buildPor : buildLan)();
  allActiveCons_->insert(allActiveCons_->end(), on.begin(), on.end());
}

void VEKOXUPreviewImgController::updateAdditionalViewsLayout(bool portrait) {
  if (!allDeactiveCons_) allDeactiveCons_.emplace();
  if (!allActiveCons_) allActiveCons_.emplace();
  // The lists are cleared on each pass, so a set queued for an earlier orientation is not applied
  // again.
  allDeactiveCons_->clear();
  allActiveCons_->clear();
  // A subclass's build may have left the photo out (the bar and the photo come together).
  if (imgView_) layOutPhotoAndHint(portrait);
  // Deactivation comes first, so the old set is off before the new one turns on.
  ui::LayoutConstraint::deactivateConstraints(*allDeactiveCons_);
  ui::LayoutConstraint::activateConstraints(*allActiveCons_);
  // The toolbar toggles its own sets directly rather than through the lists.
  updateTakePhotoToolBarLayout(portrait);
}

void VEKOXUPreviewImgController::layOutPhotoAndHint(bool portrait) {
  auto page = view();
  // The builders capture these references and run at once inside switchConstraints, while they are
  // still valid.
  auto& image = *imgView_;
  switchConstraints(
      portrait, imgPorCons_, imgLanCons_,
      [&] {
        // The width is a share of the page's width from the viewfinder geometry, and the height is
        // that width times the portrait aspect plus half a point.
        const double multiplier = VEKOXUViewfinderGeometry::portraitWidthMultiplier();
        imgPorCons_ = {
            image.topAnchor().constraintEqualToAnchor(navBarView_->bottomAnchor(), kPortraitGapBelowBar),
            image.widthAnchor().constraintEqualToAnchor(page->widthAnchor(), multiplier, 0),
            image.heightAnchor().constraintEqualToAnchor(image.widthAnchor(), VEKOXUViewfinderGeometry::kPortraitAspect,
                                                         kPortraitAspectRounding),
            image.centerXAnchor().constraintEqualToAnchor(page->centerXAnchor()),
        };
      },
      [&] { imgLanCons_ = VEKOXUViewfinderGeometry::landscapeConstraints(image, *page); });
  // Without a hint view this step is skipped and its sets stay empty.
  if (bottomTipView_) {
    auto& tip = *bottomTipView_;
    switchConstraints(
        portrait, btPorCons_, btLanCons_,
        [&] {
          btPorCons_ = {
              tip.topAnchor().constraintEqualToAnchor(image.bottomAnchor(), kHintGapBelowPhoto),
              tip.leftAnchor().constraintEqualToAnchor(image.leftAnchor()),
              tip.rightAnchor().constraintEqualToAnchor(image.rightAnchor()),
              tip.centerXAnchor().constraintEqualToAnchor(page->centerXAnchor()),
          };
        },
        [&] {
          // As far in from the photo's sides as it is up from its bottom, the hint stays clear of
          // the viewfinder's corner marks.
          btLanCons_ = {
              tip.bottomAnchor().constraintEqualToAnchor(image.bottomAnchor(), -kHintInsetInPhoto),
              tip.centerXAnchor().constraintEqualToAnchor(page->centerXAnchor()),
              tip.leftAnchor().constraintGreaterThanOrEqualToAnchor(image.leftAnchor(), kHintInsetInPhoto),
              tip.rightAnchor().constraintLessThanOrEqualToAnchor(image.rightAnchor(), -kHintInsetInPhoto),
          };
        });
  }
}

// Creates the toolbar on the first call, then swaps its two sets. The old orientation's set is
// deactivated only when the orientation actually changed.
void VEKOXUPreviewImgController::updateTakePhotoToolBarLayout(bool portrait) {
  auto page = view();
  if (!retakeToolbar_) {
    retakeToolbar_ = std::make_shared<VEKOXURetakeToolbar>(portrait);
    useAutoLayout(retakeToolbar_);
    page->addSubview(retakeToolbar_);
    std::weak_ptr<VEKOXUPreviewImgController> weak = self();
    retakeToolbar_->setTapRetakeBtnBlk([weak](const auto&) {
      if (auto owner = weak.lock()) owner->p_tapRetakeBtnAction();
    });
    retakeToolbar_->setTapContinueBtnBlk([weak](const auto&) {
      if (auto owner = weak.lock()) owner->p_tapContinueBtnAction();
    });
  }
  // Read before setPortrait, so a real change can be detected.
  const bool wasPortrait = retakeToolbar_->isPortrait();
  retakeToolbar_->setPortrait(portrait);
  auto& toolbar = *retakeToolbar_;
  if (portrait) {
    if (!wasPortrait) ui::LayoutConstraint::deactivateConstraints(tpToolBarLanCons_);
    if (tpToolBarPorCons_.empty()) {
      // One padding ratio, not one per side: the buttons reach further out than the photo.
      const float multiplier = 1.0f - VEKTrelisInternalConfig::shareConfig()->edgeLRPaddingRatio();
      auto bottom = VEKOXUCommUtil::bottomContraintOf(&toolbar, page.get(), -kToolbarGapAbove);
      // At low priority, the 20-point gap above the page's bottom is the constraint that gives way
      // under a conflict.
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      tpToolBarPorCons_ = {
          toolbar.widthAnchor().constraintEqualToAnchor(page->widthAnchor(), multiplier, 0),
          toolbar.centerXAnchor().constraintEqualToAnchor(page->centerXAnchor()),
          bottom,
      };
    }
    ui::LayoutConstraint::activateConstraints(tpToolBarPorCons_);
    return;
  }
  if (wasPortrait) ui::LayoutConstraint::deactivateConstraints(tpToolBarPorCons_);
  // In landscape the toolbar sits 40 points in from the right edge and matches the photo's height
  // and vertical centre.
  if (tpToolBarLanCons_.empty()) {
    // Without a photo, where the photo would be.
    tpToolBarLanCons_ = {
        imgView_ ? toolbar.heightAnchor().constraintEqualToAnchor(imgView_->heightAnchor())
                 : toolbar.heightAnchor().constraintEqualToAnchor(page->heightAnchor(), 1.0,
                                                                  -VEKOXUViewfinderGeometry::kLandscapeHeightLess),
        VEKOXUCommUtil::rightContraintOf(&toolbar, page.get(), -kToolbarGapRight),
        imgView_ ? toolbar.centerYAnchor().constraintEqualToAnchor(imgView_->centerYAnchor())
                 : toolbar.centerYAnchor().constraintEqualToAnchor(page->centerYAnchor(),
                                                                   VEKOXUViewfinderGeometry::kLandscapeCentreBelow),
    };
  }
  ui::LayoutConstraint::activateConstraints(tpToolBarLanCons_);
}

void VEKOXUPreviewImgController::viewWillTransitionToSize(
    gfx::Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
  // Through the hooks, so a subclass's placement is kept, and only over what exists: a full pass
  // would give a toolbar to a page built without any.
  const bool portrait = portraitFromSettings();
  // A full pass runs only when both lists exist. Otherwise only an existing toolbar is moved.
  if (allDeactiveCons_ && allActiveCons_) {
    updateAdditionalViewsLayout(portrait);
    // Redrawn because the overlay draws its band for its own bounds, which change with the photo's
    // size.
    if (overlayView_) overlayView_->setNeedsDisplay();
  } else if (retakeToolbar_) {
    updateTakePhotoToolBarLayout(portrait);
  }
  VEKOXUBaseViewController::viewWillTransitionToSize(size, coordinator);
}

// A null block is skipped, and each block receives the page itself.
void VEKOXUPreviewImgController::runBlk(const PageBlk& blk) {
  if (blk) blk(self());
}

void VEKOXUPreviewImgController::p_tapRetakeBtnAction() { runBlk(tapRetakeBtnBlk); }
void VEKOXUPreviewImgController::p_tapContinueBtnAction() { runBlk(tapContinueBtnBlk); }
void VEKOXUPreviewImgController::p_tapNavBackBtnAction() { runBlk(tapNavBackBtnBlk); }
