#pragma once

// The live camera picture as a layer: it belongs to a session, shows the session's latest frame in
// its bounds by the video gravity, and its connection carries the orientation the picture is
// shown in.

#include <memory>
#include <string>

#include "platform/media/capture_session.h"
#include "platform/ui/layer.h"

namespace media {

inline constexpr const char* kLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr const char* kLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr const char* kLayerVideoGravityResize = "AVLayerVideoGravityResize";

class CaptureVideoPreviewLayer : public ui::Layer {
 public:
  static std::shared_ptr<CaptureVideoPreviewLayer> create(CaptureSessionPtr session);
  explicit CaptureVideoPreviewLayer(CaptureSessionPtr session) : session_(std::move(session)) {}

  const CaptureSessionPtr& session() const { return session_; }
  std::string videoGravity() const { return gravity_; }
  void setVideoGravity(std::string gravity) { gravity_ = std::move(gravity); }
  // Never empty for a layer that has a session.
  std::shared_ptr<CaptureConnection> connection() const { return session_ ? connection_ : nullptr; }

  void draw(gfx::BitmapContext& context) override;

 private:
  CaptureSessionPtr session_;
  std::string gravity_ = kLayerVideoGravityResizeAspect;
  std::shared_ptr<CaptureConnection> connection_ = std::make_shared<CaptureConnection>();
};

}  // namespace media
