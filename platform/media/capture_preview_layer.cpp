#include "platform/media/capture_preview_layer.h"

#include <algorithm>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/yuv.h"

namespace media {
namespace {

// The sensor lies as the phone does in landscape with its home side on the right (orientation 3);
// held otherwise, the picture is turned back by the phone's turn.
int clockwiseDegreesFor(long orientation) {
  switch (orientation) {
    case 1:
      return 90;
    case 2:
      return 270;
    case 4:
      return 180;
    default:
      return 0;
  }
}

std::optional<gfx::PixelBuffer> pixelsOf(BiPlanarPixelBuffer& buffer) {
  if (!buffer.lockBaseAddress()) return std::nullopt;
  gfx::BiPlanarFrame frame;
  frame.width = buffer.widthOfPlane(0);
  frame.height = buffer.heightOfPlane(0);
  frame.lumaStride = buffer.bytesPerRowOfPlane(0);
  frame.chromaStride = buffer.bytesPerRowOfPlane(1);
  frame.luma = {buffer.baseAddressOfPlane(0), static_cast<std::size_t>(frame.lumaStride) * buffer.heightOfPlane(0)};
  frame.chroma = {buffer.baseAddressOfPlane(1), static_cast<std::size_t>(frame.chromaStride) * buffer.heightOfPlane(1)};
  auto pixels = gfx::convertFullRangeNV12(frame);
  buffer.unlockBaseAddress();
  if (!pixels) return std::nullopt;
  return std::move(pixels).value();
}

}  // namespace

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::create(CaptureSessionPtr session) {
  return std::make_shared<CaptureVideoPreviewLayer>(std::move(session));
}

void CaptureVideoPreviewLayer::draw(gfx::BitmapContext& context) {
  const auto frame = session_ ? session_->latestFrame() : nullptr;
  const gfx::Rect bounds = this->bounds();
  if (!frame || bounds.size.width <= 0 || bounds.size.height <= 0) return;
  auto pixels = pixelsOf(*frame);
  if (!pixels) return;
  auto upright = gfx::rotatePixels(*pixels, clockwiseDegreesFor(connection_->videoOrientation()));
  if (!upright) return;
  const double width = upright.value().width();
  const double height = upright.value().height();
  const auto image = gfx::Image::create(std::move(upright).value());
  if (!image) return;

  gfx::Size size = bounds.size;
  if (gravity_ != kLayerVideoGravityResize) {
    const double sx = bounds.size.width / width;
    const double sy = bounds.size.height / height;
    const double scale = gravity_ == kLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    size = {width * scale, height * scale};
  }
  const gfx::Rect placed{{bounds.origin.x + (bounds.size.width - size.width) / 2,
                          bounds.origin.y + (bounds.size.height - size.height) / 2},
                         size};
  context.saveState();
  context.clipToRect(bounds);
  context.drawImage(*image, placed);
  context.restoreState();
}

}  // namespace media
