#pragma once

// An image view: shows a picture (its orientation applied) placed by the content mode: stretched,
// aspect fit, aspect fill, centred or pinned to an edge or corner.

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace ui {

class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(gfx::ImagePtr image);

  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr image);

  gfx::Size intrinsicContentSize() const override;
  void draw(gfx::BitmapContext& context, const gfx::Rect& rect) override;

  // Where a picture of imageSize goes in bounds for a content mode.
  static gfx::Rect imageRectForContentMode(gfx::Size imageSize, const gfx::Rect& bounds, ContentMode mode);

 private:
  gfx::ImagePtr image_;
};

}  // namespace ui
