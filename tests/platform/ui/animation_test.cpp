/*
 * Checks that View::animate changes model values at once while writing one record per changed
 * property to the shared Animations log, and that completion callbacks fire only after the main
 * run loop has run past delay plus duration. Keyed layer animations are checked for how they
 * repeat, are replaced under the same key, and are removed. The log is also checked to drop
 * records whose view or layer is gone and to keep at most kMostRecords entries, while still
 * marking the retained ones completed when their time runs out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/activity_indicator_view.h"
#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class AnimationTest : public UiTest {};

TEST_F(AnimationTest, FadeIsRecordedAndCompletesOnTheClock) {
  auto panel = std::make_shared<View>(gfx::Rect{0, 0, 100, 50});
  panel->setAlpha(0);
  panel->setBackgroundColor(gfx::Color::black().withAlpha(0));
  bool finished = false;
  View::animate(
      0.3,
      [&] {
        panel->setAlpha(1);
        panel->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
      },
      [&](bool done) { finished = done; });
  EXPECT_EQ(panel->alpha(), 1.0);  // the model value changes at once
  auto records = Animations::records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].property, "alpha");
  // The record keeps the value from before the block (alpha 0 set earlier) as its from value.
  EXPECT_EQ(std::get<double>(records[0].from), 0.0);
  EXPECT_EQ(std::get<double>(records[0].to), 1.0);
  EXPECT_EQ(records[0].duration, 0.3);
  EXPECT_EQ(records[1].property, "backgroundColor");
  EXPECT_EQ(std::get<gfx::Color>(records[1].to), gfx::Color::black().withAlpha(0.4));

  pump();
  EXPECT_FALSE(finished);
  // 0.29 s is still short of the 0.3 s duration, so the callback must not have run yet.
  fnd::RunLoop::main().runFor(0.29);
  EXPECT_FALSE(finished);
  // Together with the earlier 0.29 s this makes 0.31 s, past the 0.3 s end.
  fnd::RunLoop::main().runFor(0.02);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(Animations::records()[0].completed);
}

TEST_F(AnimationTest, DelayedAnimationAndChangesOutsideBlocksAreNotRecorded) {
  auto v = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
  // A change made outside an animate block leaves the log empty.
  v->setAlpha(0.5);
  EXPECT_TRUE(Animations::records().empty());
  int done = 0;
  View::animate(
      0.3, 1.0, [&] { v->setAlpha(0); }, [&](bool) { ++done; });
  EXPECT_EQ(Animations::records().at(0).delay, 1.0);
  // Delay 1.0 plus duration 0.3 ends at 1.3 s, so at 1.2 s the callback has not run; the next 0.2
  // s reaches 1.4 s.
  fnd::RunLoop::main().runFor(1.2);
  EXPECT_EQ(done, 0);
  fnd::RunLoop::main().runFor(0.2);
  EXPECT_EQ(done, 1);
}

TEST_F(AnimationTest, KeyedRepeatingTranslationUntilRemoved) {
  auto line = std::make_shared<View>(gfx::Rect{0, 0, 4, 100});
  BasicAnimation sweep;
  sweep.keyPath = "transform.translation.x";
  sweep.fromValue = 0.0;
  sweep.toValue = 304.0;
  sweep.duration = 2.0;
  sweep.repeatCount = kRepeatForever;
  sweep.fillMode = FillMode::Forwards;
  sweep.removedOnCompletion = false;
  sweep.timing = TimingFunction::Linear;
  line->layer()->addAnimation(sweep, "txa");
  // Sixty seconds is thirty 2 s cycles; repeating forever with removedOnCompletion false, the
  // animation must still be under its key.
  fnd::RunLoop::main().runFor(60);
  auto anim = line->layer()->animationForKey("txa");
  ASSERT_TRUE(anim.has_value());
  EXPECT_EQ(anim->keyPath, "transform.translation.x");
  auto record = Animations::records().at(0);
  EXPECT_EQ(record.key, "txa");
  EXPECT_TRUE(std::isinf(record.repeatCount));
  EXPECT_FALSE(record.completed);

  // Replacing it under the same key ends the first one.
  sweep.toValue = 400.0;
  // Adding again under "txa" marks the first record removed instead of leaving two animations live
  // under one key.
  line->layer()->addAnimation(sweep, "txa");
  EXPECT_TRUE(Animations::records().at(0).removed);
  line->layer()->removeAnimationForKey("txa");
  EXPECT_FALSE(line->layer()->animationForKey("txa").has_value());
  EXPECT_TRUE(line->layer()->animationKeys().empty());

  // A finite one ends on its own and leaves when told to.
  BasicAnimation once = sweep;
  // Zero repeats with a 2.0 s duration, inherited from sweep, means it ends once 2 s have run.
  once.repeatCount = 0;
  once.removedOnCompletion = true;
  line->layer()->addAnimation(once, "once");
  fnd::RunLoop::main().runFor(2.0);
  EXPECT_FALSE(line->layer()->animationForKey("once").has_value());
  EXPECT_TRUE(Animations::records().back().completed);
}

// A host animates for as long as it runs: the log must not grow with everything it ever animated.
TEST_F(AnimationTest, RecordsOfGoneViewsAndLayersGoAndTheLogStaysBounded) {
  auto kept = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
  std::weak_ptr<View> goneView;
  std::weak_ptr<Layer> goneLayer;
  {
    auto panel = std::make_shared<View>(gfx::Rect{0, 0, 10, 10});
    View::animate(0.3, [&] { panel->setAlpha(0); });
    BasicAnimation sweep;
    sweep.keyPath = "transform.translation.x";
    sweep.repeatCount = kRepeatForever;
    panel->layer()->addAnimation(sweep, "txa");
    goneView = panel;
    goneLayer = panel->layer();
  }
  // By the time of this check the records of the destroyed panel and its layer are gone, and only
  // the kept view's record is left.
  View::animate(0.3, [&] { kept->setAlpha(0); });
  ASSERT_TRUE(goneView.expired());
  ASSERT_TRUE(goneLayer.expired());
  auto records = Animations::records();
  ASSERT_EQ(records.size(), 1u);
  // Records hold the view weakly through lock(), which is why goneView could expire at all.
  EXPECT_EQ(records[0].view.lock(), kept);

  // A view that stays and animates again and again keeps only the latest records; the ends of
  // those still come to the right ones.
  const auto total = Animations::kMostRecords + 40;
  for (std::size_t i = 0; i < total; ++i) {
    // Alternating between 1 and 0 makes every call a real change of alpha, so each one adds a
    // record.
    View::animate(1.0, [&] { kept->setAlpha(i % 2 == 0 ? 1.0 : 0.0); });
  }
  records = Animations::records();
  ASSERT_EQ(records.size(), Animations::kMostRecords);
  // The newest record comes from i = total - 1, and its parity sets the target value.
  EXPECT_EQ(std::get<double>(records.back().to), (total - 1) % 2 == 0 ? 1.0 : 0.0);
  EXPECT_FALSE(records.back().completed);
  // 1.01 s passes the 1.0 s duration of every retained record, including those whose older
  // neighbours were evicted.
  fnd::RunLoop::main().runFor(1.01);
  records = Animations::records();
  EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](const auto& record) { return record.completed; }));
}

TEST_F(AnimationTest, ActivityIndicatorShowsOnlyWhileTurning) {
  ActivityIndicatorView spinner;
  // The default spinner is 37 by 37 and stays hidden until startAnimating is called.
  EXPECT_EQ(spinner.frame().size, (gfx::Size{37, 37}));
  EXPECT_TRUE(spinner.isHidden());
  spinner.startAnimating();
  EXPECT_FALSE(spinner.isHidden());
  EXPECT_TRUE(spinner.isAnimating());
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.isHidden());
}

}  // namespace
}  // namespace ui::testing
