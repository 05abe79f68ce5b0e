#include "platform/ui/solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::solver {

Expression& Expression::add(const Expression& other, double factor) {
  for (const Term& t : other.terms) terms.push_back({t.variable, t.coefficient * factor});
  constant += other.constant * factor;
  return *this;
}

Constraint::Constraint(Expression expression, Relation relation, double strength)
    : data_(std::make_shared<Data>(Data{std::move(expression), relation, std::max(strength, 0.0)})) {}

namespace {

// Constraint rows hold coefficients and constants of layout size, where an absolute tolerance
// serves. The objective holds strengths times those, up to about 1e9, whose rounding noise alone
// is about 1e-7: with the same absolute tolerance that noise stays in the objective as a small
// negative cost with no row to pivot on, which the optimiser takes for an unbounded direction.
// The objective's tolerance therefore grows with the largest strength in it.
constexpr double kEpsilon = 1.0e-8;
constexpr double kObjectiveRelativeEpsilon = 1.0e-12;
bool nearZero(double v) { return std::fabs(v) < kEpsilon; }

enum class SymbolType : std::uint8_t { Invalid, External, Slack, Error, Dummy };

struct Symbol {
  std::uint64_t id = 0;
  SymbolType type = SymbolType::Invalid;

  bool valid() const { return type != SymbolType::Invalid; }
  bool isPivotable() const { return type == SymbolType::Slack || type == SymbolType::Error; }
  bool operator==(const Symbol& o) const { return id == o.id; }
  bool operator<(const Symbol& o) const { return id < o.id; }
};

struct SymbolHash {
  std::size_t operator()(const Symbol& s) const { return std::hash<std::uint64_t>()(s.id); }
};

// A row of the tableau: basic symbol = constant + sum(coefficient * symbol). Cells are kept
// sorted by symbol id so that walks are deterministic.
class Row {
 public:
  struct Cell {
    Symbol symbol;
    double coefficient;
  };

  Row() = default;
  explicit Row(double constant) : constant_(constant) {}

  // Cells whose coefficient falls below the tolerance are dropped as rounding noise.
  void raiseTolerance(double tolerance) { tolerance_ = std::max(tolerance_, tolerance); }

  double constant() const { return constant_; }
  const std::vector<Cell>& cells() const { return cells_; }

  double add(double value) { return constant_ += value; }
  void reserve(std::size_t cells) { cells_.reserve(cells); }

  void insert(const Symbol& symbol, double coefficient) {
    auto it = find(symbol);
    if (it != cells_.end() && it->symbol == symbol) {
      it->coefficient += coefficient;
      if (negligible(it->coefficient)) cells_.erase(it);
    } else if (!negligible(coefficient)) {
      cells_.insert(it, Cell{symbol, coefficient});
      mask_ |= bit(symbol);
    }
  }

  // Adds coefficient * other, merging the two sorted cell lists in one pass.
  void insert(const Row& other, double coefficient) {
    constant_ += other.constant_ * coefficient;
    thread_local std::vector<Cell> merged;
    merged.clear();
    merged.reserve(cells_.size() + other.cells_.size());
    auto a = cells_.begin(), ae = cells_.end();
    auto b = other.cells_.begin(), be = other.cells_.end();
    while (a != ae || b != be) {
      if (b == be || (a != ae && a->symbol < b->symbol)) {
        merged.push_back(*a++);
      } else if (a == ae || b->symbol < a->symbol) {
        double c = b->coefficient * coefficient;
        if (!negligible(c)) merged.push_back(Cell{b->symbol, c});
        ++b;
      } else {
        double c = a->coefficient + b->coefficient * coefficient;
        if (!negligible(c)) merged.push_back(Cell{a->symbol, c});
        ++a;
        ++b;
      }
    }
    // Copied back rather than swapped, so that each row keeps the storage it has grown to and
    // the scratch list keeps its own: merging then allocates only when a row outgrows both.
    cells_.assign(merged.begin(), merged.end());
    recomputeMask();
  }

  // A cheap filter: false means the symbol is certainly not in the row.
  bool mayContain(const Symbol& symbol) const { return (mask_ & bit(symbol)) != 0; }

  void remove(const Symbol& symbol) {
    auto it = find(symbol);
    if (it != cells_.end() && it->symbol == symbol) cells_.erase(it);
  }

  void reverseSign() {
    constant_ = -constant_;
    for (Cell& c : cells_) c.coefficient = -c.coefficient;
  }

  // Rearranges "0 = ... + a*symbol + ..." into "symbol = ...".
  void solveFor(const Symbol& symbol) {
    auto it = find(symbol);
    double coefficient = -1.0 / it->coefficient;
    cells_.erase(it);
    constant_ *= coefficient;
    for (Cell& c : cells_) c.coefficient *= coefficient;
  }

  // Rearranges "lhs = ... + a*rhs + ..." into "rhs = ...".
  void solveFor(const Symbol& lhs, const Symbol& rhs) {
    insert(lhs, -1.0);
    solveFor(rhs);
  }

  double coefficientFor(const Symbol& symbol) const {
    if (!mayContain(symbol)) return 0.0;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), symbol,
                               [](const Cell& c, const Symbol& s) { return c.symbol < s; });
    return (it != cells_.end() && it->symbol == symbol) ? it->coefficient : 0.0;
  }

  void substitute(const Symbol& symbol, const Row& row) {
    // Cells are sorted by id, and a symbol made for the constraint being added has the largest id
    // so far: the last cell tells at once that such a symbol is not here.
    if (cells_.empty() || cells_.back().symbol < symbol || !mayContain(symbol)) return;
    auto it = find(symbol);
    if (it == cells_.end() || !(it->symbol == symbol)) return;
    double coefficient = it->coefficient;
    cells_.erase(it);
    insert(row, coefficient);
  }

 private:
  bool negligible(double v) const { return std::fabs(v) < tolerance_; }

  std::vector<Cell>::iterator find(const Symbol& symbol) {
    return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                            [](const Cell& c, const Symbol& s) { return c.symbol < s; });
  }

  static std::uint64_t bit(const Symbol& s) { return std::uint64_t{1} << (s.id & 63u); }
  void recomputeMask() {
    mask_ = 0;
    for (const Cell& c : cells_) mask_ |= bit(c.symbol);
  }

  std::vector<Cell> cells_;
  double constant_ = 0.0;
  double tolerance_ = kEpsilon;
  std::uint64_t mask_ = 0;  // bits of the symbols that may be in the row
};

struct Tag {
  Symbol marker;
  Symbol other;
};

struct EditInfo {
  Tag tag;
  Constraint constraint;
  double constant;
};

}  // namespace

// The basic rows, kept contiguous for fast walks, with an index by symbol id.
class RowTable {
 public:
  using Entry = std::pair<Symbol, Row>;

  std::vector<Entry>::iterator begin() { return entries_.begin(); }
  std::vector<Entry>::iterator end() { return entries_.end(); }
  bool empty() const { return entries_.empty(); }

  std::vector<Entry>::iterator find(const Symbol& s) {
    if (s.id >= index_.size() || index_[s.id] < 0) return entries_.end();
    return entries_.begin() + index_[s.id];
  }
  void emplace(const Symbol& s, Row row) {
    if (s.id >= index_.size()) index_.resize(s.id + 64, -1);
    index_[s.id] = static_cast<long>(entries_.size());
    entries_.emplace_back(s, std::move(row));
  }
  void erase(std::vector<Entry>::iterator it) {
    std::size_t pos = static_cast<std::size_t>(it - entries_.begin());
    index_[it->first.id] = -1;
    if (pos + 1 != entries_.size()) {
      entries_[pos] = std::move(entries_.back());
      index_[entries_[pos].first.id] = static_cast<long>(pos);
    }
    entries_.pop_back();
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<Entry> entries_;
  std::vector<long> index_;
};

struct Solver::Impl {
  using VariableKey = const Variable::Data*;

  RowTable rows;
  std::unordered_map<const Constraint::Data*, Tag> tags;
  std::vector<Constraint> order;  // insertion order, for rebuilding after a refused constraint
  std::unordered_map<VariableKey, std::pair<Variable, Symbol>> vars;
  std::unordered_map<VariableKey, EditInfo> edits;
  std::vector<Variable> editOrder;
  std::vector<Symbol> infeasible;
  Row objective;
  std::unique_ptr<Row> artificial;
  std::uint64_t nextId = 1;

  Symbol make(SymbolType type) { return Symbol{nextId++, type}; }

  void reset() {
    rows.clear();
    tags.clear();
    vars.clear();
    infeasible.clear();
    objective = Row();
    artificial.reset();
  }

  Symbol symbolFor(const Variable& v) {
    auto it = vars.find(v.data_.get());
    if (it != vars.end()) return it->second.second;
    Symbol s = make(SymbolType::External);
    vars.emplace(v.data_.get(), std::make_pair(v, s));
    return s;
  }

  Row createRow(const Constraint& constraint, Tag& tag) {
    const Expression& expr = constraint.expression();
    Row row(expr.constant);
    // Room for the terms, substituted rows of a few cells and the slack and error symbols, so
    // that a typical row is built without growing its storage cell by cell.
    row.reserve(4 * expr.terms.size() + 3);
    for (const Term& term : expr.terms) {
      if (nearZero(term.coefficient)) continue;
      Symbol symbol = symbolFor(term.variable);
      auto it = rows.find(symbol);
      if (it != rows.end())
        row.insert(it->second, term.coefficient);
      else
        row.insert(symbol, term.coefficient);
    }
    const double strength = constraint.strength();
    const bool required = constraint.isRequired();
    if (!required) objective.raiseTolerance(strength * kObjectiveRelativeEpsilon);
    switch (constraint.relation()) {
      case Relation::LessOrEqual:
      case Relation::GreaterOrEqual: {
        double coefficient = constraint.relation() == Relation::LessOrEqual ? 1.0 : -1.0;
        Symbol slack = make(SymbolType::Slack);
        tag.marker = slack;
        row.insert(slack, coefficient);
        if (!required) {
          Symbol error = make(SymbolType::Error);
          tag.other = error;
          row.insert(error, -coefficient);
          objective.insert(error, strength);
        }
        break;
      }
      case Relation::Equal: {
        if (!required) {
          Symbol plus = make(SymbolType::Error);
          Symbol minus = make(SymbolType::Error);
          tag.marker = plus;
          tag.other = minus;
          row.insert(plus, -1.0);
          row.insert(minus, 1.0);
          objective.insert(plus, strength);
          objective.insert(minus, strength);
        } else {
          Symbol dummy = make(SymbolType::Dummy);
          tag.marker = dummy;
          row.insert(dummy, 1.0);
        }
        break;
      }
    }
    // The tableau keeps every restricted basic row at a non-negative constant (that is what makes
    // the basic solution feasible); a subject chosen below may then be solved for directly.
    if (row.constant() < 0.0) row.reverseSign();
    return row;
  }

  // The symbol to make basic for a new row. An external variable is unrestricted, so any value
  // it takes keeps the tableau feasible. Otherwise a new slack or error symbol with a negative
  // coefficient works: solved for, it takes the row's non-negative constant. Anything else
  // (no such symbol) needs the artificial-variable phase to find a feasible basis.
  static Symbol chooseSubject(const Row& row, const Tag& tag) {
    for (const auto& cell : row.cells())
      if (cell.symbol.type == SymbolType::External) return cell.symbol;
    if (tag.marker.isPivotable() && row.coefficientFor(tag.marker) < 0.0) return tag.marker;
    if (tag.other.isPivotable() && row.coefficientFor(tag.other) < 0.0) return tag.other;
    return {};
  }

  static bool allDummies(const Row& row) {
    for (const auto& cell : row.cells())
      if (cell.symbol.type != SymbolType::Dummy) return false;
    return true;
  }

  static Symbol anyPivotableSymbol(const Row& row) {
    for (const auto& cell : row.cells())
      if (cell.symbol.isPivotable()) return cell.symbol;
    return {};
  }

  // Replaces a symbol that just became basic everywhere else, the objectives included: a basic
  // symbol must appear in no other row, or reading a row's constant would not give its value.
  // Rows pushed negative by the substitution are noted for the dual simplex.
  void substitute(const Symbol& symbol, const Row& row) {
    for (auto& [basic, r] : rows) {
      r.substitute(symbol, row);
      if (basic.type != SymbolType::External && r.constant() < 0.0) infeasible.push_back(basic);
    }
    objective.substitute(symbol, row);
    if (artificial) artificial->substitute(symbol, row);
  }

  // Dummies stand for required equalities and must stay at zero, so they never enter.
  Symbol enteringSymbol(const Row& obj) const {
    for (const auto& cell : obj.cells())
      if (cell.symbol.type != SymbolType::Dummy && cell.coefficient < 0.0) return cell.symbol;
    return {};
  }

  // The minimum-ratio test: the row that first hits zero as the entering symbol grows, so that
  // every restricted basic symbol stays non-negative. Externals are unrestricted and never leave.
  std::vector<RowTable::Entry>::iterator leavingRow(const Symbol& entering) {
    double ratio = std::numeric_limits<double>::max();
    auto found = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      if (it->first.type == SymbolType::External) continue;
      double c = it->second.coefficientFor(entering);
      if (c < 0.0) {
        double r = -it->second.constant() / c;
        if (r < ratio) {
          ratio = r;
          found = it;
        }
      }
    }
    return found;
  }

  // Primal simplex. False when no row limits an improving symbol: the objectives here are
  // bounded below (weighted errors, or an artificial row's non-negative value), so that only
  // happens through rounding, and the solution may then be worse than optimal.
  bool optimize(Row& obj) {
    for (;;) {
      Symbol entering = enteringSymbol(obj);
      if (!entering.valid()) return true;
      auto it = leavingRow(entering);
      if (it == rows.end()) return false;
      Symbol leaving = it->first;
      Row row = std::move(it->second);
      rows.erase(it);
      row.solveFor(leaving, entering);
      substitute(entering, row);
      rows.emplace(entering, std::move(row));
    }
  }

  // Phase one for a row with no ready subject: an artificial symbol takes the row as its value,
  // and minimising it finds whether the row can reach zero with every other constraint holding.
  bool addWithArtificialVariable(const Row& row) {
    Symbol art = make(SymbolType::Slack);
    rows.emplace(art, row);
    // The artificial objective is kept substituted along with the rows (see substitute), so it
    // always reads the artificial symbol's current value.
    artificial = std::make_unique<Row>(row);
    optimize(*artificial);
    bool success = nearZero(artificial->constant());
    artificial.reset();
    // If the artificial symbol is still basic its row must be pivoted out before the symbol is
    // dropped: dropping a basic row would drop the constraint it carries.
    auto it = rows.find(art);
    if (it != rows.end()) {
      Row r = std::move(it->second);
      rows.erase(it);
      if (r.cells().empty()) return success;
      Symbol entering = anyPivotableSymbol(r);
      if (!entering.valid()) return false;
      r.solveFor(art, entering);
      substitute(entering, r);
      rows.emplace(entering, std::move(r));
    }
    // Now non-basic at zero, the artificial symbol can be erased from every row.
    for (auto& [basic, r] : rows) r.remove(art);
    objective.remove(art);
    return success;
  }

  // The dual ratio test: of the symbols that can raise the infeasible row, the one whose
  // objective cost per unit is least, so that the objective stays optimal (dual feasible).
  Symbol dualEnteringSymbol(const Row& row) const {
    Symbol entering;
    double ratio = std::numeric_limits<double>::max();
    for (const auto& cell : row.cells()) {
      if (cell.coefficient > 0.0 && cell.symbol.type != SymbolType::Dummy) {
        double r = objective.coefficientFor(cell.symbol) / cell.coefficient;
        if (r < ratio) {
          ratio = r;
          entering = cell.symbol;
        }
      }
    }
    return entering;
  }

  // Dual simplex after suggestions moved constants: the objective is still optimal but some
  // restricted rows went negative; pivot each back to feasibility.
  void dualOptimize() {
    while (!infeasible.empty()) {
      Symbol leaving = infeasible.back();
      infeasible.pop_back();
      auto it = rows.find(leaving);
      if (it == rows.end() || nearZero(it->second.constant()) || it->second.constant() >= 0.0) continue;
      Symbol entering = dualEnteringSymbol(it->second);
      if (!entering.valid()) continue;  // cannot happen for a consistent tableau
      Row row = std::move(it->second);
      rows.erase(it);
      row.solveFor(leaving, entering);
      substitute(entering, row);
      rows.emplace(entering, std::move(row));
    }
  }

  // The row to pivot out when removing a constraint whose marker is not basic; the marker then
  // becomes basic in it and that row, which carries the removed constraint, is dropped.
  //
  // A row whose basic symbol is a dummy carries a redundant required equality (one that was
  // implied by the others when it was added). Its dummy is held at zero by nothing but staying
  // non-basic, and no optimisation ever looks at such a row again. If the marker is pivoted out
  // of any other row, the removed constraint's value moves into the dummy row, and the required
  // equality it stands for is silently broken. So a dummy row that holds the marker goes first:
  // the dummy becomes non-basic (zero) and the equality keeps holding. Its constant is zero, so
  // the pivot keeps every other row's constant and the tableau stays feasible.
  //
  // Otherwise the usual order: a restricted row where the marker has a negative coefficient with
  // the least ratio (keeps feasibility), then one with a positive coefficient with the least
  // ratio, then an external's row.
  std::vector<RowTable::Entry>::iterator markerLeavingRow(const Symbol& marker) {
    double r1 = std::numeric_limits<double>::max();
    double r2 = r1;
    auto first = rows.end(), second = rows.end(), third = rows.end();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      double c = it->second.coefficientFor(marker);
      if (c == 0.0) continue;
      if (it->first.type == SymbolType::Dummy) return it;
      if (it->first.type == SymbolType::External) {
        third = it;
      } else if (c < 0.0) {
        double r = -it->second.constant() / c;
        if (r < r1) {
          r1 = r;
          first = it;
        }
      } else {
        double r = it->second.constant() / c;
        if (r < r2) {
          r2 = r;
          second = it;
        }
      }
    }
    if (first != rows.end()) return first;
    if (second != rows.end()) return second;
    return third;
  }

  // Takes the removed constraint's error terms out of the objective. This must happen before the
  // marker is pivoted out: the pivot substitutes the marker's row into the objective, and with
  // the error terms still there the objective would keep charging for a constraint that is gone.
  void removeMarkerEffects(const Symbol& marker, double strength) {
    auto it = rows.find(marker);
    if (it != rows.end())
      objective.insert(it->second, -strength);
    else
      objective.insert(marker, -strength);
  }

  enum class Outcome { Added, Infeasible, NotOptimal };

  // Adds without bookkeeping of the insertion order. Infeasible: a required constraint cannot
  // hold (only a required one can fail so: the others have an error symbol to absorb any
  // value); the tableau may then be damaged and must be rebuilt. NotOptimal: the constraint is
  // in and every required constraint holds, but the optimiser gave up on rounding noise.
  Outcome addInternal(const Constraint& constraint) {
    Tag tag;
    Row row = createRow(constraint, tag);
    Symbol subject = chooseSubject(row, tag);
    // A row of dummies only is a required equality already implied by (constant zero) or in
    // conflict with (constant not zero) the required equalities added before. A redundant one
    // is kept with its own dummy basic, so that removing either of the equalities later leaves
    // the other one in force (see markerLeavingRow).
    if (!subject.valid() && allDummies(row)) {
      if (!nearZero(row.constant())) return Outcome::Infeasible;
      subject = tag.marker;
    }
    if (!subject.valid()) {
      if (!addWithArtificialVariable(row)) return Outcome::Infeasible;
    } else {
      row.solveFor(subject);
      substitute(subject, row);
      rows.emplace(subject, std::move(row));
    }
    tags.emplace(constraint.data_.get(), tag);
    return optimize(objective) ? Outcome::Added : Outcome::NotOptimal;
  }

  // Builds the tableau again from the constraints in insertion order and the edit variables with
  // their current suggestions: the way back to a sound state after a refused constraint, and to
  // an optimal one when an incremental step could not reach it.
  void rebuild() {
    reset();
    for (const Constraint& c : order) addInternal(c);
    for (const Variable& v : editOrder) {
      auto& info = edits.at(v.data_.get());
      info.tag = tags.at(info.constraint.data_.get());
      double value = info.constant;
      info.constant = 0.0;
      applySuggestion(info, value);
    }
  }

  // Moves an edit constraint's constant by the change in the suggestion without rebuilding: the
  // change only shifts row constants, so the objective stays optimal and only feasibility can
  // break, which the dual simplex then mends.
  void applySuggestion(EditInfo& info, double value) {
    double delta = value - info.constant;
    info.constant = value;
    // If one of the edit's error symbols is basic, its row alone carries the constant: the plus
    // error grows as the value falls, the minus error as it rises.
    auto it = rows.find(info.tag.marker);
    if (it != rows.end()) {
      if (it->second.add(-delta) < 0.0) infeasible.push_back(it->first);
      dualOptimize();
      return;
    }
    it = rows.find(info.tag.other);
    if (it != rows.end()) {
      if (it->second.add(delta) < 0.0) infeasible.push_back(it->first);
      dualOptimize();
      return;
    }
    // Otherwise both are parametric at zero and every row that holds the marker moves with it.
    for (auto& [basic, row] : rows) {
      double c = row.coefficientFor(info.tag.marker);
      if (c != 0.0 && row.add(delta * c) < 0.0 && basic.type != SymbolType::External) infeasible.push_back(basic);
    }
    dualOptimize();
  }
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

AddResult Solver::addConstraint(const Constraint& constraint) {
  if (impl_->tags.count(constraint.data_.get())) return AddResult::Duplicate;
  const Impl::Outcome outcome = impl_->addInternal(constraint);
  if (outcome == Impl::Outcome::Infeasible) {
    impl_->rebuild();
    return AddResult::Unsatisfiable;
  }
  impl_->order.push_back(constraint);
  if (outcome == Impl::Outcome::NotOptimal) impl_->rebuild();
  return AddResult::Added;
}

bool Solver::removeConstraint(const Constraint& constraint) {
  auto tagIt = impl_->tags.find(constraint.data_.get());
  if (tagIt == impl_->tags.end()) return false;
  Tag tag = tagIt->second;
  impl_->tags.erase(tagIt);
  auto& order = impl_->order;
  order.erase(std::find(order.begin(), order.end(), constraint));

  if (tag.marker.type == SymbolType::Error) impl_->removeMarkerEffects(tag.marker, constraint.strength());
  if (tag.other.type == SymbolType::Error) impl_->removeMarkerEffects(tag.other, constraint.strength());

  auto it = impl_->rows.find(tag.marker);
  if (it != impl_->rows.end()) {
    impl_->rows.erase(it);
  } else {
    auto leaving = impl_->markerLeavingRow(tag.marker);
    if (leaving == impl_->rows.end()) {
      impl_->rebuild();
      return true;
    }
    Symbol leavingSymbol = leaving->first;
    Row row = std::move(leaving->second);
    impl_->rows.erase(leaving);
    row.solveFor(leavingSymbol, tag.marker);
    impl_->substitute(tag.marker, row);
    // The marker's new row is not put back: it is the removed constraint.
  }
  // Without the constraint the solution may be improvable; an optimiser that gives up would leave
  // a worse-than-optimal layout with nothing to show for it, so rebuild instead.
  if (!impl_->optimize(impl_->objective)) impl_->rebuild();
  return true;
}

bool Solver::hasConstraint(const Constraint& constraint) const {
  return impl_->tags.count(constraint.data_.get()) != 0;
}

bool Solver::addEditVariable(const Variable& variable, double strength) {
  if (impl_->edits.count(variable.data_.get())) return false;
  strength = std::min(strength, kRequired * 0.999);
  Constraint constraint(Expression(variable), Relation::Equal, strength);
  if (addConstraint(constraint) != AddResult::Added) return false;
  impl_->edits.emplace(variable.data_.get(), EditInfo{impl_->tags.at(constraint.data_.get()), constraint, 0.0});
  impl_->editOrder.push_back(variable);
  return true;
}

bool Solver::removeEditVariable(const Variable& variable) {
  auto it = impl_->edits.find(variable.data_.get());
  if (it == impl_->edits.end()) return false;
  Constraint constraint = it->second.constraint;
  impl_->edits.erase(it);
  auto& eo = impl_->editOrder;
  eo.erase(std::find(eo.begin(), eo.end(), variable));
  removeConstraint(constraint);
  return true;
}

bool Solver::hasEditVariable(const Variable& variable) const { return impl_->edits.count(variable.data_.get()) != 0; }

bool Solver::suggestValue(const Variable& variable, double value) {
  auto it = impl_->edits.find(variable.data_.get());
  if (it == impl_->edits.end()) return false;
  impl_->applySuggestion(it->second, value);
  return true;
}

void Solver::updateVariables() {
  for (auto& [key, entry] : impl_->vars) {
    auto it = impl_->rows.find(entry.second);
    double value = it == impl_->rows.end() ? 0.0 : it->second.constant();
    entry.first.data_->value = nearZero(value) ? 0.0 : value;
  }
}

std::size_t Solver::constraintCount() const { return impl_->order.size(); }

}  // namespace ui::solver
