/*
 * Builds Images and their geometry. The orientation helpers give, for each of the eight
 * orientations, how stored pixels move. The factories check pixels, scale and orientation before
 * constructing. The with methods wrap the same shared buffer in a new Image. Only size() and
 * uprightPixels() apply the orientation; the stored pixels never change.
 */
#include "platform/graphics/image.h"

#include <cmath>

#include "platform/graphics/yuv.h"

namespace gfx {

bool swapsSides(ImageOrientation orientation) {
  switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return true;
    default:
      return false;
  }
}

// Each case follows its inline formula. For Right, stored (x, y) lands at (H - y, x), so the
// picture as shown is H wide and W tall. A value outside the eight cases gives the identity.
AffineTransform orientationTransform(ImageOrientation orientation, double width, double height) {
  const double W = width;
  const double H = height;
  switch (orientation) {
    case ImageOrientation::Up:
      return {1, 0, 0, 1, 0, 0};
    case ImageOrientation::Down:
      return {-1, 0, 0, -1, W, H};
    case ImageOrientation::UpMirrored:
      return {-1, 0, 0, 1, W, 0};
    case ImageOrientation::DownMirrored:
      return {1, 0, 0, -1, 0, H};
    case ImageOrientation::Right:
      return {0, 1, -1, 0, H, 0};  // (x, y) -> (H - y, x)
    case ImageOrientation::Left:
      return {0, -1, 1, 0, 0, W};  // (x, y) -> (y, W - x)
    case ImageOrientation::LeftMirrored:
      return {0, 1, 1, 0, 0, 0};  // (x, y) -> (y, x)
    case ImageOrientation::RightMirrored:
      return {0, -1, -1, 0, H, W};  // (x, y) -> (H - y, W - x)
  }
  return {};
}

bool isValidOrientation(long value) { return value >= 0 && value <= 7; }

Image::Image(std::shared_ptr<const PixelBuffer> pixels, double scale, ImageOrientation orientation)
    : pixels_(std::move(pixels)), scale_(scale), orientation_(orientation) {}

bool Image::isUsable(const PixelBuffer& pixels, double scale, ImageOrientation orientation) {
  // Refuses empty buffers, NaN, infinite, zero or negative scales, and orientation values cast
  // from outside 0 to 7.
  return !pixels.empty() && std::isfinite(scale) && scale > 0.0 && isValidOrientation(static_cast<long>(orientation));
}

ImagePtr Image::create(PixelBuffer pixels, double scale, ImageOrientation orientation) {
  if (!isUsable(pixels, scale, orientation)) return nullptr;
  return ImagePtr(new Image(std::make_shared<const PixelBuffer>(std::move(pixels)), scale, orientation));
}

ImagePtr Image::filled(Size points, double scale, std::uint32_t premultipliedARGB) {
  if (!std::isfinite(scale) || scale <= 0.0) return nullptr;
  // Rounds up so the bitmap covers the whole point size: 10.2 x 5 points at scale 2 gives 21 x 10
  // pixels.
  const double w = std::ceil(points.width * scale);
  const double h = std::ceil(points.height * scale);
  // Written as a negated conjunction so that a NaN side, for which every comparison is false, is
  // refused as well.
  if (!(w >= 1.0 && h >= 1.0 && w <= PixelBuffer::kMaxSide && h <= PixelBuffer::kMaxSide)) {
    return nullptr;
  }
  PixelBuffer pixels(static_cast<int>(w), static_cast<int>(h));
  pixels.fill(premultipliedARGB);
  return create(std::move(pixels), scale);
}

Size Image::size() const {
  const double w = pixels_->width() / scale_;
  const double h = pixels_->height() / scale_;
  // Example: 300 x 200 stored pixels at scale 2 are 150 x 100 points, or 100 x 150 for a
  // quarter-turn orientation.
  return swapsSides(orientation_) ? Size{h, w} : Size{w, h};
}

ImagePtr Image::withOrientation(ImageOrientation orientation) const {
  if (!isValidOrientation(static_cast<long>(orientation))) return nullptr;
  // The new image shares pixels_ with this one, so no pixel data is copied.
  return ImagePtr(new Image(pixels_, scale_, orientation));
}

ImagePtr Image::withScale(double scale) const {
  if (!std::isfinite(scale) || scale <= 0.0) return nullptr;
  return ImagePtr(new Image(pixels_, scale, orientation_));
}

ImagePtr Image::croppedToPixels(const Rect& pixelRect, double scale, ImageOrientation orientation) const {
  // When the rectangle misses the bitmap the crop is empty, and create returns nullptr.
  return create(pixels_->cropped(pixelRect), scale, orientation);
}

PixelBuffer Image::uprightPixels() const {
  const PixelBuffer& src = *pixels_;
  const int W = src.width();
  const int H = src.height();
  if (orientation_ == ImageOrientation::Up) return src;
  // The plain turns are libyuv's; only the mirrored forms, which cameras do not produce, are
  // done here pixel by pixel.
  const int turn = orientation_ == ImageOrientation::Right  ? 90
                   : orientation_ == ImageOrientation::Down ? 180
                   : orientation_ == ImageOrientation::Left ? 270
                                                            : 0;
  if (turn != 0) {
    Result<PixelBuffer> turned = rotatePixels(src, turn);
    // If the rotation fails, the plain turns also fall through to the loop below, which handles
    // all eight orientations.
    if (turned) return std::move(turned).value();
  }
  const bool swap = swapsSides(orientation_);
  PixelBuffer out(swap ? H : W, swap ? W : H);
  for (int v = 0; v < out.height(); ++v) {
    std::uint32_t* dst = out.row(v);
    for (int u = 0; u < out.width(); ++u) {
      int x = u;
      int y = v;
      // Each case inverts orientationTransform in whole-pixel indices. Right takes x = v, y = H -
      // 1 - u, undoing (x, y) -> (H - 1 - y, x).
      switch (orientation_) {
        case ImageOrientation::Up:
          break;
        case ImageOrientation::Down:
          x = W - 1 - u;
          y = H - 1 - v;
          break;
        case ImageOrientation::UpMirrored:
          x = W - 1 - u;
          break;
        case ImageOrientation::DownMirrored:
          y = H - 1 - v;
          break;
        case ImageOrientation::Right:
          x = v;
          y = H - 1 - u;
          break;
        case ImageOrientation::Left:
          x = W - 1 - v;
          y = u;
          break;
        case ImageOrientation::LeftMirrored:
          x = v;
          y = u;
          break;
        case ImageOrientation::RightMirrored:
          x = W - 1 - v;
          y = H - 1 - u;
          break;
      }
      dst[u] = src.pixel(x, y);
    }
  }
  return out;
}

}  // namespace gfx
