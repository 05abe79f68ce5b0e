#pragma once

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

#include <optional>
#include <string>

// Image crop, redraw, view-to-picture mapping and base64 JPEG helpers. Stateless: every method
// may run on any thread (the camera view calls them on its frame queue for every analysed frame).
class VEKOXUImgUtil {
 public:
  // Cuts toRect, given in the coordinates of the picture as shown (orientation applied), out of
  // the stored bitmap of imageRef and returns it with scale 1 and imgOrientation, so it is shown
  // turned as the frame was. imageRef's own scale and orientation are not looked at: only its
  // stored pixels count. nullptr for no picture or a rectangle that misses the bitmap.
  // pixelImgSize is not used; callers pass the frame's size in pixels.
  static gfx::ImagePtr cropImageRef(const gfx::ImagePtr& imageRef, gfx::ImageOrientation imgOrientation,
                                    gfx::Size pixelImgSize, gfx::Rect toRect);

  // Redraws the picture upright at one pixel per point: at toSize, or with aspectRatio at the
  // largest size of the picture's aspect ratio that fits inside toSize. nullptr for no picture
  // or an empty target size.
  static gfx::ImagePtr scaleImage(const gfx::ImagePtr& image, gfx::Size toSize, bool aspectRatio);

  // A view of size frameSize shows a picture of size imgSize scaled to fill it, centred, the
  // overflow cut off; maps clipRect from view points to picture pixels. A zero, negative or
  // non-finite side in either size gives the null rect.
  static gfx::Rect aspectToFillThenClip(gfx::Size frameSize, gfx::Size imgSize, gfx::Rect clipRect);

  // The picture as JPEG at quality compressRatio (0.0 to 1.0), as standard base64 text without
  // line breaks; nothing when there is no picture or it cannot be encoded.
  static std::optional<std::string> base64FromImg(const gfx::ImagePtr& img, double compressRatio);
};
