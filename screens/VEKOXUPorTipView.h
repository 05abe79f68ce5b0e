#pragma once

// The built-in portrait scan tip: an icon above a centred text, the pair centred vertically in
// the tip. A hidden icon keeps its place, so the text always starts 64 points below the pair's top.

#include "trelis/VEKOXUDetectionDelegate.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

class VEKOXUPorTipView : public ui::View, public VEKOXUDetectionDelegate {
 public:
  VEKOXUPorTipView();

  // A warn code 0 to 4 shows its icon and text; any other code clears both.
  void oxuOnDetectionWarn(long warnCode) override;
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override;

  const std::shared_ptr<ui::ImageView>& iconImgView() const { return iconImgView_; }
  void setIconImgView(std::shared_ptr<ui::ImageView> view) { iconImgView_ = std::move(view); }
  const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  void setTextLabel(std::shared_ptr<ui::Label> label) { textLabel_ = std::move(label); }

 protected:
  void createSubviews();
  // The icon and the text in a plain view, styled from the UI settings.
  virtual ui::ViewPtr createContentView();

 private:
  void show(const char* iconName, const char* textKey);

  std::shared_ptr<ui::ImageView> iconImgView_;
  std::shared_ptr<ui::Label> textLabel_;
};
