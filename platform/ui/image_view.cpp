/*
 * Keeps one image and draws it into its local bounds at the rect that imageRectForContentMode
 * picks for the content mode. Setting an image invalidates the intrinsic size only when the size
 * may differ.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

namespace ui {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(gfx::ImagePtr image) : ImageView() {
  image_ = std::move(image);
  if (image_) setFrame({{0, 0}, image_->size()});
}

void ImageView::setImage(gfx::ImagePtr image) {
  if (image == image_) return;
  // Swapping in an image of the same size only redraws. A new size, or gaining or losing an image,
  // also changes the intrinsic size.
  bool sizeChanged = !image || !image_ || !(image->size() == image_->size());
  image_ = std::move(image);
  if (sizeChanged) invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

gfx::Size ImageView::intrinsicContentSize() const {
  // With no image, neither axis has an intrinsic metric.
  if (!image_) return {kNoIntrinsicMetric, kNoIntrinsicMetric};
  return image_->size();
}

gfx::Rect ImageView::imageRectForContentMode(gfx::Size s, const gfx::Rect& b, ContentMode mode) {
  double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // A zero or negative image dimension would divide by zero, so the image just fills the
      // bounds.
      if (s.width <= 0 || s.height <= 0) return b;
      double sx = w / s.width, sy = h / s.height;
      // Example: a 200x100 image in 100x100 bounds gives sx 0.5 and sy 1. Fit uses 0.5, giving
      // 100x50 at y 25. Fill uses 1, giving 200x100 at x -50, overflowing on both sides.
      double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      double iw = s.width * k, ih = s.height * k;
      return {x + (w - iw) / 2, y + (h - ih) / 2, iw, ih};
    }
    case ContentMode::Center:
      // Centred and pinned modes keep the image's own size, so a large image extends past the
      // bounds.
      return {x + (w - s.width) / 2, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::Top:
      return {x + (w - s.width) / 2, y, s.width, s.height};
    case ContentMode::Bottom:
      return {x + (w - s.width) / 2, y + h - s.height, s.width, s.height};
    case ContentMode::Left:
      return {x, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::Right:
      return {x + w - s.width, y + (h - s.height) / 2, s.width, s.height};
    case ContentMode::TopLeft:
      return {x, y, s.width, s.height};
    case ContentMode::TopRight:
      return {x + w - s.width, y, s.width, s.height};
    case ContentMode::BottomLeft:
      return {x, y + h - s.height, s.width, s.height};
    case ContentMode::BottomRight:
      return {x + w - s.width, y + h - s.height, s.width, s.height};
  }
  return b;
}

void ImageView::draw(gfx::BitmapContext& context, const gfx::Rect&) {
  if (!image_ || bounds().isEmpty()) return;
  gfx::Rect local({0, 0}, bounds().size);
  context.drawImage(*image_, imageRectForContentMode(image_->size(), local, contentMode()));
}

}  // namespace ui
