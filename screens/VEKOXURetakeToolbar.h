#pragma once

// The preview page's two buttons, "retake" and "continue": side by side as a row in portrait,
// image-above-title buttons in a column in landscape. Each layout is built once and swapped in on
// rotation; taps are reported through the two callbacks.

#include "platform/ui/button.h"
#include "platform/ui/stack_view.h"

#include <functional>
#include <memory>
#include <vector>

class VEKOXURetakeToolbar : public ui::View {
 public:
  using TapBlk = std::function<void(const std::shared_ptr<ui::Control>& button)>;

  // No content until the first setPortrait.
  explicit VEKOXURetakeToolbar(bool portrait);

  void setPortrait(bool portrait);
  bool isPortrait() const { return portrait_; }
  void tapRetakeBtn(const std::shared_ptr<ui::Control>& button);
  void tapContinueBtn(const std::shared_ptr<ui::Control>& button);

  const TapBlk& tapContinueBtnBlk() const { return tapContinueBtnBlk_; }
  void setTapContinueBtnBlk(TapBlk blk) { tapContinueBtnBlk_ = std::move(blk); }
  const TapBlk& tapRetakeBtnBlk() const { return tapRetakeBtnBlk_; }
  void setTapRetakeBtnBlk(TapBlk blk) { tapRetakeBtnBlk_ = std::move(blk); }

  const std::shared_ptr<ui::StackView>& porStackView() const { return porStackView_; }
  const std::shared_ptr<ui::StackView>& lanStackView() const { return lanStackView_; }

 private:
  // Wires the two buttons to the tap operations and stacks them, pinned to the toolbar's edges.
  std::shared_ptr<ui::StackView> makeStack(const std::shared_ptr<ui::Button>& retake,
                                           const std::shared_ptr<ui::Button>& cont);
  void show(const std::shared_ptr<ui::StackView>& stack, std::vector<ui::LayoutConstraintPtr>& cons);
  void hide(const std::shared_ptr<ui::StackView>& stack, const std::vector<ui::LayoutConstraintPtr>& cons);

  std::shared_ptr<ui::StackView> porStackView_;
  std::shared_ptr<ui::StackView> lanStackView_;
  std::vector<ui::LayoutConstraintPtr> porCons_;
  std::vector<ui::LayoutConstraintPtr> lanCons_;
  bool portrait_ = false;
  TapBlk tapContinueBtnBlk_;
  TapBlk tapRetakeBtnBlk_;
};
