#pragma once

// A button with a title, title colour, image and background image per state (normal,
// highlighted, selected, disabled; a state without its own value shows the normal one), title
// and image insets, and touch-up-inside actions. Image and title sit side by side: each element
// takes its place in the pair (image first) with the pair centred in the content area less that
// element's own insets, so insets shift one element without moving the other, and negative ones
// let them overlap or stack. Where the pair does not fit, the title gives way (it is cut to the
// width the image leaves). Its title label and image view are real subviews.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace ui {

enum class ButtonType { Custom = 0, System = 1 };

class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(std::optional<gfx::Color> color, unsigned state);
  std::optional<gfx::Color> titleColorForState(unsigned state) const;
  void setImage(gfx::ImagePtr image, unsigned state);
  gfx::ImagePtr imageForState(unsigned state) const;
  void setBackgroundImage(gfx::ImagePtr image, unsigned state);
  gfx::ImagePtr backgroundImageForState(unsigned state) const;

  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  gfx::Color currentTitleColor() const;
  gfx::ImagePtr currentImage() const { return imageForState(state()); }
  gfx::ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

  gfx::EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(gfx::EdgeInsets insets);
  gfx::EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(gfx::EdgeInsets insets);
  gfx::EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(gfx::EdgeInsets insets);

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  gfx::Size intrinsicContentSize() const override;
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::BitmapContext& context, const gfx::Rect& rect) override;

  // Where the title and image go in the current bounds.
  gfx::Rect titleRectForContentRect(const gfx::Rect& contentRect) const;
  gfx::Rect imageRectForContentRect(const gfx::Rect& contentRect) const;
  gfx::Rect contentRectForBounds(const gfx::Rect& bounds) const;

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  void refresh();
  gfx::Size titleSize() const;
  gfx::Size imageSize() const;

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, gfx::Color> titleColors_;
  std::map<unsigned, gfx::ImagePtr> images_;
  std::map<unsigned, gfx::ImagePtr> backgrounds_;
  gfx::EdgeInsets contentInsets_;
  gfx::EdgeInsets titleInsets_;
  gfx::EdgeInsets imageInsets_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
