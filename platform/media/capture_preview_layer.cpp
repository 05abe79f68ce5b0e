#include "platform/media/capture_preview_layer.h"

#include <algorithm>

#include "platform/graphics/image.h"
#include "platform/graphics/yuv.h"

namespace media {

namespace {

// The sensor's pictures are landscape with the home side on the right (orientation 3); the
// preview turns them to stand upright in the orientation its connection carries.
gfx::ImageOrientation pictureOrientationFor(long videoOrientation) {
  switch (videoOrientation) {
    case 1:
      return gfx::ImageOrientation::Right;
    case 2:
      return gfx::ImageOrientation::Left;
    case 4:
      return gfx::ImageOrientation::Down;
    default:
      return gfx::ImageOrientation::Up;
  }
}

// Where a picture of `size` lands in `bounds` under the gravity.
gfx::Rect placed(const gfx::Rect& bounds, gfx::Size size, const std::string& gravity) {
  if (gravity == kLayerVideoGravityResize || !(size.width > 0) || !(size.height > 0)) return bounds;
  const double sx = bounds.width() / size.width;
  const double sy = bounds.height() / size.height;
  const double s = gravity == kLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
  const gfx::Size shown{size.width * s, size.height * s};
  return {bounds.origin.x + (bounds.width() - shown.width) / 2, bounds.origin.y + (bounds.height() - shown.height) / 2,
          shown.width, shown.height};
}

}  // namespace

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::create(CaptureSessionPtr session) {
  return std::make_shared<CaptureVideoPreviewLayer>(std::move(session));
}

void CaptureVideoPreviewLayer::draw(gfx::BitmapContext& context) {
  auto picture = session_ ? session_->latestPicture() : nullptr;
  if (!picture) return;
  // Converted only when drawn: the preview costs nothing while nobody looks at it.
  auto pixels = gfx::convertFullRangeNV12(picture->frame());
  if (!pixels.ok()) return;
  auto image =
      gfx::Image::create(std::move(pixels).value(), 1.0, pictureOrientationFor(connection_->videoOrientation()));
  if (!image) return;
  context.saveState();
  context.clipToRect(bounds());
  context.drawImage(*image, placed(bounds(), image->size(), gravity_));
  context.restoreState();
}

}  // namespace media
