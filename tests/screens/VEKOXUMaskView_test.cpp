/*
 * Tests the scan-screen viewfinder mask: its frames when it fills the camera view in both
 * orientations, checked against reference renderings, and the life cycle of the scan line's
 * horizontal sweep. startAnimation only asks for the sweep. A layout installs it once the view has
 * a width, and installs it again when the width changes by more than 0.1 point. stopAnimation
 * removes it, and a view of zero width never gets one.
 */
#include "screens/VEKOXUMaskView.h"

#include "screens_test_support.h"

#include <cmath>

namespace screens_testing {
namespace {

class VEKOXUMaskViewTest : public ScreensTest {
 protected:
  // The mask view fills the camera view, as on the scan screen.
  struct Viewfinder {
    std::shared_ptr<ui::View> camera;
    std::shared_ptr<VEKOXUMaskView> mask;
  };
  // Builds the camera view for the orientation and pins the mask to its four edges. The mask's
  // frame exists only after a layout pass.
  static Viewfinder viewfinderIn(ui::Window& window, bool portrait) {
    Viewfinder v;
    v.camera = cameraViewIn(window, portrait);
    auto& c = *v.camera;
    v.mask = std::make_shared<VEKOXUMaskView>();
    v.mask->setBackgroundColor(gfx::Color::clear());
    v.mask->setMaskColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
    // Turning off autoresizing translation leaves the four anchor constraints as the only source
    // of the mask's frame.
    v.mask->setTranslatesAutoresizingMaskIntoConstraints(false);
    c.addSubview(v.mask);
    ui::LayoutConstraint::activateConstraints({
        v.mask->topAnchor().constraintEqualToAnchor(c.topAnchor()),
        v.mask->leftAnchor().constraintEqualToAnchor(c.leftAnchor()),
        v.mask->bottomAnchor().constraintEqualToAnchor(c.bottomAnchor()),
        v.mask->rightAnchor().constraintEqualToAnchor(c.rightAnchor()),
    });
    return v;
  }

  // Returns an empty optional while no sweep is installed under kSweepKey. The tests use this to
  // tell whether the sweep is running.
  static std::optional<ui::BasicAnimation> sweepOf(const VEKOXUMaskView& mask) {
    return mask.scanImgView()->layer()->animationForKey(VEKOXUMaskView::kSweepKey);
  }
  // The scan image's natural width. The sweep travels the view's width plus this width, so a line
  // that starts one line-width left of the view ends fully past its right edge.
  static double lineWidth() { return VEKOXUCommUtil::imgWithName("torvane_oxu_scan")->size().width; }
};

TEST_F(VEKOXUMaskViewTest, FramesInBothOrientationsAndReferenceRenderings) {
  struct Case {
    bool portrait;
    gfx::Rect camera;
  };
  const Case cases[] = {
      {true, {18.75, 300.53125, 337.5, 210.9375}},
      {false, {197.525, 73, 416.95, 269}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orientationName(c.portrait));
    auto window = makeWindow(c.portrait);
    auto v = viewfinderIn(*window, c.portrait);
    // Starting before the first layout lets that layout install the sweep.
    v.mask->startAnimation();
    window->layoutIfNeeded();
    expectFrame(*v.camera, c.camera, 1e-2);
    const gfx::Size size = c.camera.size;
    expectFrame(*v.mask, {0, 0, size.width, size.height}, 1e-2);
    expectFrame(*v.mask->vfView(), {0, 0, size.width, size.height}, 1e-2);
    // The overlay lies in front of the line, which rests just left of the view.
    EXPECT_EQ(v.mask->subviews().back(), v.mask->vfView());
    // Places the line at its resting spot, one line-width left of the view and as tall as it.
    v.mask->updateScanAnimation();
    expectFrame(*v.mask->scanImgView(), {-lineWidth(), 0, lineWidth(), size.height}, 1e-2);
    EXPECT_EQ(v.mask->vfView()->maskColor(), VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
    expectRenderingMatches(*v.camera, "viewfinder_" + orientationName(c.portrait));
  }
}

TEST_F(VEKOXUMaskViewTest, SweepWaitsForAWidthAndFollowsWidthChanges) {
  VEKOXUMaskView mask;
  mask.startAnimation();
  // The request is recorded, yet isAnimating stays false until a layout with a width installs the
  // sweep.
  EXPECT_TRUE(mask.beginAnimating());
  EXPECT_FALSE(mask.isAnimating());
  EXPECT_FALSE(sweepOf(mask).has_value());

  // The first layout with a width installs it; the line has no width yet, so it starts at x = 0.
  mask.setFrame({0, 0, 300, 200});
  mask.layoutSubviews();
  ASSERT_TRUE(sweepOf(mask).has_value());
  EXPECT_EQ(mask.scanImgView()->frame().origin.x, 0);
  auto sweep = *sweepOf(mask);
  EXPECT_EQ(sweep.keyPath, "transform.translation.x");
  EXPECT_EQ(std::get<double>(sweep.fromValue), 0.0);
  EXPECT_EQ(std::get<double>(sweep.toValue), 300 + lineWidth());
  EXPECT_EQ(sweep.duration, 2.0);
  EXPECT_TRUE(std::isinf(sweep.repeatCount));
  EXPECT_EQ(sweep.fillMode, ui::FillMode::Forwards);
  EXPECT_FALSE(sweep.removedOnCompletion);
  EXPECT_EQ(sweep.timing, ui::TimingFunction::Linear);
  // preWidth keeps the width the sweep was built for. Later layouts compare against it.
  EXPECT_EQ(mask.preWidth(), 300);

  // It repeats on the clock until stopped; the record never completes.
  runFor(60);
  // After 60 s there is still only one record. The infinite repeat runs inside a single animation.
  ASSERT_EQ(ui::Animations::records().size(), 1u);
  EXPECT_FALSE(ui::Animations::records()[0].completed);

  // Within 0.1 point the running sweep stays; beyond it, it is replaced with the new distance.
  mask.setFrame({0, 0, 300.05, 200});
  mask.layoutSubviews();
  EXPECT_EQ(ui::Animations::records().size(), 1u);
  mask.setFrame({0, 0, 300.25, 200});
  mask.layoutSubviews();
  ASSERT_EQ(ui::Animations::records().size(), 2u);
  EXPECT_TRUE(ui::Animations::records()[0].removed);
  EXPECT_EQ(std::get<double>(sweepOf(mask)->toValue), 300.25 + lineWidth());
  EXPECT_EQ(mask.preWidth(), 300.25);
}

TEST_F(VEKOXUMaskViewTest, StopHidesTheLineAndALaterStartOnlyShowsIt) {
  // A frame with a width and a layout still install nothing until the sweep has been asked for.
  VEKOXUMaskView mask({0, 0, 300, 200});
  mask.layoutSubviews();
  EXPECT_FALSE(sweepOf(mask).has_value());  // not asked for yet
  mask.startAnimation();
  ASSERT_TRUE(sweepOf(mask).has_value());
  mask.stopAnimation();
  EXPECT_FALSE(sweepOf(mask).has_value());
  EXPECT_TRUE(mask.scanImgView()->isHidden());
  EXPECT_FALSE(mask.isAnimating());
  // beginAnimating stays true after a stop, which is why the next layout installs the sweep again.
  EXPECT_TRUE(mask.beginAnimating());
  // The next layout installs the sweep again on the hidden line; starting shows it.
  mask.layoutSubviews();
  EXPECT_TRUE(sweepOf(mask).has_value());
  EXPECT_TRUE(mask.scanImgView()->isHidden());
  mask.startAnimation();
  EXPECT_FALSE(mask.scanImgView()->isHidden());
  // Two records: the first sweep and the one installed again. Starting with a sweep already
  // installed only shows the line and adds no record.
  EXPECT_EQ(ui::Animations::records().size(), 2u);
}

TEST_F(VEKOXUMaskViewTest, ZeroWidthNeverPlacesTheLine) {
  // With zero width, neither the sweep nor the line's frame is set, so the frame stays an empty
  // rect.
  VEKOXUMaskView mask({0, 0, 0, 200});
  mask.startAnimation();
  mask.layoutSubviews();
  EXPECT_FALSE(sweepOf(mask).has_value());
  EXPECT_EQ(mask.scanImgView()->frame(), gfx::Rect{});
}

}  // namespace
}  // namespace screens_testing
