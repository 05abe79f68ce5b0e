#pragma once

// The bar at the top of the capture and preview pages: a back button on the left, a centred title
// and items pushed in from the right. The bar is its safe-area top inset plus 44 points high; the
// pages pin its top, left and right.

#include "screens/VEKOXUExtButton.h"

#include "platform/ui/label.h"
#include "platform/ui/view.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VEKOXUNavBarView : public ui::View {
 public:
  using TapBackBtnBlk = std::function<void(const std::shared_ptr<VEKOXUNavBarView>& bar)>;

  static constexpr double kContentHeight = 44;

  // Builds the bar; use create() so that the back button can reach the bar.
  static std::shared_ptr<VEKOXUNavBarView> create(const gfx::Rect& frame = {});
  explicit VEKOXUNavBarView(const gfx::Rect& frame);

  // Adds an item at the right end, 21 points from the edge for the first and 28 points left of the
  // previous one after; the title stays 21 points clear of the left-most item. nullptr is ignored;
  // marginRight has no effect (kept for callers that pass one).
  void pushBarItem(const ui::ViewPtr& item, double marginRight = 0);
  // The back button's action: runs tapBackBtnBlk when the sender is the back button.
  void tapBtnAction(const std::shared_ptr<ui::Control>& sender);

  const std::shared_ptr<VEKOXUExtButton>& backBtn() const { return backBtn_; }
  void setBackBtn(std::shared_ptr<VEKOXUExtButton> button) { backBtn_ = std::move(button); }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
  // Pushed items in push order; nullopt before the first push.
  const std::optional<std::vector<ui::ViewPtr>>& barItems() const { return barItems_; }
  void setBarItems(std::optional<std::vector<ui::ViewPtr>> items) { barItems_ = std::move(items); }
  const TapBackBtnBlk& tapBackBtnBlk() const { return tapBackBtnBlk_; }
  void setTapBackBtnBlk(TapBackBtnBlk blk) { tapBackBtnBlk_ = std::move(blk); }

  const ui::ViewPtr& contentView() const { return contentView_; }

 private:
  void build();

  ui::ViewPtr contentView_;
  ui::LayoutConstraintPtr titleRightConstraint_;
  std::shared_ptr<VEKOXUExtButton> backBtn_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::optional<std::vector<ui::ViewPtr>> barItems_;
  TapBackBtnBlk tapBackBtnBlk_;
};
