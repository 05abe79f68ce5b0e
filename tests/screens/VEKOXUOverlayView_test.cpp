#include "screens/VEKOXUOverlayView.h"

#include "screens_test_support.h"

namespace screens_testing {
namespace {

class VEKOXUOverlayViewTest : public ScreensTest {
 protected:
  static constexpr double kScale = 4;  // a point is 4 x 4 pixels, so one-point lines can be told apart

  gfx::ImagePtr render(gfx::Size size) {
    overlay_->setFrame({0, 0, size.width, size.height});
    overlay_->setBackgroundColor(gfx::Color::clear());
    overlay_->setMaskColor(kRed);
    return ui::Renderer::renderImage(*overlay_, kScale);
  }
  // The pixel at a point (its top left pixel).
  static std::uint32_t at(const gfx::Image& image, double x, double y) {
    return image.pixels().pixel(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
  }

  static constexpr gfx::Color kRed{1, 0, 0, 1};
  std::shared_ptr<VEKOXUOverlayView> overlay_ = std::make_shared<VEKOXUOverlayView>();
};

TEST_F(VEKOXUOverlayViewTest, DrawsBandFrameAndCornerMarksOnly) {
  config_->uiConfig()->setViewfinderColor(gfx::Color{0, 0, 1, 1});
  auto image = render({300, 200});
  ASSERT_TRUE(image);
  const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, none = 0u;
  struct Probe {
    const char* what;
    gfx::Point point;
    std::uint32_t colour;
  };
  const Probe probes[] = {
      {"band at the left edge", {0.25, 100}, red},
      {"band at the bottom edge", {150, 199.25}, red},
      {"frame line along x = 2", {2, 100}, blue},
      {"frame line along y = 198", {150, 197.75}, blue},
      {"frame line along x = 298", {297.75, 100}, blue},
      {"inside the frame", {150, 100}, none},
      {"just inside the left frame line", {3.5, 100}, none},
      {"top-left mark, vertical leg", {3.5, 15}, blue},
      {"top-left mark, horizontal leg", {15, 3.5}, blue},
      {"top-left mark ends after 20 points", {3.5, 26}, none},
      {"bottom-right mark", {296.25, 185}, blue},
      {"top-right mark", {285, 3.5}, blue},
      {"bottom-left mark", {15, 196.25}, blue},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(at(*image, p.point.x, p.point.y), p.colour) << p.what;
  }
}

TEST_F(VEKOXUOverlayViewTest, TooSmallForItsBandIsAllBandAndNoMaskColourDrawsNoBand) {
  // Under 4 points there is no room for a frame: the whole view is band, nothing turned inside out.
  auto image = render({3, 3});
  ASSERT_TRUE(image);
  EXPECT_EQ(at(*image, 1.5, 1.5), 0xFFFF0000u);
  // An empty view draws nothing at all.
  EXPECT_EQ(render({0, 0}), nullptr);

  overlay_->setMaskColor(std::nullopt);
  overlay_->setFrame({0, 0, 100, 60});
  auto unmasked = ui::Renderer::renderImage(*overlay_, kScale);
  EXPECT_EQ(at(*unmasked, 0.25, 30), 0u);
}

}  // namespace
}  // namespace screens_testing
