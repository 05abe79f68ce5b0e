/*
 * Exercises the linear constraint solver: required constraints are hard, weaker strengths are
 * traded against each other, and edit variables take suggested values, which are read only after
 * updateVariables. An expression is used in the form "expression relation 0", so x − 50 = 0 pins x
 * at 50. After hand-worked cases, a brute-force reference looks at the points where three
 * constraint planes meet, keeps those that satisfy every required constraint, and takes the least
 * weighted error. A pinned regression and 400 random trials of add, remove and edit steps compare
 * the solver with this reference after each step.
 */
#include "platform/ui/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ui::solver {
namespace {

// Builds a − b + constant. Set equal to 0, minus(a, b, −10) reads a = b + 10.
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
  // The constant is added as a constant-only expression, giving left − 10 = 0, which is left = 10.
  ASSERT_EQ(s.addConstraint(Constraint(Expression(left).add(Expression(-10.0)), Relation::Equal)), AddResult::Added);
  Expression w(width);
  w.constant = -100.0;
  ASSERT_EQ(s.addConstraint(Constraint(w, Relation::GreaterOrEqual)), AddResult::Added);
  Expression rr(right);
  rr.constant = -90.0;
  // Required width ≥ 100 with left = 10 forces right to at least 110, so this weak constraint
  // cannot hold. It can still pull width down to exactly 100, which is what gives 110 below.
  ASSERT_EQ(s.addConstraint(Constraint(rr, Relation::LessOrEqual, kWeak)), AddResult::Added);
  // Values are only written back to the variables here; before this call, value() does not reflect
  // the constraints just added.
  s.updateVariables();
  EXPECT_DOUBLE_EQ(left.value(), 10.0);
  EXPECT_DOUBLE_EQ(width.value(), 100.0);
  EXPECT_DOUBLE_EQ(right.value(), 110.0);
}

// A weak x = 50 and a strong x = 80 both get in, and the strong one decides until it is removed.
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
  // A second removal of the same constraint reports false, and re-adding the weak one, which is
  // still present, is reported as Duplicate rather than Added.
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
  // With a = b + 10 and b = 0 required, a = 5 cannot hold. It is refused, the count stays 2, and
  // the earlier values are untouched.
  EXPECT_EQ(s.addConstraint(Constraint(a5, Relation::Equal)), AddResult::Unsatisfiable);  // a = 5
  EXPECT_EQ(s.constraintCount(), 2u);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(a.value(), 10.0);
  EXPECT_DOUBLE_EQ(b.value(), 0.0);
  // The solver still takes new constraints afterwards.
  Variable c("c");
  // c − a − 1 = 0 with a = 10 gives 11, showing that the refusal left the solver usable.
  EXPECT_EQ(s.addConstraint(Constraint(minus(c, a, -1.0), Relation::Equal)), AddResult::Added);
  s.updateVariables();
  EXPECT_DOUBLE_EQ(c.value(), 11.0);
}

// y = x + 5 and y ≤ 100 cap x at 95, so a strong suggestion of 200 settles at 95 while 10, 40 and
// 0 are met exactly.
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
  // Once the edit variable is removed, a suggestion for it is rejected.
  EXPECT_FALSE(s.suggestValue(x, 3.0));
}

// --- Regressions found by checking the solver against an independent reference ---------------

// Priority 999 of the layout engine.
const double kAlmostRequired = std::pow(10.0, 999.0 / 125.0);

// Builds v + constant, so offset(v, −100) = 0 means v = 100.
Expression offset(const Variable& v, double constant) {
  Expression e(v);
  e.constant = constant;
  return e;
}

// v1 = 0 and v0 = 100 make v0 + v1 = 100 redundant. After v0 = 100 is removed, the redundant sum
// must still hold v0 at 100 against a weak pull to 0.
TEST(Solver, RemovingAConstraintKeepsRedundantRequiredOnesHolding) {
  Solver s;
  Variable v0("v0"), v1("v1");
  Constraint hundred(offset(v0, -100.0), Relation::Equal);
  ASSERT_EQ(s.addConstraint(Constraint(Expression(v1), Relation::Equal)), AddResult::Added);
  ASSERT_EQ(s.addConstraint(hundred), AddResult::Added);
  Expression sum(v0);
  sum.add(v1, 1.0).constant = -100.0;
  ASSERT_EQ(s.addConstraint(Constraint(sum, Relation::Equal)), AddResult::Added);  // redundant
  ASSERT_EQ(s.addConstraint(Constraint(Expression(v0), Relation::Equal, kWeak)), AddResult::Added);
  ASSERT_TRUE(s.removeConstraint(hundred));
  s.updateVariables();
  EXPECT_DOUBLE_EQ(v0.value(), 100.0);
  EXPECT_DOUBLE_EQ(v1.value(), 0.0);
}

// An independent reference: the optimum of a small system is found by visiting every point where
// enough of its hyperplanes (plus the coordinate planes, so that one always exists) meet. The
// minimum of the weighted errors over the points where the required constraints hold lies on one.
struct ModelConstraint {
  // Uses the same layout as a solver expression: coefficients times the variables, plus the
  // constant, compared with 0.
  std::vector<double> coefficients;  // one per variable
  double constant;
  Relation relation;
  double strength;
  // Required constraints are treated as hard in the reference and add nothing to the weighted
  // error.
  bool required() const { return strength >= kRequired; }
  double value(const std::vector<double>& x) const {
    double v = constant;
    for (std::size_t i = 0; i < x.size(); ++i) v += coefficients[i] * x[i];
    return v;
  }
  // Distance from holding: |v| for equality, the positive part for ≤, the negative part for ≥. For
  // example, x − 35 ≤ 0 at x = 40 is violated by 5.
  double violation(const std::vector<double>& x) const {
    double v = value(x);
    switch (relation) {
      case Relation::Equal:
        return std::fabs(v);
      case Relation::LessOrEqual:
        return std::max(v, 0.0);
      case Relation::GreaterOrEqual:
        return std::max(-v, 0.0);
    }
    return 0.0;
  }
};

// meetingPoint solves exactly this many equations, so the reference handles only three-variable
// systems.
constexpr std::size_t kModelVariables = 3;

// Each non-required constraint costs its strength times its violation, so the error is linear in
// each violation.
double weightedError(const std::vector<ModelConstraint>& system, const std::vector<double>& x) {
  double sum = 0.0;
  for (const ModelConstraint& c : system)
    if (!c.required()) sum += c.strength * c.violation(x);
  return sum;
}

// The tolerance grows with the constant: at 1e-9 and constant −100, a violation up to 1.01e-7
// still counts as holding.
bool requiredHold(const std::vector<ModelConstraint>& system, const std::vector<double>& x, double tolerance) {
  for (const ModelConstraint& c : system)
    if (c.required() && c.violation(x) > tolerance * (1.0 + std::fabs(c.constant))) return false;
  return true;
}

// Solves the 3 x 3 system of the chosen hyperplanes; false when they do not meet in one point.
bool meetingPoint(const std::array<const ModelConstraint*, kModelVariables>& planes, std::vector<double>& x) {
  // Augmented matrix; the right side is −constant because each plane is coefficients·x + constant
  // = 0.
  double m[kModelVariables][kModelVariables + 1];
  for (std::size_t r = 0; r < kModelVariables; ++r) {
    for (std::size_t c = 0; c < kModelVariables; ++c) m[r][c] = planes[r]->coefficients[c];
    m[r][kModelVariables] = -planes[r]->constant;
  }
  // Gauss–Jordan elimination with partial pivoting. A best pivot below 1e-9 means the three planes
  // are dependent or parallel and meet in no single point.
  for (std::size_t col = 0; col < kModelVariables; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < kModelVariables; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (std::fabs(m[pivot][col]) < 1e-9) return false;
    std::swap(m[pivot], m[col]);
    // Rows above the pivot are cleared as well as rows below, so the matrix ends diagonal and each
    // unknown is one division.
    for (std::size_t r = 0; r < kModelVariables; ++r) {
      if (r == col) continue;
      double f = m[r][col] / m[col][col];
      for (std::size_t c = col; c <= kModelVariables; ++c) m[r][c] -= f * m[col][c];
    }
  }
  x.assign(kModelVariables, 0.0);
  for (std::size_t r = 0; r < kModelVariables; ++r) x[r] = m[r][kModelVariables] / m[r][r];
  return true;
}

// The least weighted error over the points where every required constraint holds, or nullopt
// when no such point exists.
std::optional<double> referenceOptimum(const std::vector<ModelConstraint>& system) {
  // Adds the planes x_i = 0 with strength 0. They only serve as candidate planes, since
  // requiredHold and weightedError read the original system. They make sure a meeting point exists
  // even when the system has fewer than three independent planes.
  std::vector<ModelConstraint> planes = system;
  for (std::size_t i = 0; i < kModelVariables; ++i) {
    ModelConstraint axis{std::vector<double>(kModelVariables, 0.0), 0.0, Relation::Equal, 0.0};
    axis.coefficients[i] = 1.0;
    planes.push_back(axis);
  }
  std::optional<double> best;
  std::vector<double> x;
  const std::size_t n = planes.size();
  // Tries every triple of distinct planes, C(n, 3) of them. Inequalities enter through their
  // boundary planes, and requiredHold then discards points on the wrong side of any required
  // constraint.
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      for (std::size_t c = b + 1; c < n; ++c) {
        if (!meetingPoint({&planes[a], &planes[b], &planes[c]}, x) || !requiredHold(system, x, 1e-9)) continue;
        double error = weightedError(system, x);
        if (!best || error < *best) best = error;
      }
  // nullopt means no candidate point satisfied every required constraint; the random test reads
  // this as an unsatisfiable system.
  return best;
}

// A system the random check below found: the last constraint, at priority 999, was refused as
// unsatisfiable, and an edit variable at that strength could not be added. Rounding noise of the
// strengths (about 1e-7) stayed in the objective as a cost with no row to pivot on.
TEST(Solver, NonRequiredConstraintsAtPriority999AreNeverRefused) {
  // The solver and a model twin are built step by step. After the last step, the solver's weighted
  // error under the model must match the reference optimum.
  Solver s;
  Variable a("a"), b("b"), c("c");
  std::vector<ModelConstraint> model;
  // Adds the same constraint to the solver and to the model, and expects Added even for required
  // constraints. It returns the solver constraint so a later step can remove it.
  auto add = [&](std::array<double, 3> k, double constant, Relation relation, double strength) {
    Expression e(constant);
    for (std::size_t i = 0; i < 3; ++i)
      if (k[i] != 0.0) e.add(std::array{a, b, c}[i], k[i]);
    model.push_back({{k[0], k[1], k[2]}, constant, relation, strength});
    Constraint constraint(e, relation, strength);
    EXPECT_EQ(s.addConstraint(constraint), AddResult::Added);
    return constraint;
  };
  // The index must be the constraint's current position in model. For example, strong is added
  // third and removed as index 2 after the entry at index 3 has been replaced.
  auto remove = [&](const Constraint& constraint, std::size_t index) {
    ASSERT_TRUE(s.removeConstraint(constraint));
    model.erase(model.begin() + static_cast<long>(index));
  };
  // The exact steps matter: the symbols' order decides which cell the noise lands in.
  remove(add({1, 0, 2}, 50, Relation::Equal, kRequired), 0);
  add({0, -2, 2}, 0, Relation::LessOrEqual, kAlmostRequired);
  ASSERT_TRUE(s.addEditVariable(a, kWeak));
  add({-2, 0, 1}, -84.5, Relation::LessOrEqual, kAlmostRequired);
  const Constraint strong = add({0, 2, 0.5}, -37.5, Relation::Equal, kStrong);
  ASSERT_TRUE(s.suggestValue(a, -142));
  remove(add({2, 0, 0}, 50, Relation::GreaterOrEqual, kRequired), 3);
  add({-2, 1, 1}, 100, Relation::Equal, kMedium);
  remove(strong, 2);
  // Models the weak edit on a with its suggestion of −142 as a + 142 = 0 at weak strength; the
  // solver holds that edit, so only the model needs this entry.
  model.push_back({{1, 0, 0}, 142, Relation::Equal, kWeak});
  add({2, 2, 2}, -100, Relation::GreaterOrEqual, kAlmostRequired);
  ASSERT_TRUE(s.addEditVariable(b, kAlmostRequired));
  ASSERT_TRUE(s.suggestValue(b, 30));
  // Models the edit on b suggesting 30 as b − 30 = 0. Its strength is kept below kRequired so the
  // model counts it as a weighted term rather than a hard one.
  model.push_back({{0, 1, 0}, -30, Relation::Equal, kRequired * 0.999});

  s.updateVariables();
  const std::optional<double> optimum = referenceOptimum(model);
  ASSERT_TRUE(optimum.has_value());
  // Compared through the model's weighted error rather than the values themselves, since different
  // points can share the optimum.
  EXPECT_NEAR(weightedError(model, {a.value(), b.value(), c.value()}), *optimum, 1e-4);
}

// Random systems over three variables, with small integer coefficients and a few repeated
// constants so that redundant and conflicting required constraints are common, checked after every
// step: refusals match the reference exactly, required constraints hold, and the weighted error is
// the reference's optimum.
TEST(Solver, RandomSystemsMatchTheReference) {
  // A fixed seed makes every trial reproducible. pick returns a value in [0, n).
  std::mt19937 random(16061);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // kRequired appears twice, so a third of new constraints are required; the coefficient 1.0 also
  // appears twice.
  const double strengths[] = {kWeak, kMedium, kStrong, kAlmostRequired, kRequired, kRequired};
  const double constants[] = {0.0, -50.0, 50.0, -100.0, 100.0, -37.5};
  const double coefficients[] = {-2.0, -1.0, 0.0, 1.0, 1.0, 2.0, 0.5};

  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Solver s;
    std::vector<Variable> vars = {Variable("a"), Variable("b"), Variable("c")};
    struct Live {
      Constraint constraint;
      ModelConstraint model;
    };
    std::vector<Live> live;
    struct Edit {
      std::size_t variable;
      double strength;
      double value;
    };
    std::vector<Edit> edits;

    for (int step = 0; step < 14; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Ops 0–4, or any op when nothing is live, add a constraint; 5–6 remove one; 7–9 work on
      // edit variables.
      const std::size_t op = pick(10);
      if (op < 5 || live.empty()) {
        ModelConstraint m{std::vector<double>(kModelVariables, 0.0), constants[pick(6)], static_cast<Relation>(pick(3)),
                          strengths[pick(6)]};
        Expression e(m.constant);
        for (std::size_t i = 0; i < kModelVariables; ++i) {
          m.coefficients[i] = coefficients[pick(7)];
          if (m.coefficients[i] != 0.0) e.add(vars[i], m.coefficients[i]);
        }
        // A quarter of the time the constant is shifted by a whole number in [−100, 100], to
        // produce conflicts.
        if (pick(4) == 0) m.constant += static_cast<double>(pick(201)) - 100.0;
        // Often a required equality implied by two others: redundant required constraints.
        std::vector<const ModelConstraint*> equalities;
        for (const Live& l : live)
          if (l.model.required() && l.model.relation == Relation::Equal) equalities.push_back(&l.model);
        // Combines two live required equalities as p + f·q with f equal to 1 or −2. A point
        // meeting both meets the combination, so it is redundant. p and q may be the same
        // constraint.
        if (equalities.size() >= 2 && pick(3) == 0) {
          const ModelConstraint& p = *equalities[pick(equalities.size())];
          const ModelConstraint& q = *equalities[pick(equalities.size())];
          const double f = pick(2) ? 1.0 : -2.0;
          m = {std::vector<double>(kModelVariables, 0.0), p.constant + f * q.constant, Relation::Equal, kRequired};
          e = Expression(m.constant);
          for (std::size_t i = 0; i < kModelVariables; ++i) {
            m.coefficients[i] = p.coefficients[i] + f * q.coefficients[i];
            if (m.coefficients[i] != 0.0) e.add(vars[i], m.coefficients[i]);
          }
        }
        // Needed because the shift above changes m.constant after e was built with the old
        // constant; without it, solver and model would disagree.
        e.constant = m.constant;
        std::vector<ModelConstraint> with;
        for (const Live& l : live) with.push_back(l.model);
        with.push_back(m);
        // Satisfiability is judged on the live system plus the new constraint, before the solver
        // sees it.
        const bool satisfiable = referenceOptimum(with).has_value();
        Constraint c(e, m.relation, m.strength);
        const AddResult result = s.addConstraint(c);
        if (!m.required()) {
          ASSERT_EQ(result, AddResult::Added);
        } else {
          ASSERT_EQ(result, satisfiable ? AddResult::Added : AddResult::Unsatisfiable);
        }
        // Only accepted constraints are tracked, so live mirrors what the solver holds.
        if (result == AddResult::Added) live.push_back({c, m});
      } else if (op < 7) {
        const std::size_t i = pick(live.size());
        ASSERT_TRUE(s.removeConstraint(live[i].constraint));
        live.erase(live.begin() + static_cast<long>(i));
      } else {
        const std::size_t v = pick(kModelVariables);
        auto edit = std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.variable == v; });
        if (edit == edits.end()) {
          // Edit strengths come only from the first four entries, so an edit is never required.
          const double strength = strengths[pick(4)];
          ASSERT_TRUE(s.addEditVariable(vars[v], strength));
          // A fresh edit enters the model as a pull towards 0 until a value is suggested.
          edits.push_back({v, strength, 0.0});
        } else if (op == 9) {
          ASSERT_TRUE(s.removeEditVariable(vars[v]));
          edits.erase(edit);
        } else {
          edit->value = static_cast<double>(pick(401)) - 200.0;
          ASSERT_TRUE(s.suggestValue(vars[v], edit->value));
        }
      }

      // The check system is rebuilt from scratch each step: the live constraints plus one weighted
      // equality x_v − value = 0 for each edit.
      std::vector<ModelConstraint> system;
      double strengthSum = 0.0;
      for (const Live& l : live) system.push_back(l.model);
      for (const Edit& e : edits) {
        ModelConstraint m{std::vector<double>(kModelVariables, 0.0), -e.value, Relation::Equal, e.strength};
        m.coefficients[e.variable] = 1.0;
        system.push_back(m);
      }
      for (const ModelConstraint& m : system)
        if (!m.required()) strengthSum += m.strength;
      s.updateVariables();
      std::vector<double> x;
      for (const Variable& v : vars) x.push_back(v.value());
      // This tolerance, 1e-7, is looser than the reference's 1e-9 and allows for rounding in the
      // solver.
      ASSERT_TRUE(requiredHold(system, x, 1e-7));
      const std::optional<double> optimum = referenceOptimum(system);
      // Every required constraint in the system was accepted as satisfiable, so the reference must
      // find a point.
      ASSERT_TRUE(optimum.has_value());
      // Only an upper bound is checked, since the solver cannot do better than the optimum beyond
      // rounding. The slack grows with the total weight: one constraint at priority 999, about
      // 9.8e7, alone allows roughly 0.098.
      EXPECT_LE(weightedError(system, x), *optimum + 1e-9 * strengthSum + 1e-9);
    }
  }
}

}  // namespace
}  // namespace ui::solver
