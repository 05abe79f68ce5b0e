/*
 * Tests the take-photo hint banner, which holds a portrait or a landscape child view and swaps
 * between them when setPortrait is called. Each test writes its settings into config_ before
 * building a tip, because a child reads them only when it is built. The test then places the tip
 * in a window the way the take-photo screen does and lays it out. It checks frames, fonts, the
 * icon or badge, which data-source views are used and which constraint set is active. The last
 * test also compares renderings per language and orientation against stored images.
 */
#include "screens/VEKOXUTakePhotoTipView.h"

#include "screens/VEKOXUTakePhotoLanTipView.h"
#include "screens/VEKOXUTakePhotoPorTipView.h"
#include "screens_test_support.h"
#include "trelis/VEKOXUTakePhotoTipViewDataSource.h"

#include <vector>

namespace screens_testing {
namespace {

// Records every orientation it is asked for, in order. It supplies a view only for portrait, so
// the tip has to fall back to its own landscape child.
class ScriptedDataSource : public VEKOXUTakePhotoTipViewDataSource {
 public:
  ui::ViewPtr oxuCreateTakePhotoTipView(bool isPortrait) override {
    asked.push_back(isPortrait);
    // A nullptr answer for landscape is what makes the tip build its built-in landscape child,
    // which the data-source test then checks with lan().
    return isPortrait ? portraitView : nullptr;
  }
  ui::ViewPtr portraitView;
  std::vector<bool> asked;
};

class VEKOXUTakePhotoTipViewTest : public ScreensTest {
 protected:
  // dynamic_pointer_cast gives null when the child is a host view of another class or has not been
  // built, so ASSERT_TRUE on the result proves the built-in class is in use.
  static std::shared_ptr<VEKOXUTakePhotoPorTipView> por(const VEKOXUTakePhotoTipView& tip) {
    return std::dynamic_pointer_cast<VEKOXUTakePhotoPorTipView>(tip.porTipView());
  }
  static std::shared_ptr<VEKOXUTakePhotoLanTipView> lan(const VEKOXUTakePhotoTipView& tip) {
    return std::dynamic_pointer_cast<VEKOXUTakePhotoLanTipView>(tip.lanTipView());
  }

  // The hint placed as the take-photo screen places it: in portrait 10 below the camera view and as
  // wide as it; in landscape centred, 12 above the camera view's bottom.
  static void place(VEKOXUTakePhotoTipView& tip, ui::View& main, ui::View& camera, bool portrait) {
    // Without this, the tip's autoresizing mask would add constraints that fight the anchors
    // below.
    tip.setTranslatesAutoresizingMaskIntoConstraints(false);
    main.addSubview(tip.shared_from_this());
    if (portrait) {
      // Only top, left and right are fixed, so the height comes from the tip's own content, here
      // the wrapped text.
      ui::LayoutConstraint::activateConstraints({
          tip.topAnchor().constraintEqualToAnchor(camera.bottomAnchor(), 10),
          tip.leftAnchor().constraintEqualToAnchor(camera.leftAnchor()),
          tip.rightAnchor().constraintEqualToAnchor(camera.rightAnchor()),
      });
    } else {
      // No width is given, so the landscape banner takes its intrinsic width and is only centred
      // and lifted.
      ui::LayoutConstraint::activateConstraints({
          tip.centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()),
          tip.bottomAnchor().constraintEqualToAnchor(camera.bottomAnchor(), -12),
      });
    }
  }

  // Where the text starts, from the banner's left edge.
  static double textInset(const VEKOXUTakePhotoTipView& tip) {
    auto label = tip.isPortrait() ? por(tip)->textLabel() : lan(tip)->textLabel();
    // Both frames are taken in window coordinates, so the offsets of the nested child and label
    // add up. Comparing their plain frame() values would mix coordinate spaces.
    return frameInWindow(*label).minX() - frameInWindow(tip).minX();
  }
};

TEST_F(VEKOXUTakePhotoTipViewTest, FramesInBothOrientationsWithAndWithoutTheIcon) {
  struct Case {
    bool portrait;
    bool icon;
    double textInset;
  };
  // Each expected inset is a sum of spaces and the icon or badge width. Portrait with the 30-point
  // icon gives 11 + 30 + 11 = 52 and without it 11. Landscape with the 14-point badge gives 22 +
  // 14 + 9 = 45 and without it 31.
  const Case cases[] = {
      {true, true, 11 + 30 + 11}, {true, false, 11}, {false, true, 22 + 14 + 9}, {false, false, 22 + 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(orientationName(c.portrait) + (c.icon ? " with icon" : " without icon"));
    // This must come before tipWithIfPortrait, because the child reads the icon setting when it is
    // built.
    config_->uiConfig()->setTakePhotoTipLeftIconVisible(c.icon);
    auto window = makeWindow(c.portrait);
    auto camera = cameraViewIn(*window, c.portrait);
    auto tip = VEKOXUTakePhotoTipView::tipWithIfPortrait(c.portrait);
    place(*tip, *window, *camera, c.portrait);
    // Resolves the constraints so that the frame() values read below are final.
    window->layoutIfNeeded();
    const gfx::Rect cam = camera->frame();
    const gfx::Rect frame = tip->frame();
    EXPECT_NEAR(textInset(*tip), c.textInset, 1e-3);
    EXPECT_EQ(tip->layer()->cornerRadius(), 2);
    EXPECT_TRUE(tip->clipsToBounds());
    if (c.portrait) {
      auto child = por(*tip);
      ASSERT_TRUE(child);
      EXPECT_NEAR(frame.minX(), cam.minX(), 1e-3);
      EXPECT_NEAR(frame.size.width, cam.size.width, 1e-3);
      EXPECT_NEAR(frame.minY(), cam.maxY() + 10, 1e-3);
      // The height follows from the wrapped bold text.
      EXPECT_NEAR(frame.size.height, child->textLabel()->frame().size.height + 22, 1e-3);
      EXPECT_GT(child->textLabel()->frame().size.height, 20);  // two lines at least
      EXPECT_EQ(child->textLabel()->font(), gfx::Font::boldSystemFont(14));
      EXPECT_EQ(child->iconView() != nullptr, c.icon);
      if (c.icon) {
        // The icon is centred vertically: a banner 62 high puts it at y = (62 - 30) / 2 = 16.
        expectFrame(*child->iconView(), {11, (frame.size.height - 30) / 2, 30, 30});
      }
    } else {
      auto child = lan(*tip);
      ASSERT_TRUE(child);
      EXPECT_NEAR(frame.maxY(), cam.maxY() - 12, 1e-3);
      // Because place() centres the landscape tip on the window, 406 is the window's horizontal
      // centre, half of an 812-point wide landscape window.
      EXPECT_NEAR(frame.midX(), 406, 1e-3);
      EXPECT_LT(child->textLabel()->frame().size.height, 20) << "one line where there is room for it";
      EXPECT_EQ(child->textLabel()->font(), gfx::Font::systemFont(14));
      // The landscape band adds 10 points of vertical padding to the one-line label.
      EXPECT_NEAR(frame.size.height, child->textLabel()->frame().size.height + 10, 1e-3);
      if (c.icon) {
        const gfx::Rect badge = child->badgeLabel()->frame();
        EXPECT_EQ(badge.size, (gfx::Size{14, 14}));
        EXPECT_EQ(child->badgeLabel()->text(), "!");
        EXPECT_EQ(child->badgeLabel()->backgroundColor(), VEKOXUCommUtil::colorWithHexRGB(0x30B043, 1));
      }
    }
  }
}

// A host text that is empty leaves the landscape band its insets and the badge: the badge is not
// cut to a band 10 points high.
TEST_F(VEKOXUTakePhotoTipViewTest, AnEmptyLandscapeHintStillHoldsItsBadgeWhole) {
  // An empty string rather than nullopt. A label with no text would give the band 0 + 10 points of
  // height.
  config_->uiConfig()->setTakePhotoTipAttrText(gfx::AttributedText("", gfx::Font::systemFont(14), gfx::Color::white()));
  auto window = makeWindow(false);
  auto camera = cameraViewIn(*window, false);
  auto tip = VEKOXUTakePhotoTipView::tipWithIfPortrait(false);
  place(*tip, *window, *camera, false);
  window->layoutIfNeeded();
  // The expected 24 is the 14-point badge plus 5 above and 5 below, instead of the 10 that label
  // height plus padding would give.
  EXPECT_NEAR(tip->frame().size.height, 5 + 14 + 5, 1e-3);
  auto child = lan(*tip);
  ASSERT_TRUE(child && child->badgeLabel());
  const gfx::Rect badge = frameInWindow(*child->badgeLabel());
  // The intersection equals the badge only when the badge lies wholly inside the tip's frame.
  EXPECT_EQ(badge.intersection(frameInWindow(*tip)), badge);
}

// Children are built at most once per orientation and kept across rotations. Only the active child
// is attached, and only its constraints are active.
TEST_F(VEKOXUTakePhotoTipViewTest, DataSourceIsAskedOncePerOrientationAndChildrenAreKept) {
  auto source = std::make_shared<ScriptedDataSource>();
  source->portraitView = std::make_shared<ui::View>();
  config_->setTakePhotoTipViewDataSource(source);

  auto tip = VEKOXUTakePhotoTipView::tipWithIfPortrait(true);
  EXPECT_EQ(tip->porTipView(), source->portraitView);
  // The tip switches off autoresizing translation on a host view it adopts, so its own constraints
  // can place it.
  EXPECT_FALSE(source->portraitView->translatesAutoresizingMaskIntoConstraints());
  tip->setPortrait(false);
  auto builtIn = lan(*tip);
  ASSERT_TRUE(builtIn);
  // Three more round trips must not ask the source again, so asked stays {true, false} and the
  // landscape child stays the same object.
  for (int turn = 0; turn < 3; ++turn) {
    tip->setPortrait(true);
    tip->setPortrait(false);
  }
  EXPECT_EQ(source->asked, (std::vector<bool>{true, false}));
  EXPECT_EQ(lan(*tip), builtIn);
  // The portrait child is detached while landscape shows, leaving a single subview.
  EXPECT_EQ(tip->subviews().size(), 1u);
  EXPECT_FALSE(tip->porCons()->front()->isActive());
  EXPECT_TRUE(tip->lanCons()->front()->isActive());

  // A source that makes nothing of its own is no different from none.
  config_->setTakePhotoTipViewDataSource(std::make_shared<VEKOXUTakePhotoTipViewDataSource>());
  auto plain = VEKOXUTakePhotoTipView::tipWithIfPortrait(true);
  EXPECT_TRUE(por(*plain));
}

TEST_F(VEKOXUTakePhotoTipViewTest, HostAttributedTextIsShownUnchanged) {
  // Mixed fonts and colours make any restyling by the label visible as a mismatch.
  gfx::AttributedText hint("Hold the card ", gfx::Font::systemFont(11), gfx::Color{0.8, 0.1, 0.1, 1});
  hint.append(gfx::TextRun{"flat", gfx::Font::boldSystemFont(20), gfx::Color{0.1, 0.2, 0.9, 1}});
  config_->uiConfig()->setTakePhotoTipAttrText(hint);
  // A text colour is set as well, to show that it does not override the colours in the attributed
  // text.
  config_->uiConfig()->setTakePhotoTipTextColor(gfx::Color::white());

  auto tip = VEKOXUTakePhotoTipView::tipWithIfPortrait(true);
  tip->setPortrait(false);
  for (auto label : {por(*tip)->textLabel(), lan(*tip)->textLabel()}) {
    ASSERT_TRUE(label->attributedText().has_value());
    EXPECT_EQ(*label->attributedText(), hint);
    EXPECT_EQ(label->displayedText(), hint);  // neither the size-14 font nor the hint colour applied
  }

  // The settings are read when a child is built: a later change shows only in a new child.
  config_->uiConfig()->setTakePhotoTipAttrText(std::nullopt);
  EXPECT_EQ(*por(*tip)->textLabel()->attributedText(), hint);
  auto fresh = VEKOXUTakePhotoTipView::tipWithIfPortrait(true);
  EXPECT_EQ(por(*fresh)->textLabel()->text(), VEKOXUCommUtil::localStrForKey("oxu_take_photo_tips"));
  EXPECT_EQ(por(*fresh)->textLabel()->textColor(), gfx::Color::white());
}

// For each language and orientation, checks that the label has room for its whole text and that
// the banner stays in the safe area. It then moves the camera view and the banner onto a sheet for
// a rendering comparison.
TEST_F(VEKOXUTakePhotoTipViewTest, RenderingsInEveryLanguage) {
  for (const char* language : {"en", "fr", "es"}) {
    SCOPED_TRACE(language);
    useLanguage(language);
    for (bool portrait : {true, false}) {
      auto window = makeWindow(portrait);
      window->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
      auto camera = cameraViewIn(*window, portrait);
      auto tip = VEKOXUTakePhotoTipView::tipWithIfPortrait(portrait);
      place(*tip, *window, *camera, portrait);
      window->layoutIfNeeded();
      // The whole text is shown and the banner stays inside the safe area.
      auto label = portrait ? por(*tip)->textLabel() : lan(*tip)->textLabel();
      // In portrait, the label's own width is passed, so the measured height is that of the same
      // wrapping. In landscape, the width check catches a line that does not fit.
      const gfx::Size needed = label->sizeThatFits({portrait ? label->frame().size.width : 0, 1000});
      EXPECT_LE(needed.width, label->frame().size.width + 1e-3) << label->text();
      EXPECT_LE(needed.height, label->frame().size.height + 1e-3) << label->text();
      const gfx::Rect safe = window->bounds().insetBy(window->safeAreaInsets());
      EXPECT_TRUE(safe.contains(tip->frame())) << tip->frame();
      // The banner with the camera view it belongs to.
      const gfx::Rect area = camera->frame().unionWith(tip->frame()).insetBy(-10, -10).integral();
      auto sheet = std::make_shared<ui::View>(gfx::Rect{0, 0, area.size.width, area.size.height});
      sheet->setBackgroundColor(VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1));
      for (const auto& view : {ui::ViewPtr(camera), ui::ViewPtr(tip)}) {
        const gfx::Rect f = view->frame();
        // The views leave the window, so the constraints to it go away. Frame-based layout is
        // switched back on so that setFrame holds.
        view->removeFromSuperview();
        view->setTranslatesAutoresizingMaskIntoConstraints(true);
        // Shifting by area's origin keeps the two views in the same places relative to each other
        // on the sheet.
        view->setFrame({f.minX() - area.minX(), f.minY() - area.minY(), f.size.width, f.size.height});
        sheet->addSubview(view);
      }
      expectRenderingMatches(*sheet, std::string("take_photo_tip_") + orientationName(portrait) + "_" + language);
    }
  }
}

}  // namespace
}  // namespace screens_testing
