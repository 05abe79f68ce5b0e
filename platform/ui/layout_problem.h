#pragma once

// One round of a layout pass in flat form: the linear constraints over numbered variables (four
// per view: x, y, width, height) in the order they go to the solver, the solver's answer to
// them, and a small store of answers for the rounds of one pass that pose the very same system
// again (a pass that runs layoutSubviews() lays the tree out a second time, usually unchanged).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/solver.h"

namespace ui {

class LayoutConstraint;

class LayoutProblem {
 public:
  struct Term {
    std::uint32_t variable;
    double coefficient;
    friend bool operator==(const Term&, const Term&) = default;
  };

  // Who stands behind a constraint: the caller's (named when dropped), one of the engine's own
  // (a dropped one is logged without a name), or a size floor (dropped silently).
  enum class Origin : std::uint8_t { Caller, Engine, Floor };

  struct Constraint {
    std::uint32_t firstTerm;
    std::uint32_t termCount;
    double constant;
    solver::Relation relation;
    double strength;
    Origin origin;
    const LayoutConstraint* source;  // the caller's constraint, null otherwise
    friend bool operator==(const Constraint&, const Constraint&) = default;
  };

  struct Solution {
    std::vector<double> values;  // by variable; 0 for a variable no constraint mentions
    // Indices of the constraints the solver refused, in the order they were given.
    std::vector<std::size_t> refused;
  };

  explicit LayoutProblem(std::size_t variableCount) : variableCount_(variableCount) {}

  // Starts a constraint "sum of terms + constant <relation> 0"; terms follow with addTerm.
  void begin(solver::Relation relation, double strength, Origin origin, const LayoutConstraint* source = nullptr);
  void addTerm(std::uint32_t variable, double coefficient);
  void addConstant(double constant);

  std::size_t constraintCount() const { return constraints_.size(); }
  const std::vector<Constraint>& constraints() const { return constraints_; }

  // Solves the constraints in their order: a required one that cannot hold together with those
  // before it is refused and the rest go on without it.
  Solution solve() const;

  friend bool operator==(const LayoutProblem&, const LayoutProblem&) = default;

 private:
  std::size_t variableCount_;
  std::vector<Term> terms_;
  std::vector<Constraint> constraints_;
};

// The answers already found during one layout pass. A deterministic solver gives the same answer
// to the same system, so an answer found here is exactly what solving again would give.
class LayoutSolutionMemo {
 public:
  const LayoutProblem::Solution* find(const LayoutProblem& problem) const;
  void keep(LayoutProblem problem, LayoutProblem::Solution solution);

 private:
  static constexpr std::size_t kCapacity = 8;
  struct Entry {
    LayoutProblem problem;
    LayoutProblem::Solution solution;
  };
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

}  // namespace ui
