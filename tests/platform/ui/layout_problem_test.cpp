#include "platform/ui/layout_problem.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui {
namespace {

using solver::Relation;

// The last constraint of the system below; each field can be varied on its own.
struct Last {
  Relation relation = Relation::LessOrEqual;
  double strength = solver::kStrong;
  LayoutProblem::Origin origin = LayoutProblem::Origin::Caller;
  const LayoutConstraint* source = nullptr;
  double constant = -35.0;
  bool extraTerm = false;
};

// x0 = 10, x1 = x0 + 30 (required), then by default x1 <= 35 (strong); x2 is never mentioned.
LayoutProblem threeVariables(const Last& last = {}) {
  LayoutProblem p(3);
  p.begin(Relation::Equal, solver::kRequired, LayoutProblem::Origin::Engine);
  p.addTerm(0, 1.0);
  p.addConstant(-10.0);
  p.begin(Relation::Equal, solver::kRequired, LayoutProblem::Origin::Caller);
  p.addTerm(1, 1.0);
  p.addTerm(0, -1.0);
  p.addConstant(-30.0);
  p.begin(last.relation, last.strength, last.origin, last.source);
  p.addTerm(1, 1.0);
  if (last.extraTerm) p.addTerm(2, 1.0);
  p.addConstant(last.constant);
  return p;
}

TEST(LayoutProblemTest, SolvesInOrderAndRefusesTheLaterOfConflictingRequiredConstraints) {
  LayoutProblem p = threeVariables();
  LayoutProblem::Solution s = p.solve();
  EXPECT_EQ(s.values, (std::vector<double>{10.0, 40.0, 0.0}));
  EXPECT_TRUE(s.refused.empty());

  // x1 <= 35 required now conflicts with the two before it; a floor after it still goes in.
  p.begin(Relation::LessOrEqual, solver::kRequired, LayoutProblem::Origin::Caller);
  p.addTerm(1, 1.0);
  p.addConstant(-35.0);
  p.begin(Relation::GreaterOrEqual, solver::kRequired, LayoutProblem::Origin::Floor);
  p.addTerm(2, 1.0);
  s = p.solve();
  EXPECT_EQ(s.values, (std::vector<double>{10.0, 40.0, 0.0}));
  EXPECT_EQ(s.refused, (std::vector<std::size_t>{3}));
}

// The memo serves an answer only for the very same system: any difference in a term, constant,
// relation, strength, origin or source constraint is a different system.
TEST(LayoutProblemTest, MemoAnswersOnlyTheSameSystem) {
  LayoutSolutionMemo memo;
  LayoutProblem base = threeVariables();
  memo.keep(base, base.solve());
  ASSERT_NE(memo.find(threeVariables()), nullptr);
  EXPECT_EQ(memo.find(threeVariables())->values, base.solve().values);

  const auto* someSource = reinterpret_cast<const LayoutConstraint*>(&memo);
  const std::vector<std::pair<const char*, Last>> changes = {
      {"constant", {.constant = -35.0 + 1.0e-9}},
      {"term", {.extraTerm = true}},
      {"relation", {.relation = Relation::GreaterOrEqual}},
      {"strength", {.strength = solver::kMedium}},
      {"origin", {.origin = LayoutProblem::Origin::Engine}},
      {"source", {.source = someSource}},
  };
  for (const auto& [name, last] : changes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(memo.find(threeVariables(last)), nullptr);
  }
}

TEST(LayoutProblemTest, MemoKeepsTheLatestAnswers) {
  LayoutSolutionMemo memo;
  auto pinned = [](double value) {
    LayoutProblem p(1);
    p.begin(Relation::Equal, solver::kRequired, LayoutProblem::Origin::Engine);
    p.addTerm(0, 1.0);
    p.addConstant(-value);
    return p;
  };
  for (int i = 0; i < 20; ++i) memo.keep(pinned(i), pinned(i).solve());
  EXPECT_EQ(memo.find(pinned(0)), nullptr);
  ASSERT_NE(memo.find(pinned(19)), nullptr);
  EXPECT_EQ(memo.find(pinned(19))->values, std::vector<double>{19.0});
}

}  // namespace
}  // namespace ui
