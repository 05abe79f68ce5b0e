// The preview layer shows the session's latest frame, turned upright for its connection's
// orientation and placed by its gravity; nothing before the first frame.
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/media/capture_device.h"
#include "platform/media/capture_preview_layer.h"
#include "platform/media/capture_session.h"
#include "platform/media/synthetic_scene.h"
#include "platform/ui/device.h"

namespace {

using namespace media;

bool isCardBand(std::uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF;
  return r > 140 && g < 90;
}

class PreviewLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::setCurrentClock(clock_);
    // Held on its side, home side on the right, the phone's sensor frames the scene as it is.
    ui::Device::current().setOrientation(3);
    // A card filling the frame: its red band runs along the frame's top edge.
    auto scene = SyntheticScene::create(64, 48, {SceneStep::cardAt(1, {0, 0, 1, 1})});
    auto device = CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack), scene);
    session_->beginConfiguration();
    ASSERT_TRUE(session_->addInput(CaptureDeviceInput::create(device)));
    ASSERT_TRUE(session_->addOutput(CaptureVideoDataOutput::create()));
    session_->commitConfiguration();
  }
  void TearDown() override {
    session_->stopRunning();
    ui::Device::current().reset();
    fnd::setCurrentClock(nullptr);
  }

  gfx::PixelBuffer drawn(gfx::Size size) {
    layer_->setBounds({0, 0, size.width, size.height});
    auto context = gfx::BitmapContext::create(size, 1.0);
    layer_->draw(*context);
    return context->pixels();
  }

  std::shared_ptr<fnd::ManualClock> clock_ = std::make_shared<fnd::ManualClock>();
  CaptureSessionPtr session_ = CaptureSession::create();
  std::shared_ptr<CaptureVideoPreviewLayer> layer_ = CaptureVideoPreviewLayer::create(session_);
};

TEST_F(PreviewLayerTest, ShowsTheLatestFrameUprightForEachOrientation) {
  layer_->setVideoGravity(kLayerVideoGravityResize);
  EXPECT_EQ(drawn({64, 48}).pixel(32, 2) >> 24, 0u) << "nothing before the first frame";
  session_->startRunning();
  ASSERT_TRUE(session_->deliverNextFrame());

  // Where the frame's top edge (the card's band) shows: the sensor's pictures are landscape with
  // the home side on the right.
  struct Case {
    long orientation;
    gfx::Size layer;
    int bandX, bandY, farX, farY;
  };
  const Case cases[] = {
      {3, {64, 48}, 32, 2, 32, 45},
      {4, {64, 48}, 32, 45, 32, 2},
      {1, {48, 64}, 45, 32, 2, 32},
      {2, {48, 64}, 2, 32, 45, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    layer_->connection()->setVideoOrientation(c.orientation);
    const auto pixels = drawn(c.layer);
    EXPECT_TRUE(isCardBand(pixels.pixel(c.bandX, c.bandY)));
    EXPECT_FALSE(isCardBand(pixels.pixel(c.farX, c.farY)));
  }

  // Stopped, the preview keeps the last frame.
  session_->stopRunning();
  layer_->connection()->setVideoOrientation(3);
  EXPECT_TRUE(isCardBand(drawn({64, 48}).pixel(32, 2)));
}

TEST_F(PreviewLayerTest, AspectFillCoversTheLayerAndAspectFitLeavesBars) {
  session_->startRunning();
  ASSERT_TRUE(session_->deliverNextFrame());
  layer_->connection()->setVideoOrientation(3);
  // A square layer: filling crops the frame's sides, fitting leaves empty bands above and below.
  layer_->setVideoGravity(kLayerVideoGravityResizeAspectFill);
  EXPECT_NE(drawn({48, 48}).pixel(24, 1) >> 24, 0u);
  layer_->setVideoGravity(kLayerVideoGravityResizeAspect);
  const auto fitted = drawn({48, 48});
  EXPECT_EQ(fitted.pixel(24, 1) >> 24, 0u);
  EXPECT_TRUE(isCardBand(fitted.pixel(24, 7)));
}

}  // namespace
