/*
 * Holds a layout system as flat arrays, feeds it to the solver and keeps recent answers. Each
 * begin opens a constraint that the following addTerm and addConstant calls extend, so those calls
 * must come after a begin; solve then rebuilds every constraint in order, and the memo matches
 * whole problems, terms and strengths included.
 */
#include "platform/ui/layout_problem.h"

#include <optional>
#include <utility>

namespace ui {

// firstTerm is the current end of terms_, so the terms appended next belong to this constraint.
void LayoutProblem::begin(solver::Relation relation, double strength, Origin origin, const LayoutConstraint* source) {
  constraints_.push_back(
      Constraint{static_cast<std::uint32_t>(terms_.size()), 0, 0.0, relation, strength, origin, source});
}

void LayoutProblem::addTerm(std::uint32_t variable, double coefficient) {
  terms_.push_back(Term{variable, coefficient});
  ++constraints_.back().termCount;
}

void LayoutProblem::addConstant(double constant) { constraints_.back().constant += constant; }

LayoutProblem::Solution LayoutProblem::solve() const {
  // Variables are made when first used: most views have all four, but the solver does not need
  // to hear of those no constraint mentions.
  std::vector<std::optional<solver::Variable>> variables(variableCount_);
  auto variable = [&](std::uint32_t index) -> const solver::Variable& {
    auto& v = variables[index];
    if (!v) v.emplace();
    return *v;
  };
  solver::Solver s;
  Solution solution;
  for (std::size_t i = 0; i < constraints_.size(); ++i) {
    const Constraint& c = constraints_[i];
    solver::Expression e;
    e.terms.reserve(c.termCount);
    for (std::uint32_t t = c.firstTerm; t < c.firstTerm + c.termCount; ++t)
      e.add(variable(terms_[t].variable), terms_[t].coefficient);
    e.constant = c.constant;
    // A refused index is recorded and the loop goes on, so the remaining constraints are still
    // solved without it.
    if (s.addConstraint(solver::Constraint(std::move(e), c.relation, c.strength)) == solver::AddResult::Unsatisfiable)
      solution.refused.push_back(i);
  }
  s.updateVariables();
  solution.values.reserve(variables.size());
  for (const auto& v : variables) solution.values.push_back(v ? v->value() : 0.0);
  return solution;
}

const LayoutProblem::Solution* LayoutSolutionMemo::find(const LayoutProblem& problem) const {
  for (const Entry& e : entries_)
    if (e.problem == problem) return &e.solution;
  return nullptr;
}

void LayoutSolutionMemo::keep(LayoutProblem problem, LayoutProblem::Solution solution) {
  Entry entry{std::move(problem), std::move(solution)};
  if (entries_.size() < kCapacity) {
    entries_.push_back(std::move(entry));
  } else {
    // Once full, slots are overwritten in turn: with capacity 8 the ninth answer replaces entry 0,
    // the tenth entry 1.
    entries_[next_] = std::move(entry);
    next_ = (next_ + 1) % kCapacity;
  }
}

}  // namespace ui
