/*
 * Checks the constraint layout engine end to end through views, anchors and activated constraints,
 * mostly inside a 375 by 812 window. A table of constraint systems covers priorities, inequalities
 * and safe area guides in both orientations. Further tests cover nested safe areas, wrapping
 * labels, switching constraint sets, and unsatisfiable constraints that are dropped and logged
 * once. Others cover frame-placed views, content hugging and compression resistance, a zero-size
 * floor, layoutSubviews running after constraints in the same pass, deactivation on removal,
 * fitting sizes, and how a priority maps to a solver strength.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/solver.h"
#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class LayoutTest : public UiTest {};

// One constraint system and the frame its subject should get, inside a 375 x 812 window (or an
// 812 x 375 one for the landscape rows).
struct Case {
  const char* name;
  bool landscape;
  // Receives the container and the subject and returns the constraints to activate for that case.
  std::function<std::vector<LayoutConstraintPtr>(View& main, View& subject)> build;
  gfx::Rect expected;
};

// Sets the priority on the same pointer and returns it, so a prioritised constraint can be written
// inline inside a vector initializer.
LayoutConstraintPtr withPriority(LayoutConstraintPtr c, LayoutPriority p) {
  c->setPriority(p);
  return c;
}

TEST_F(LayoutTest, ConstraintSystemsGiveTheExpectedFrames) {
  // With r = 0.1 the width factor is 1 - 0.2 = 0.8.
  const double r = 0.1;  // the padding ratio the screens use
  const float factor = static_cast<float>(1.0 - 2.0 * r);
  std::vector<Case> cases = {
      {"portrait viewfinder: width x (1 - 2r), own width x 0.625, centred",
       false,
       [&](View& m, View& s) {
         // Width 375 x 0.8 = 300, height 300 x 0.625 = 187.5; centred, this gives x = (375 - 300)
         // / 2 = 37.5 and y = (812 - 187.5) / 2 = 312.25.
         return std::vector{s.widthAnchor().constraintEqualToAnchor(m.widthAnchor(), factor, 0),
                            s.heightAnchor().constraintEqualToAnchor(s.widthAnchor(), 0.625, 0),
                            s.centerXAnchor().constraintEqualToAnchor(m.centerXAnchor()),
                            s.centerYAnchor().constraintEqualToAnchor(m.centerYAnchor())};
       },
       {37.5, 312.25, 300, 187.5}},
      {"landscape viewfinder: H - 106, 1.55 x own height, 20 below centre",
       true,
       [](View& m, View& s) {
         // In the 812 by 375 window, height 375 - 106 = 269 and width 269 x 1.55 = 416.95, giving
         // x = (812 - 416.95) / 2 = 197.525. The centre sits at 187.5 + 20 = 207.5, so y = 207.5 -
         // 134.5 = 73.
         return std::vector{s.heightAnchor().constraintEqualToAnchor(m.heightAnchor(), 1.0, -106),
                            s.widthAnchor().constraintEqualToAnchor(s.heightAnchor(), 1.55, 0),
                            s.centerYAnchor().constraintEqualToAnchor(m.centerYAnchor(), 20),
                            s.centerXAnchor().constraintEqualToAnchor(m.centerXAnchor())};
       },
       {197.525, 73, 416.95, 269}},
      {"priorities 250 / 750 / 1000",
       false,
       [](View& m, View& s) {
         // The required bottom of at most 130 with top at 100 caps the height at 30. The 750 wish
         // for 50 and the 250 wish for 80 both lie above that cap, so the height stops at 30.
         return std::vector{s.topAnchor().constraintEqualToAnchor(m.topAnchor(), 100),
                            s.leftAnchor().constraintEqualToAnchor(m.leftAnchor()),
                            s.widthAnchor().constraintEqualToConstant(10),
                            withPriority(s.heightAnchor().constraintEqualToConstant(80), 250),
                            withPriority(s.heightAnchor().constraintEqualToConstant(50), 750),
                            s.bottomAnchor().constraintLessThanOrEqualToAnchor(m.topAnchor(), 130)};
       },
       {0, 100, 10, 30}},
      {"required inequality beats a 750 equality",
       false,
       [](View& m, View& s) {
         // The required left of at least 40 outweighs the 750 wish for 10, and the required width
         // of at least 100 outweighs the 750 cap of 80.
         return std::vector{s.topAnchor().constraintEqualToAnchor(m.topAnchor()),
                            s.leftAnchor().constraintGreaterThanOrEqualToAnchor(m.leftAnchor(), 40),
                            withPriority(s.leftAnchor().constraintEqualToAnchor(m.leftAnchor(), 10), 750),
                            s.widthAnchor().constraintGreaterThanOrEqualToConstant(100),
                            withPriority(s.widthAnchor().constraintLessThanOrEqualToConstant(80), 750),
                            s.heightAnchor().constraintEqualToConstant(5)};
       },
       {40, 0, 100, 5}},
      {"a 250 bottom yields to a required top",
       false,
       [](View& m, View& s) {
         // Case 6 puts the safe bottom at 44 + 714 + 20 = 778, so the 250 bottom would put the top
         // at 778 - 20 - 100 = 658. The required top of at least 700 wins. Width 0.9 x 375 =
         // 337.5, centred at x 18.75.
         return std::vector{
             s.topAnchor().constraintGreaterThanOrEqualToAnchor(m.topAnchor(), 700),
             withPriority(s.bottomAnchor().constraintEqualToAnchor(m.safeAreaLayoutGuide().bottomAnchor(), -20), 250),
             s.heightAnchor().constraintEqualToConstant(100),
             s.widthAnchor().constraintEqualToAnchor(m.widthAnchor(), 0.9, 0),
             s.centerXAnchor().constraintEqualToAnchor(m.centerXAnchor())};
       },
       {18.75, 700, 337.5, 100}},
      {"safe area in portrait",
       false,
       [](View& m, View& s) {
         // The expected frame shows a portrait safe area from y 44 to y 778 (44 + 714 + 20) across
         // the full 375 width.
         auto g = m.safeAreaLayoutGuide();
         return std::vector{s.topAnchor().constraintEqualToAnchor(g.topAnchor()),
                            s.leftAnchor().constraintEqualToAnchor(g.leftAnchor()),
                            s.rightAnchor().constraintEqualToAnchor(g.rightAnchor()),
                            s.bottomAnchor().constraintEqualToAnchor(g.bottomAnchor(), -20)};
       },
       {0, 44, 375, 714}},
      {"safe area in landscape",
       true,
       [](View& m, View& s) {
         // The expected frame shows a landscape guide from x 44 with its right edge at 44 + 684 +
         // 40 = 768, and its top at 0.
         auto g = m.safeAreaLayoutGuide();
         return std::vector{s.topAnchor().constraintEqualToAnchor(g.topAnchor()),
                            s.leftAnchor().constraintEqualToAnchor(g.leftAnchor()),
                            s.rightAnchor().constraintEqualToAnchor(g.rightAnchor(), -40),
                            s.heightAnchor().constraintEqualToConstant(44)};
       },
       {44, 0, 684, 44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The orientation is set before each case's window is made, following the case's landscape
    // flag.
    Application::shared().setStatusBarOrientation(c.landscape ? 3 : 1);
    auto window = makeWindow();
    auto main = std::make_shared<View>(window->bounds());
    window->addSubview(main);
    auto subject = constrainedChild(*main);
    // Constraints are only activated here; the frames are computed by the layoutIfNeeded call that
    // follows.
    LayoutConstraint::activateConstraints(c.build(*main, *subject));
    window->layoutIfNeeded();
    expectFrame(*subject, c.expected);
  }
}

TEST_F(LayoutTest, SafeAreaGuideOfANestedViewFollowsItsPlace) {
  auto window = makeWindow();
  auto bar = constrainedChild(*window);
  auto content = constrainedChild(*bar);
  LayoutConstraint::activateConstraints({
      bar->topAnchor().constraintEqualToAnchor(window->topAnchor()),
      bar->leftAnchor().constraintEqualToAnchor(window->leftAnchor()),
      bar->rightAnchor().constraintEqualToAnchor(window->rightAnchor()),
      content->topAnchor().constraintEqualToAnchor(bar->safeAreaLayoutGuide().topAnchor()),
      content->leftAnchor().constraintEqualToAnchor(bar->safeAreaLayoutGuide().leftAnchor()),
      content->rightAnchor().constraintEqualToAnchor(bar->safeAreaLayoutGuide().rightAnchor()),
      content->heightAnchor().constraintEqualToConstant(44),
      bar->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()),
  });
  window->layoutIfNeeded();
  // The bar is 88 tall: content starts 44 down, at the guide's top inset, and is 44 tall, and the
  // bar's bottom is tied to the content's bottom.
  expectFrame(*bar, {0, 0, 375, 88});
  expectFrame(*content, {0, 44, 375, 44});
  // The bar lies under the window's top inset, so its own guide carries the same 44-point top
  // inset.
  EXPECT_EQ(bar->safeAreaInsets(), (gfx::EdgeInsets{44, 0, 0, 0}));
}

TEST_F(LayoutTest, WrappingLabelTakesTheHeightForItsWidth) {
  auto window = makeWindow();
  auto label = std::make_shared<Label>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setNumberOfLines(0);
  label->setFont(gfx::Font::systemFont(14));
  label->setText("Hold the card inside the frame and keep the phone still until the picture is taken.");
  window->addSubview(label);
  LayoutConstraint::activateConstraints({
      label->topAnchor().constraintEqualToAnchor(window->topAnchor(), 100),
      label->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 20),
      label->rightAnchor().constraintEqualToAnchor(window->leftAnchor(), 220),
  });
  window->layoutIfNeeded();
  gfx::Size oneLine = label->intrinsicContentSize();
  // On one line the text is wider than the 200 points it is given, so it has to wrap.
  EXPECT_GT(oneLine.width, 200.0);
  EXPECT_NEAR(label->frame().size.width, 200.0, 1e-6);
  double expected = label->sizeThatFits({200, 0}).height;
  // The height comes from the label's height for the final 200-point width, not from its one-line
  // size.
  EXPECT_NEAR(label->frame().size.height, expected, 1e-6);
  EXPECT_GT(label->frame().size.height, 2 * oneLine.height - 1);
}

TEST_F(LayoutTest, RepeatedActivationAndDeactivationSwitchesCleanly) {
  auto window = makeWindow();
  auto v = constrainedChild(*window);
  std::vector<LayoutConstraintPtr> portrait = {v->topAnchor().constraintEqualToAnchor(window->topAnchor(), 10),
                                               v->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 10),
                                               v->widthAnchor().constraintEqualToConstant(100),
                                               v->heightAnchor().constraintEqualToConstant(50)};
  std::vector<LayoutConstraintPtr> landscape = {v->bottomAnchor().constraintEqualToAnchor(window->bottomAnchor(), -10),
                                                v->rightAnchor().constraintEqualToAnchor(window->rightAnchor(), -10),
                                                v->widthAnchor().constraintEqualToConstant(60),
                                                v->heightAnchor().constraintEqualToConstant(30)};
  for (int round = 0; round < 5; ++round) {
    LayoutConstraint::deactivateConstraints(landscape);
    LayoutConstraint::activateConstraints(portrait);
    // Activating an already active set a second time must not add duplicates; the count of 4 below
    // checks this.
    LayoutConstraint::activateConstraints(portrait);  // again: nothing doubles
    window->layoutIfNeeded();
    expectFrame(*v, {10, 10, 100, 50});
    EXPECT_EQ(v->constraints().size(), 4u);
    LayoutConstraint::deactivateConstraints(portrait);
    LayoutConstraint::activateConstraints(landscape);
    window->layoutIfNeeded();
    // Landscape pins the bottom at 812 - 10 = 802 with height 30, giving y 772, and the right edge
    // at 375 - 10 = 365 with width 60, giving x 305.
    expectFrame(*v, {305, 772, 60, 30});
    EXPECT_EQ(v->constraints().size(), 4u);
  }
  for (const auto& c : portrait) EXPECT_FALSE(c->isActive());
  // A constant changed on an active constraint moves the view at the next pass.
  landscape[0]->setConstant(-40);
  window->layoutIfNeeded();
  // Bottom at 812 - 40 = 772 minus height 30 gives y 742.
  expectFrame(*v, {305, 742, 60, 30});
}

TEST_F(LayoutTest, UnsatisfiableConstraintIsDroppedAndLoggedOnce) {
  fnd::LogCapture log;
  auto window = makeWindow();
  auto v = constrainedChild(*window);
  auto first = v->widthAnchor().constraintEqualToConstant(100);
  auto second = v->widthAnchor().constraintEqualToConstant(200);
  LayoutConstraint::activateConstraints({v->topAnchor().constraintEqualToAnchor(window->topAnchor()),
                                         v->leftAnchor().constraintEqualToAnchor(window->leftAnchor()),
                                         v->heightAnchor().constraintEqualToConstant(10), first, second});
  window->layoutIfNeeded();
  // The two required widths conflict; the first keeps its value and the later one, 200, is
  // dropped.
  EXPECT_NEAR(v->frame().size.width, 100.0, 1e-9);
  EXPECT_FALSE(first->wasDroppedAsUnsatisfiable());
  EXPECT_TRUE(second->wasDroppedAsUnsatisfiable());
  // setNeedsLayout together with the new constant forces a second full pass over the same
  // conflict.
  v->setNeedsLayout();
  first->setConstant(120);  // a new pass; the same conflict is not logged again
  window->layoutIfNeeded();
  EXPECT_NEAR(v->frame().size.width, 120.0, 1e-9);
  std::size_t dropped = 0;
  // Counts the log lines that mention dropping, across both passes.
  for (const auto& line : log.lines()) dropped += line.find("dropping") != std::string::npos;
  EXPECT_EQ(dropped, 1u);
}

TEST_F(LayoutTest, FramePlacedViewsAreLeftAlone) {
  auto window = makeWindow();
  auto placed = std::make_shared<View>(gfx::Rect{30, 40, 50, 60});
  window->addSubview(placed);
  auto follower = constrainedChild(*window);
  // A constraint that would move the frame-placed view cannot: its frame holds.
  auto mover = placed->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 200);
  // The follower's left is 30 + 50 + 5 = 85; it takes its top of 40 and its width of 50 from the
  // placed view.
  LayoutConstraint::activateConstraints({follower->leftAnchor().constraintEqualToAnchor(placed->rightAnchor(), 5),
                                         follower->topAnchor().constraintEqualToAnchor(placed->topAnchor()),
                                         follower->widthAnchor().constraintEqualToAnchor(placed->widthAnchor()),
                                         follower->heightAnchor().constraintEqualToConstant(10), mover});
  fnd::LogCapture log;
  window->layoutIfNeeded();
  expectFrame(*placed, {30, 40, 50, 60});
  expectFrame(*follower, {85, 40, 50, 10});
  // The mover would put the placed view's left at 200, against its fixed 30, so it is the
  // constraint reported as dropped.
  EXPECT_TRUE(mover->wasDroppedAsUnsatisfiable());
  // Moving the frame-placed view carries the follower along.
  placed->setFrame({100, 100, 20, 20});
  window->layoutIfNeeded();
  // The new frame gives x 100 + 20 + 5 = 125, y 100 and width 20.
  expectFrame(*follower, {125, 100, 20, 10});
}

TEST_F(LayoutTest, ContentSizesWithHuggingAndCompression) {
  auto window = makeWindow();
  auto a = std::make_shared<SizedView>(gfx::Size{120, 20});
  auto b = std::make_shared<SizedView>(gfx::Size{120, 20});
  for (auto& v : {a, b}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
  }
  // a now resists compression at 751, which outranks b's unchanged priority, so b gives up the 40
  // missing points.
  a->setContentCompressionResistancePriority(751, LayoutAxis::Horizontal);
  // Two 120-point views in 200 points: the one that resists compression more keeps its width.
  LayoutConstraint::activateConstraints({
      a->leftAnchor().constraintEqualToAnchor(window->leftAnchor()),
      b->leftAnchor().constraintEqualToAnchor(a->rightAnchor()),
      b->rightAnchor().constraintEqualToAnchor(window->leftAnchor(), 200),
      a->topAnchor().constraintEqualToAnchor(window->topAnchor()),
      b->topAnchor().constraintEqualToAnchor(window->topAnchor()),
  });
  window->layoutIfNeeded();
  expectFrame(*a, {0, 0, 120, 20});
  // b spans 120 to 200, so its width is 80.
  expectFrame(*b, {120, 0, 80, 20});
}

TEST_F(LayoutTest, SqueezedViewStopsAtZeroSizeAndRequiredEdgesStillMeet) {
  fnd::LogCapture log;
  auto window = makeWindow();
  // A wide centred title and a small item, both resisting compression at the default priority,
  // with the title required to end where the item starts. Each point of item width costs two of
  // title width, so the cheapest layout squeezes the item; with nothing to stop it at zero it went
  // to -50 points, and the frame written (width clamped to 0, at x = 150) had the item's right
  // edge 50 points from where its required constraint put it.
  auto title = std::make_shared<SizedView>(gfx::Size{200, 20});
  auto item = std::make_shared<SizedView>(gfx::Size{20, 20});
  for (auto& v : {title, item}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
  }
  LayoutConstraint::activateConstraints({
      title->centerXAnchor().constraintEqualToAnchor(window->leftAnchor(), 50),
      item->rightAnchor().constraintEqualToAnchor(window->leftAnchor(), 100),
      title->rightAnchor().constraintLessThanOrEqualToAnchor(item->leftAnchor()),
      title->topAnchor().constraintEqualToAnchor(window->topAnchor()),
      item->topAnchor().constraintEqualToAnchor(window->topAnchor()),
  });
  window->layoutIfNeeded();
  // The item ends at 100 and is squeezed to zero width, so it starts there too; the title, centred
  // at 50, then ends at 100 and is 100 wide.
  expectFrame(*item, {100, 0, 0, 20});
  expectFrame(*title, {0, 0, 100, 20});
  // Nothing was dropped, so no conflict is logged.
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(LayoutTest, RequiredConstraintsThatForceANegativeSizeStillHold) {
  fnd::LogCapture log;
  auto window = makeWindow();
  auto v = constrainedChild(*window);
  // Left edge at 100, right edge at 50: the caller's constraints win over the zero-size floor,
  // and none of them is reported as dropped.
  auto left = v->leftAnchor().constraintEqualToAnchor(window->leftAnchor(), 100);
  auto right = v->rightAnchor().constraintEqualToAnchor(window->leftAnchor(), 50);
  LayoutConstraint::activateConstraints({left, right, v->topAnchor().constraintEqualToAnchor(window->topAnchor()),
                                         v->heightAnchor().constraintEqualToConstant(10)});
  window->layoutIfNeeded();
  // Right at 50 and left at 100 would make the width -50; the frame keeps x 100 and clamps the
  // width to 0.
  expectFrame(*v, {100, 0, 0, 10});
  EXPECT_FALSE(left->wasDroppedAsUnsatisfiable());
  EXPECT_FALSE(right->wasDroppedAsUnsatisfiable());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(LayoutTest, StretchesTheViewThatHugsLess) {
  auto window = makeWindow();
  auto a = std::make_shared<SizedView>(gfx::Size{50, 20});
  auto b = std::make_shared<SizedView>(gfx::Size{50, 20});
  for (auto& v : {a, b}) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(v);
  }
  // b now hugs at 200, less tightly than a, so b absorbs the extra space.
  b->setContentHuggingPriority(200, LayoutAxis::Horizontal);
  LayoutConstraint::activateConstraints({
      a->leftAnchor().constraintEqualToAnchor(window->leftAnchor()),
      b->leftAnchor().constraintEqualToAnchor(a->rightAnchor()),
      b->rightAnchor().constraintEqualToAnchor(window->leftAnchor(), 300),
      a->topAnchor().constraintEqualToAnchor(window->topAnchor()),
      b->topAnchor().constraintEqualToAnchor(window->topAnchor()),
  });
  window->layoutIfNeeded();
  expectFrame(*a, {0, 0, 50, 20});
  // a keeps its content width of 50, and b stretches from 50 to 300, a width of 250.
  expectFrame(*b, {50, 0, 250, 20});
}

TEST_F(LayoutTest, LayoutSubviewsRunsAfterConstraintsWithFinalFrames) {
  struct Recorder : View {
    std::vector<gfx::Rect> seen;
    std::shared_ptr<View> child;
    // Records the child's frame each time, to show what constraints have already applied when
    // layoutSubviews runs.
    void layoutSubviews() override { seen.push_back(child->frame()); }
  };
  auto window = makeWindow();
  auto parent = std::make_shared<Recorder>();
  parent->setFrame({0, 0, 200, 200});
  window->addSubview(parent);
  parent->child = constrainedChild(*parent);
  LayoutConstraint::activateConstraints(
      {parent->child->leftAnchor().constraintEqualToAnchor(parent->leftAnchor(), 5),
       parent->child->topAnchor().constraintEqualToAnchor(parent->topAnchor(), 5),
       parent->child->rightAnchor().constraintEqualToAnchor(parent->rightAnchor(), -5),
       parent->child->heightAnchor().constraintEqualToConstant(10)});
  window->layoutIfNeeded();
  ASSERT_FALSE(parent->seen.empty());
  // The child is inset 5 on each side of the 200-point parent: 200 - 10 = 190.
  EXPECT_EQ(parent->seen.back(), (gfx::Rect{5, 5, 190, 10}));
  // Resizing the parent re-runs its layout with the new child frame.
  parent->setFrame({0, 0, 300, 200});
  window->layoutIfNeeded();
  // The wider parent gives 300 - 10 = 290.
  EXPECT_EQ(parent->seen.back(), (gfx::Rect{5, 5, 290, 10}));
}

// A pass lays the tree out again after layoutSubviews(); a system it poses again is answered from
// what the pass already found, so one changed there must be solved afresh in the same pass, and
// one changed back must get its first answer again.
TEST_F(LayoutTest, ConstraintsChangedInLayoutSubviewsAreSolvedInTheSamePass) {
  struct Shifter : View {
    LayoutConstraintPtr top;
    std::shared_ptr<View> child;
    std::vector<gfx::Rect> seen;
    // The first call moves the top to 40 and asks for layout again; the second restores 5 without
    // asking, so only the pass itself can apply that change.
    void layoutSubviews() override {
      seen.push_back(child->frame());
      if (seen.size() == 1) {
        top->setConstant(40);
        setNeedsLayout();
      } else if (seen.size() == 2) {
        top->setConstant(5);
      }
    }
  };
  auto window = makeWindow();
  auto parent = std::make_shared<Shifter>();
  parent->setFrame({0, 0, 200, 200});
  window->addSubview(parent);
  parent->child = constrainedChild(*parent);
  parent->top = parent->child->topAnchor().constraintEqualToAnchor(parent->topAnchor(), 5);
  LayoutConstraint::activateConstraints({parent->top,
                                         parent->child->leftAnchor().constraintEqualToAnchor(parent->leftAnchor()),
                                         parent->child->widthAnchor().constraintEqualToConstant(20),
                                         parent->child->heightAnchor().constraintEqualToConstant(10)});
  window->layoutIfNeeded();
  // Exactly two calls: the first sees top 5, the second sees 40 after the re-solve within the same
  // pass.
  EXPECT_EQ(parent->seen, (std::vector<gfx::Rect>{{0, 5, 20, 10}, {0, 40, 20, 10}}));
  // The change back to 5 in the second call must give the first answer again, not the cached 40.
  expectFrame(*parent->child, {0, 5, 20, 10});
}

TEST_F(LayoutTest, RemovingAViewDeactivatesConstraintsThatReachOutside) {
  auto window = makeWindow();
  auto container = constrainedChild(*window);
  auto inner = constrainedChild(*container);
  auto toWindow = container->topAnchor().constraintEqualToAnchor(window->topAnchor());
  auto inside = inner->topAnchor().constraintEqualToAnchor(container->topAnchor());
  auto innerToWindow = inner->leftAnchor().constraintEqualToAnchor(window->leftAnchor());
  LayoutConstraint::activateConstraints({toWindow, inside, innerToWindow});
  // Constraints that link the removed subtree to views outside it are deactivated, while those
  // inside it stay active.
  container->removeFromSuperview();
  EXPECT_FALSE(toWindow->isActive());
  EXPECT_FALSE(innerToWindow->isActive());
  EXPECT_TRUE(inside->isActive());
}

TEST_F(LayoutTest, FittingSizeOfAViewBuiltFromConstraints) {
  auto box = std::make_shared<View>();
  auto a = std::make_shared<SizedView>(gfx::Size{40, 17});
  a->setTranslatesAutoresizingMaskIntoConstraints(false);
  box->addSubview(a);
  LayoutConstraint::activateConstraints({a->topAnchor().constraintEqualToAnchor(box->topAnchor(), 11),
                                         a->leftAnchor().constraintEqualToAnchor(box->leftAnchor(), 11),
                                         box->rightAnchor().constraintEqualToAnchor(a->rightAnchor(), 11),
                                         box->bottomAnchor().constraintEqualToAnchor(a->bottomAnchor(), 11)});
  gfx::Size s = box->systemLayoutSizeFittingSize({0, 0});
  // Width 11 + 40 + 11 = 62 and height 11 + 17 + 11 = 39, from the insets and the content size of
  // a.
  EXPECT_NEAR(s.width, 62, 1e-6);
  EXPECT_NEAR(s.height, 39, 1e-6);
  // Priority 1000 maps to the solver's required strength.
  EXPECT_EQ(LayoutEngine::strengthForPriority(1000), solver::kRequired);
  // 750 weighs more than a thousand times 250, so no plausible number of lower-priority violations
  // can outweigh one higher-priority one.
  EXPECT_GT(LayoutEngine::strengthForPriority(750), 1000 * LayoutEngine::strengthForPriority(250));
}

}  // namespace
}  // namespace ui::testing
