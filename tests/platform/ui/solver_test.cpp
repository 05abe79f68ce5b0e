#include "platform/ui/solver.h"

#include <gtest/gtest.h>

namespace ui::solver {
namespace {

Expression minus(const Variable& a, const Variable& b, double constant = 0.0) {
  Expression e(a);
  e.add(b, -1.0);
  e.constant = constant;
  return e;
}

TEST(Solver, RequiredEqualitiesAndInequalitiesHold) {
  Solver s;
  Variable left("left"), width("width"), right("right");
  // right = left + width; left = 10; width >= 100; right <= 90 (weak) loses to width >= 100.
  Expression r(right);
  r.add(left, -1.0).add(width, -1.0);
  ASSERT_EQ(s.addConstraint(Constraint(r, Relation::Equal)), AddResult::Added);
  ASSERT_EQ(s.addConstraint(Constraint(Expression(left).add(Expression(-10.0)), Relation::Equal)), AddResult::Added);
  Expression w(width);
  w.constant = -100.0;
  ASSERT_EQ(s.addConstraint(Constraint(w, Relation::GreaterOrEqual)), AddResult::Added);
  Expression rr(right);
  rr.constant = -90.0;
  ASSERT_EQ(s.addConstraint(Constraint(rr, Relation::LessOrEqual, kWeak)), AddResult::Added);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(left.value(), 10.0);
  EXPECT_DOUBLE_EQ(width.value(), 100.0);
  EXPECT_DOUBLE_EQ(right.value(), 110.0);
}

TEST(Solver, StrongerWinsOverWeakerAndRemovalRestores) {
  Solver s;
  Variable x("x");
  Expression a(x);
  a.constant = -50.0;
  Expression b(x);
  b.constant = -80.0;
  Constraint weak(a, Relation::Equal, kWeak);
  Constraint strong(b, Relation::Equal, kStrong);
  ASSERT_EQ(s.addConstraint(weak), AddResult::Added);
  ASSERT_EQ(s.addConstraint(strong), AddResult::Added);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(x.value(), 80.0);
  EXPECT_TRUE(s.removeConstraint(strong));
  s.updateVariables();
  EXPECT_DOUBLE_EQ(x.value(), 50.0);
  EXPECT_FALSE(s.removeConstraint(strong));
  EXPECT_EQ(s.addConstraint(weak), AddResult::Duplicate);
}

TEST(Solver, UnsatisfiableRequiredConstraintIsRefusedAndLeavesTheRestIntact) {
  Solver s;
  Variable a("a"), b("b");
  ASSERT_EQ(s.addConstraint(Constraint(minus(a, b, -10.0), Relation::Equal)), AddResult::Added);  // a = b + 10
  Expression b0(b);
  ASSERT_EQ(s.addConstraint(Constraint(b0, Relation::Equal)), AddResult::Added);  // b = 0
  Expression a5(a);
  a5.constant = -5.0;
  EXPECT_EQ(s.addConstraint(Constraint(a5, Relation::Equal)), AddResult::Unsatisfiable);  // a = 5
  EXPECT_EQ(s.constraintCount(), 2u);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(a.value(), 10.0);
  EXPECT_DOUBLE_EQ(b.value(), 0.0);
  // The solver still takes new constraints afterwards.
  Variable c("c");
  EXPECT_EQ(s.addConstraint(Constraint(minus(c, a, -1.0), Relation::Equal)), AddResult::Added);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(c.value(), 11.0);
}

TEST(Solver, EditVariablesFollowSuggestions) {
  Solver s;
  Variable x("x"), y("y");
  ASSERT_EQ(s.addConstraint(Constraint(minus(y, x, -5.0), Relation::Equal)), AddResult::Added);  // y = x + 5
  Expression ymax(y);
  ymax.constant = -100.0;
  ASSERT_EQ(s.addConstraint(Constraint(ymax, Relation::LessOrEqual)), AddResult::Added);  // y <= 100
  ASSERT_TRUE(s.addEditVariable(x, kStrong));
  for (double v : {10.0, 40.0, 200.0, 0.0}) {
    ASSERT_TRUE(s.suggestValue(x, v));
    s.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), std::min(v, 95.0));
    EXPECT_DOUBLE_EQ(y.value(), x.value() + 5.0);
  }
  EXPECT_TRUE(s.removeEditVariable(x));
  EXPECT_FALSE(s.suggestValue(x, 3.0));
}

}  // namespace
}  // namespace ui::solver
