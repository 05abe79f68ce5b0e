#pragma once

// An immutable picture: pixels, a scale (pixels per point) and an orientation that says how the
// stored pixels are turned when the picture is shown. size() and drawing apply the orientation;
// the pixels themselves stay as stored, so re-orienting is free.

#include <memory>

#include "platform/graphics/geometry.h"
#include "platform/graphics/pixel_buffer.h"

namespace gfx {

// The platform's numbering.
enum class ImageOrientation : int {
  Up = 0,             // as stored
  Down = 1,           // turned half a turn
  Left = 2,           // turned a quarter turn anticlockwise
  Right = 3,          // turned a quarter turn clockwise
  UpMirrored = 4,     // flipped left to right
  DownMirrored = 5,   // flipped top to bottom
  LeftMirrored = 6,   // flipped left to right, then turned a quarter turn anticlockwise
  RightMirrored = 7,  // flipped left to right, then turned a quarter turn clockwise
};

// True for the four orientations that swap width and height.
bool swapsSides(ImageOrientation orientation);
// Maps stored pixel coordinates (a bitmap of width x height pixels) to the coordinates of the
// picture as shown.
AffineTransform orientationTransform(ImageOrientation orientation, double width, double height);
// The orientation for a number 0 to 7; any other number is not an orientation.
bool isValidOrientation(long value);

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
 public:
  // nullptr when the pixels are empty or the scale is not a positive finite number.
  static ImagePtr create(PixelBuffer pixels, double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up);
  // A picture over pixels the caller shares, its own bookkeeping in memory from `allocator` (a
  // standard allocator, e.g. one that recycles blocks): a camera road can hand out a new picture
  // for every frame without touching the heap. The pixels must not change while the picture
  // lives. nullptr under the same conditions as create().
  template <class Allocator>
  static ImagePtr createSharing(const Allocator& allocator, std::shared_ptr<const PixelBuffer> pixels,
                                double scale = 1.0, ImageOrientation orientation = ImageOrientation::Up) {
    if (!pixels || !isUsable(*pixels, scale, orientation)) return nullptr;
    return std::allocate_shared<Image>(allocator, Key{}, std::move(pixels), scale, orientation);
  }
  // A picture of the given size in points filled with one colour.
  static ImagePtr filled(Size points, double scale, std::uint32_t premultipliedARGB);

  const PixelBuffer& pixels() const { return *pixels_; }
  int pixelWidth() const { return pixels_->width(); }
  int pixelHeight() const { return pixels_->height(); }
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }

  // Size in points as shown: pixel size over scale, sides swapped for a quarter-turn orientation.
  Size size() const;

  // The same pixels with another scale or orientation (shared, not copied).
  ImagePtr withOrientation(ImageOrientation orientation) const;
  ImagePtr withScale(double scale) const;

  // The stored pixels under pixelRect (rounded outward to whole pixels, clipped to the bitmap),
  // as a picture with the given scale and orientation; nullptr when the rectangle misses.
  ImagePtr croppedToPixels(const Rect& pixelRect, double scale = 1.0,
                           ImageOrientation orientation = ImageOrientation::Up) const;

  // The pixels as shown (orientation applied), at the stored resolution.
  PixelBuffer uprightPixels() const;

 private:
  struct Key {
    explicit Key() = default;
  };
  static bool isUsable(const PixelBuffer& pixels, double scale, ImageOrientation orientation);

 public:
  // For createSharing only (the key cannot be made elsewhere).
  Image(Key, std::shared_ptr<const PixelBuffer> pixels, double scale, ImageOrientation orientation)
      : Image(std::move(pixels), scale, orientation) {}

 private:
  Image(std::shared_ptr<const PixelBuffer> pixels, double scale, ImageOrientation orientation);

  std::shared_ptr<const PixelBuffer> pixels_;
  double scale_;
  ImageOrientation orientation_;
};

}  // namespace gfx
