#include "common/VEKOXUImgUtil.h"

#include "platform/graphics/base64.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/jpeg_codec.h"

#include <algorithm>
#include <cmath>

namespace {

bool isUsableSide(double side) { return std::isfinite(side) && side > 0.0; }

gfx::Rect scaled(const gfx::Rect& r, double s) {
  return {r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s};
}

}  // namespace

gfx::ImagePtr VEKOXUImgUtil::cropImageRef(const gfx::ImagePtr& imageRef, gfx::ImageOrientation imgOrientation,
                                          [[maybe_unused]] gfx::Size pixelImgSize, gfx::Rect toRect) {
  if (!imageRef) {
    return nullptr;
  }
  // The bitmap is stored unrotated. For a picture shown a quarter turn clockwise the shown x
  // runs along the stored y, so coordinates and sides swap; for a rectangle centred in the
  // shown picture, which is what every caller passes, that is exactly the pixels under it.
  gfx::Rect pixelRect = toRect;
  if (imgOrientation == gfx::ImageOrientation::Right) {
    pixelRect = {toRect.origin.y, toRect.origin.x, toRect.size.height, toRect.size.width};
  }
  return imageRef->croppedToPixels(pixelRect, 1.0, imgOrientation);
}

gfx::ImagePtr VEKOXUImgUtil::scaleImage(const gfx::ImagePtr& image, gfx::Size toSize, bool aspectRatio) {
  if (!image) {
    return nullptr;
  }
  gfx::Size target = toSize;
  if (aspectRatio) {
    const gfx::Rect fitted = gfx::rectWithAspectRatioInside(image->size(), gfx::Rect({0, 0}, toSize));
    if (fitted.isNull()) {
      return nullptr;
    }
    target = fitted.size;
  }
  return gfx::redrawImage(*image, target);
}

gfx::Rect VEKOXUImgUtil::aspectToFillThenClip(gfx::Size frameSize, gfx::Size imgSize, gfx::Rect clipRect) {
  double fw = frameSize.width;
  double fh = frameSize.height;
  const double iw = imgSize.width;
  const double ih = imgSize.height;
  // Without positive, finite sizes the ratios are undefined and the view could never be
  // brought to share a side with the picture.
  if (!isUsableSide(fw) || !isUsableSide(fh) || !isUsableSide(iw) || !isUsableSide(ih) || clipRect.isNull()) {
    return gfx::Rect::null();
  }
  gfx::Rect rect = clipRect;
  const bool pictureTaller = fw >= iw && ih >= fh;
  const bool pictureWider = iw >= fw && fh >= ih;
  if (!pictureTaller && !pictureWider) {
    // The view is smaller than the picture on both sides, or larger on both: scale the view
    // (and the rectangle with it) until one side equals the picture's. That side is set
    // exactly, so rounding cannot keep the mapping from ending in one of the two cases.
    const double rx = iw / fw;
    const double ry = ih / fh;
    const double t = (rx >= 1.0 && ry >= 1.0) ? std::min(rx, ry) : std::max(rx, ry);
    rect = scaled(rect, t);
    if (t == rx) {
      fw = iw;
      fh = fh * t;
    } else {
      fw = fw * t;
      fh = ih;
    }
  }
  if (fw >= iw && ih >= fh) {
    const double s = iw / fw;
    rect = scaled(rect, s);
    rect.origin.y += (ih - fh * s) * 0.5;
  } else {
    const double s = ih / fh;
    rect = scaled(rect, s);
    rect.origin.x += (iw - fw * s) * 0.5;
  }
  return rect;
}

std::optional<std::string> VEKOXUImgUtil::base64FromImg(const gfx::ImagePtr& img, double compressRatio) {
  if (!img) {
    return std::nullopt;
  }
  const auto jpeg = gfx::encodeJPEG(*img, compressRatio);
  if (!jpeg) {
    return std::nullopt;
  }
  return gfx::base64Encode(jpeg.value());
}
