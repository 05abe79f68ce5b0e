#include "platform/media/capture_preview_layer.h"

namespace media {

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::create(CaptureSessionPtr session) {
  return std::make_shared<CaptureVideoPreviewLayer>(std::move(session));
}

}  // namespace media
