#pragma once

// A small incremental simplex solver for systems of linear equalities and inequalities with
// strengths, in the Cassowary style: required constraints must hold; the others are met as well
// as their strengths allow, a stronger one winning over any number of weaker errors of similar
// size. Edit variables take suggested values cheaply (dual simplex), so a caller can move one
// value and re-read the solution without rebuilding the system.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui::solver {

// Strengths are positive weights; kRequired and above means "must hold".
inline constexpr double kRequired = 1.0e9;
inline constexpr double kStrong = 1.0e6;
inline constexpr double kMedium = 1.0e3;
inline constexpr double kWeak = 1.0;

class Variable {
 public:
  Variable() : Variable(std::string()) {}
  explicit Variable(std::string name) : data_(std::make_shared<Data>(Data{std::move(name), 0.0})) {}

  double value() const { return data_->value; }
  const std::string& name() const { return data_->name; }
  bool operator==(const Variable& other) const { return data_ == other.data_; }

 private:
  friend class Solver;
  struct Data {
    std::string name;
    double value;
  };
  std::shared_ptr<Data> data_;
};

struct Term {
  Variable variable;
  double coefficient = 1.0;
};

// coefficient1 * variable1 + ... + constant
struct Expression {
  std::vector<Term> terms;
  double constant = 0.0;

  Expression() = default;
  Expression(double c) : constant(c) {}                                                 // NOLINT: implicit by design
  Expression(const Variable& v, double coefficient = 1.0) : terms{{v, coefficient}} {}  // NOLINT

  Expression& add(const Variable& v, double coefficient) {
    terms.push_back({v, coefficient});
    return *this;
  }
  Expression& add(const Expression& other, double factor = 1.0);
};

enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

// expression <relation> 0, with a strength. Copies share identity.
class Constraint {
 public:
  Constraint(Expression expression, Relation relation, double strength = kRequired);

  const Expression& expression() const { return data_->expression; }
  Relation relation() const { return data_->relation; }
  double strength() const { return data_->strength; }
  bool isRequired() const { return data_->strength >= kRequired; }
  bool operator==(const Constraint& other) const { return data_ == other.data_; }

 private:
  friend class Solver;
  struct Data {
    Expression expression;
    Relation relation;
    double strength;
  };
  std::shared_ptr<Data> data_;
};

enum class AddResult {
  Added,
  Duplicate,
  // A required constraint that cannot hold together with those already added. The solver is
  // left as it was before the call.
  Unsatisfiable,
};

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  [[nodiscard]] AddResult addConstraint(const Constraint& constraint);
  // False when the constraint was not in the solver.
  bool removeConstraint(const Constraint& constraint);
  bool hasConstraint(const Constraint& constraint) const;

  // An edit variable is held at its suggested value with the given (non-required) strength.
  [[nodiscard]] bool addEditVariable(const Variable& variable, double strength);
  bool removeEditVariable(const Variable& variable);
  bool hasEditVariable(const Variable& variable) const;
  // False when the variable is not an edit variable.
  [[nodiscard]] bool suggestValue(const Variable& variable, double value);

  // Writes the current solution into the variables.
  void updateVariables();

  std::size_t constraintCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::solver
