/*
 * Tests the scan tip view, which shows detection warnings, countdown ticks and success in a
 * portrait or a landscape child built on demand. It keeps the last warn code in currWarnCode and
 * sends it again to the child that a rotation shows. A success resets currWarnCode to -1, so later
 * rotations send nothing. Children come from built-in classes or from a host data source, which is
 * asked once per orientation. A host child hears detection messages only if it implements
 * VEKOXUDetectionDelegate. Tests place the tip as the scan screen does and check frames, texts,
 * images, colours, constraint sets and renderings per language.
 */
#include "screens/VEKOXUTipView.h"

#include "screens/VEKOXULanTipView.h"
#include "screens/VEKOXUPorTipView.h"
#include "screens_test_support.h"
#include "trelis/VEKOXUTipViewDataSource.h"

#include <vector>

namespace screens_testing {
namespace {

// A host data source that answers from a script and counts the questions.
class ScriptedDataSource : public VEKOXUTipViewDataSource {
 public:
  // Records the orientation asked for and returns the scripted view. A null view means the tip
  // builds its own child for that orientation.
  ui::ViewPtr oxuCreateTipView(bool isPortrait) override {
    asked.push_back(isPortrait);
    return isPortrait ? portraitView : landscapeView;
  }
  ui::ViewPtr portraitView;
  ui::ViewPtr landscapeView;
  std::vector<bool> asked;
};

// A host tip view that listens to detection messages.
class ListeningTip : public ui::View, public VEKOXUDetectionDelegate {
 public:
  void oxuOnDetectionWarn(long warnCode) override { heard.push_back("warn " + std::to_string(warnCode)); }
  void oxuOnDetectionRemainTimeChanged(long remain, long total, const ui::ViewPtr& contentView) override {
    // The suffix " view" records whether a content view came with the tick.
    heard.push_back("tick " + std::to_string(remain) + "/" + std::to_string(total) + (contentView ? " view" : ""));
  }
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override {
    heard.push_back(image ? "succeed with picture" : "succeed");
  }
  std::vector<std::string> heard;
};

class VEKOXUTipViewTest : public ScreensTest {
 protected:
  static std::shared_ptr<VEKOXUPorTipView> por(const VEKOXUTipView& tip) {
    return std::dynamic_pointer_cast<VEKOXUPorTipView>(tip.porTipView());
  }
  static std::shared_ptr<VEKOXULanTipView> lan(const VEKOXUTipView& tip) {
    return std::dynamic_pointer_cast<VEKOXULanTipView>(tip.lanTipView());
  }
  // The "?" fallback means a key with no localized string does not compare equal to an empty
  // label.
  static std::string text(const char* key) { return VEKOXUCommUtil::localStrForKey(key).value_or("?"); }
  static gfx::ImagePtr image(const char* name) { return VEKOXUCommUtil::imgWithName(name); }

  // The tip placed as the scan screen places it: in portrait from the camera view's bottom to the
  // screen's bottom, centred; in landscape centred, over the camera view's lower edge.
  static void place(VEKOXUTipView& tip, ui::View& main, ui::View& camera, bool portrait) {
    tip.setTranslatesAutoresizingMaskIntoConstraints(false);
    main.addSubview(tip.shared_from_this());
    if (portrait) {
      // The pin to the screen bottom is low priority, so the tip's own content can win if the two
      // conflict. The left and right inequalities keep it on screen.
      auto bottom = tip.bottomAnchor().constraintEqualToAnchor(main.bottomAnchor());
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      ui::LayoutConstraint::activateConstraints({
          tip.topAnchor().constraintEqualToAnchor(camera.bottomAnchor()),
          tip.centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()),
          tip.leftAnchor().constraintGreaterThanOrEqualToAnchor(main.leftAnchor()),
          tip.rightAnchor().constraintLessThanOrEqualToAnchor(main.rightAnchor()),
          bottom,
      });
    } else {
      // Low priority here too: the band sits 10 above the camera's bottom unless its content needs
      // otherwise.
      auto bottom = tip.bottomAnchor().constraintEqualToAnchor(camera.bottomAnchor(), -10);
      bottom->setPriority(ui::kLayoutPriorityDefaultLow);
      ui::LayoutConstraint::activateConstraints({
          tip.centerXAnchor().constraintEqualToAnchor(main.centerXAnchor()),
          bottom,
      });
    }
  }
};

TEST_F(VEKOXUTipViewTest, FramesInBothOrientations) {
  for (bool portrait : {true, false}) {
    SCOPED_TRACE(orientationName(portrait));
    auto window = makeWindow(portrait);
    auto camera = cameraViewIn(*window, portrait);
    auto tip = VEKOXUTipView::tipWithIfPortrait(portrait);
    place(*tip, *window, *camera, portrait);
    // A warn code is sent before layout, so the child has text and an icon to size itself by.
    tip->oxuOnDetectionWarn(1);  // "Move closer to the document."
    window->layoutIfNeeded();
    const gfx::Rect cam = camera->frame();
    const gfx::Rect frame = tip->frame();
    EXPECT_NEAR(frame.midX(), window->bounds().midX(), 0.5);
    if (portrait) {
      // From the camera's bottom to the screen's bottom; icon and text centred in it.
      EXPECT_NEAR(frame.minY(), cam.maxY(), 1e-3);
      // 812 is the portrait window's height, the screen's bottom.
      EXPECT_NEAR(frame.maxY(), 812, 1e-3);
      auto child = por(*tip);
      ASSERT_TRUE(child);
      expectFrame(*child, {0, 0, frame.size.width, frame.size.height});
      const gfx::Rect icon = frameInWindow(*child->iconImgView());
      const gfx::Rect label = frameInWindow(*child->textLabel());
      EXPECT_EQ(icon.size, (gfx::Size{50, 50}));
      EXPECT_NEAR(icon.midX(), frame.midX(), 0.5);
      EXPECT_NEAR(label.minY(), icon.maxY() + 14, 1e-3);
      // The midpoint of the icon's top and the label's bottom lies on the frame's centre, so icon
      // and text are centred as a group, 14 apart.
      EXPECT_NEAR((icon.minY() + label.maxY()) / 2, frame.midY(), 0.5);
      EXPECT_GE(label.minX(), frame.minX() + 20 - 1e-3);
      EXPECT_LE(label.maxX(), frame.maxX() - 20 + 1e-3);
    } else {
      // A band over the camera's lower edge, the text inset 13 and 5.
      EXPECT_NEAR(frame.maxY(), cam.maxY() - 10, 1e-3);
      auto child = lan(*tip);
      ASSERT_TRUE(child);
      const gfx::Rect label = child->label()->frame();
      EXPECT_NEAR(label.minX(), 13, 1e-3);
      EXPECT_NEAR(label.minY(), 5, 1e-3);
      // A 13-point inset on each side gives label width + 26, and a 5-point inset top and bottom
      // gives label height + 10.
      EXPECT_NEAR(frame.size.width, label.size.width + 26, 1e-3);
      EXPECT_NEAR(frame.size.height, label.size.height + 10, 1e-3);
      EXPECT_EQ(child->layer()->cornerRadius(), 2);
    }
  }
}

TEST_F(VEKOXUTipViewTest, RotationShowsTheRememberedWarnCodeAndSuccessForgetsIt) {
  auto tip = VEKOXUTipView::tipWithIfPortrait(true);
  // -1 means no warn code is remembered.
  EXPECT_EQ(tip->currWarnCode(), -1);
  EXPECT_TRUE(por(*tip));
  // The landscape child does not exist until a rotation first needs it.
  EXPECT_FALSE(tip->lanTipView());                // made at the first rotation
  EXPECT_EQ(por(*tip)->textLabel()->text(), "");  // empty until the first message

  tip->oxuOnDetectionWarn(2);
  EXPECT_EQ(por(*tip)->textLabel()->text(), text("oxu_min_gap_ratio"));
  EXPECT_EQ(por(*tip)->iconImgView()->image(), image("oxu_scan_warning"));

  tip->setPortrait(false);
  ASSERT_TRUE(lan(*tip));
  // The portrait child is detached but kept, so porTipView still returns it for the later rotation
  // back.
  EXPECT_FALSE(tip->porTipView()->superview());
  EXPECT_EQ(tip->subviews().size(), 1u);
  EXPECT_EQ(lan(*tip)->label()->text(), text("oxu_min_gap_ratio"));
  // The background colour set for code 2. Code 4 sets a different one below.
  EXPECT_EQ(lan(*tip)->backgroundColor(), VEKOXUCommUtil::colorWithHexRGB(0xDE1C11, 0.6));

  // Only the landscape child is showing, so only it takes code 4 now. The portrait child gets it
  // when the rotation back sends the remembered code again.
  tip->oxuOnDetectionWarn(4);
  EXPECT_EQ(lan(*tip)->backgroundColor(), VEKOXUCommUtil::colorWithHexRGB(0x008814, 0.6));
  tip->setPortrait(true);
  EXPECT_EQ(por(*tip)->textLabel()->text(), text("hold_phone"));
  EXPECT_EQ(por(*tip)->iconImgView()->image(), image("oxu_scan_processing"));
  // Both constraint sets were made once and are swapped, not rebuilt.
  const auto porCons = *tip->porCons();
  tip->setPortrait(false);
  tip->setPortrait(true);
  // Equality of the stored constraint pointers shows that the same objects are reused after a
  // round trip.
  EXPECT_EQ(*tip->porCons(), porCons);
  EXPECT_TRUE(porCons.front()->isActive());
  EXPECT_FALSE(tip->lanCons()->front()->isActive());

  // Success shows its own tip and forgets the warn code: a rotation re-sends nothing.
  tip->oxuOnDetectionSucceed(gfx::Image::filled({4, 4}, 1.0, 0xFF000000u));
  EXPECT_EQ(tip->currWarnCode(), -1);
  EXPECT_EQ(por(*tip)->textLabel()->text(), text("oxu_scan_successfully"));
  EXPECT_EQ(por(*tip)->iconImgView()->image(), image("oxu_scan_successfully"));
  tip->setPortrait(false);
  // With no code remembered, the rotation sends nothing, so the landscape child still shows code
  // 4's text.
  EXPECT_EQ(lan(*tip)->label()->text(), text("hold_phone"));  // its earlier state
}

TEST_F(VEKOXUTipViewTest, CodesOutsideTheTableClearWhatEachChildClears) {
  // 5 and -2 both lie outside the codes the tip has texts for.
  for (long code : {5L, -2L}) {
    SCOPED_TRACE(code);
    auto tip = VEKOXUTipView::tipWithIfPortrait(true);
    // Code 0 goes to both children, through the two rotations, before the unknown code arrives.
    // This gives the landscape band a colour to keep.
    tip->oxuOnDetectionWarn(0);
    tip->setPortrait(false);
    tip->setPortrait(true);
    tip->oxuOnDetectionWarn(code);
    EXPECT_EQ(por(*tip)->textLabel()->text(), "");
    EXPECT_EQ(por(*tip)->iconImgView()->image(), nullptr);
    // The landscape child gets the code at the rotation: text cleared, band kept.
    tip->setPortrait(false);
    EXPECT_EQ(lan(*tip)->label()->text(), "");
    EXPECT_EQ(lan(*tip)->backgroundColor(), VEKOXUCommUtil::colorWithHexRGB(0xDE1C11, 0.6));
  }
}

TEST_F(VEKOXUTipViewTest, DataSourceIsAskedOncePerOrientationAndHostChildrenHearOnlyWhatTheyListenTo) {
  auto source = std::make_shared<ScriptedDataSource>();
  auto listening = std::make_shared<ListeningTip>();
  // Only landscape gets a host view. Portrait answers nullptr, so it gets the built-in child.
  source->landscapeView = listening;  // portrait answers nullptr: built-in
  config_->setTipViewDataSource(source);

  auto tip = VEKOXUTipView::tipWithIfPortrait(true);
  EXPECT_TRUE(por(*tip));
  tip->oxuOnDetectionWarn(3);
  for (int turn = 0; turn < 3; ++turn) {
    tip->setPortrait(false);
    tip->setPortrait(true);
  }
  tip->setPortrait(false);
  // Seven rotations, yet each orientation was asked for only once.
  EXPECT_EQ(source->asked, (std::vector<bool>{true, false}));
  EXPECT_EQ(tip->lanTipView(), listening);
  EXPECT_FALSE(listening->translatesAutoresizingMaskIntoConstraints());

  // Discards what the listener heard during the rotations, when code 3 was sent again.
  listening->heard.clear();
  tip->oxuOnDetectionWarn(1);
  // The tip itself is passed as the content view, which shows up as " view" in the record.
  tip->oxuOnDetectionRemainTimeChanged(12, 20, tip);
  tip->oxuOnDetectionSucceed(gfx::Image::filled({4, 4}, 1.0, 0xFF000000u));
  tip->setPortrait(true);
  tip->setPortrait(false);  // nothing re-sent after success
  // Exactly three entries: the rotation after success added nothing.
  EXPECT_EQ(listening->heard, (std::vector<std::string>{"warn 1", "tick 12/20 view", "succeed"}));

  // A host view that listens to nothing gets nothing; the tip still remembers the code.
  auto quietSource = std::make_shared<ScriptedDataSource>();
  // A plain ui::View does not implement the detection delegate, so it hears nothing. The landscape
  // answer is nullptr, so that child is built in.
  quietSource->portraitView = std::make_shared<ui::View>();
  config_->setTipViewDataSource(quietSource);
  auto quiet = VEKOXUTipView::tipWithIfPortrait(true);
  EXPECT_EQ(quiet->porTipView(), quietSource->portraitView);
  quiet->oxuOnDetectionWarn(2);
  EXPECT_EQ(quiet->currWarnCode(), 2);
  quiet->setPortrait(false);
  // The built-in landscape child still gets the remembered code 2 at the rotation, even though the
  // host portrait view ignored it.
  EXPECT_EQ(lan(*quiet)->label()->text(), text("oxu_min_gap_ratio"));
}

// The icon is hidden rather than removed, and the label's top in the window stays the same whether
// the icon shows or not.
TEST_F(VEKOXUTipViewTest, HiddenIconKeepsTheTextInPlace) {
  auto window = makeWindow(true);
  std::vector<double> textTops;
  for (bool iconVisible : {true, false}) {
    config_->uiConfig()->setTipIconVisible(iconVisible);
    auto tip = VEKOXUTipView::tipWithIfPortrait(true);
    // A fixed frame instead of constraints gives both runs the same box to lay out in.
    tip->setFrame({0, 500, 375, 200});
    window->addSubview(tip);
    tip->oxuOnDetectionWarn(0);
    window->layoutIfNeeded();
    EXPECT_EQ(por(*tip)->iconImgView()->isHidden(), !iconVisible);
    textTops.push_back(frameInWindow(*por(*tip)->textLabel()).minY());
    // The tip is removed, so the next run's tip is the only one under the window.
    tip->removeFromSuperview();
  }
  EXPECT_NEAR(textTops[0], textTops[1], 1e-3);
}

TEST_F(VEKOXUTipViewTest, RenderingsInEveryLanguage) {
  // Every tip of each language, portrait in a column as under the viewfinder, landscape as bands.
  const long codes[] = {0, 1, 2, 3, 4, -1};  // -1: success
  for (const char* language : {"en", "fr", "es"}) {
    SCOPED_TRACE(language);
    useLanguage(language);
    for (bool portrait : {true, false}) {
      auto window = makeWindow(portrait);
      const double rowHeight = portrait ? 124 : 44;
      const double width = portrait ? 375 : 812;
      // The sheet holds one row per code: in portrait, 6 × 124 = 744 points high.
      auto sheet = std::make_shared<ui::View>(gfx::Rect{0, 0, width, rowHeight * std::size(codes)});
      sheet->setBackgroundColor(portrait ? VEKOXUCommUtil::colorWithHexRGB(0xF6F6F5, 1)
                                         : VEKOXUCommUtil::colorWithHexRGB(0x8C867C, 1));
      window->addSubview(sheet);
      std::vector<std::shared_ptr<VEKOXUTipView>> tips;
      for (std::size_t row = 0; row < std::size(codes); ++row) {
        auto tip = VEKOXUTipView::tipWithIfPortrait(portrait);
        tip->setTranslatesAutoresizingMaskIntoConstraints(false);
        sheet->addSubview(tip);
        ui::LayoutConstraint::activateConstraints({
            tip->centerXAnchor().constraintEqualToAnchor(sheet->centerXAnchor()),
            tip->centerYAnchor().constraintEqualToAnchor(sheet->topAnchor(), rowHeight * (row + 0.5)),
            tip->leftAnchor().constraintGreaterThanOrEqualToAnchor(sheet->leftAnchor()),
            tip->rightAnchor().constraintLessThanOrEqualToAnchor(sheet->rightAnchor()),
        });
        if (portrait) {
          // Portrait tips fill their row's height. Landscape bands take their own height.
          ui::LayoutConstraint::activateConstraints({tip->heightAnchor().constraintEqualToConstant(rowHeight)});
        }
        if (codes[row] >= 0) {
          tip->oxuOnDetectionWarn(codes[row]);
        } else {
          tip->oxuOnDetectionWarn(4);
          tip->oxuOnDetectionSucceed(nullptr);
        }
        tips.push_back(tip);
      }
      window->layoutIfNeeded();
      for (const auto& tip : tips) {
        // No text is cut: every label is as large as its text needs.
        auto label = portrait ? por(*tip)->textLabel() : lan(*tip)->label();
        // Measured at the label's own width with room to grow, so a needed height above the
        // frame's height means cut text.
        const gfx::Size needed = label->sizeThatFits({label->frame().size.width, 1000});
        EXPECT_LE(needed.height, label->frame().size.height + 1e-3) << label->text();
        EXPECT_LE(tip->frame().maxX(), width + 1e-3) << label->text();
      }
      expectRenderingMatches(*sheet, std::string("scan_tips_") + orientationName(portrait) + "_" + language);
    }
  }
}

}  // namespace
}  // namespace screens_testing
