#pragma once

// The preview page: the photo the user just took, cropped to the viewfinder, with the viewfinder
// drawn over it, a hint below and the retake and continue buttons. It decides nothing itself: its
// back, retake and continue buttons run the callbacks the capture page sets. A host may register
// a subclass for module type 2 and override the layout hooks (what an override may leave out is
// said at loadSDKUI).

#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layout_constraint.h"
#include "screens/VEKOXUBaseViewController.h"
#include "screens/VEKOXUOverlayView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The page's parts are the component's own; a host subclass holds them but does not reach into them.
class VEKOXUNavBarView;
class VEKOXURetakeToolbar;

class VEKOXUPreviewImgController : public VEKOXUBaseViewController {
 public:
  using PageBlk = std::function<void(const std::shared_ptr<VEKOXUPreviewImgController>& page)>;

  void viewDidLoad() override;
  // Re-lays what has been built for the new orientation, through the layout hooks: the whole page
  // once it has had a layout pass (updateAdditionalViewsLayout), else the toolbar alone when it is
  // all there is (updateTakePhotoToolBarLayout). A turn builds nothing the page left out.
  void viewWillTransitionToSize(gfx::Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;

  // ---- Hooks for a host subclass ----

  // Builds the bar, the photo with its overlay, the hint and the toolbar, laid out for the
  // orientation the page comes up in. A subclass may override any hook and leave out what it
  // likes; the layout hooks place what has been built. Without the bar there is no back button,
  // without the toolbar no retake and continue; with neither shown, the user has no way out and
  // the flow ends at once with result 2 and a message that says so.
  virtual void loadSDKUI();
  // The hint shown with the photo; the caller adds it to the page.
  virtual ui::ViewPtr createBottomTipView();
  // Places photo and hint (when built) for the orientation, then the toolbar.
  virtual void updateAdditionalViewsLayout(bool portrait);
  // Makes the toolbar on the first call and places it for the orientation, beside the photo in
  // landscape (where the photo would be when there is none).
  virtual void updateTakePhotoToolBarLayout(bool portrait);

  // The three buttons; each does nothing while its callback is unset.
  void p_tapRetakeBtnAction();
  void p_tapContinueBtnAction();
  void p_tapNavBackBtnAction();

  // ---- Properties ----

  const gfx::ImagePtr& previewImage() const { return previewImage_; }
  // Shown at once when the page is already built.
  void setPreviewImage(gfx::ImagePtr image);
  const std::shared_ptr<VEKOXUNavBarView>& navBarView() const { return navBarView_; }
  const std::shared_ptr<ui::ImageView>& previewImgView() const { return imgView_; }
  const std::shared_ptr<VEKOXUOverlayView>& overlayView() const { return overlayView_; }
  const ui::ViewPtr& tipView() const { return bottomTipView_; }
  const std::shared_ptr<VEKOXURetakeToolbar>& retakeToolbar() const { return retakeToolbar_; }
  // The constraint sets built so far (empty until an orientation was first visited).
  const std::vector<ui::LayoutConstraintPtr>& imgPorCons() const { return imgPorCons_; }
  const std::vector<ui::LayoutConstraintPtr>& imgLanCons() const { return imgLanCons_; }
  const std::vector<ui::LayoutConstraintPtr>& btPorCons() const { return btPorCons_; }
  const std::vector<ui::LayoutConstraintPtr>& btLanCons() const { return btLanCons_; }
  const std::vector<ui::LayoutConstraintPtr>& tpToolBarPorCons() const { return tpToolBarPorCons_; }
  const std::vector<ui::LayoutConstraintPtr>& tpToolBarLanCons() const { return tpToolBarLanCons_; }

  PageBlk tapNavBackBtnBlk;
  PageBlk tapContinueBtnBlk;
  PageBlk tapRetakeBtnBlk;

 protected:
  // The orientation the page lays itself out for: the device's when the setting follows it.
  static bool portraitFromSettings();

 private:
  std::shared_ptr<VEKOXUPreviewImgController> self() {
    return std::static_pointer_cast<VEKOXUPreviewImgController>(shared_from_this());
  }
  void runBlk(const PageBlk& blk);
  void addNavBarView();
  void addImageView();
  // Puts the photo's and the hint's sets for the orientation on the working lists.
  void layOutPhotoAndHint(bool portrait);
  // Puts the set for the orientation on the on list and the other one, when built, on the off list.
  void switchConstraints(bool portrait, std::vector<ui::LayoutConstraintPtr>& por,
                         std::vector<ui::LayoutConstraintPtr>& lan, const std::function<void()>& buildPor,
                         const std::function<void()>& buildLan);

  std::shared_ptr<VEKOXUNavBarView> navBarView_;
  std::vector<ui::LayoutConstraintPtr> imgPorCons_;
  std::vector<ui::LayoutConstraintPtr> imgLanCons_;
  std::vector<ui::LayoutConstraintPtr> btPorCons_;
  std::vector<ui::LayoutConstraintPtr> btLanCons_;
  std::shared_ptr<ui::ImageView> imgView_;
  std::shared_ptr<VEKOXUOverlayView> overlayView_;
  ui::ViewPtr bottomTipView_;
  std::shared_ptr<VEKOXURetakeToolbar> retakeToolbar_;
  std::vector<ui::LayoutConstraintPtr> tpToolBarPorCons_;
  std::vector<ui::LayoutConstraintPtr> tpToolBarLanCons_;
  // Working lists of one layout pass; they exist once the page is built.
  std::optional<std::vector<ui::LayoutConstraintPtr>> allDeactiveCons_;
  std::optional<std::vector<ui::LayoutConstraintPtr>> allActiveCons_;
  gfx::ImagePtr previewImage_;
};
