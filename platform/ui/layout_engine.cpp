#include "platform/ui/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/log.h"
#include "platform/ui/layout_problem.h"
#include "platform/ui/solver.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

constexpr int kMaxPasses = 12;
constexpr int kMaxSolveRounds = 4;

std::size_t lastCount = 0;
std::size_t solves = 0;
thread_local int layoutDepth = 0;

double snap(double v) {
  double r = std::round(v * 1.0e6) / 1.0e6;
  return r == 0.0 ? 0.0 : r;
}

struct Plan {
  std::vector<View*> views;  // the tree, pre-order
  std::unordered_map<const View*, std::size_t> index;
  std::vector<LayoutConstraint*> constraints;  // usable active constraints
  std::vector<bool> included;
  std::vector<bool> usesSafeArea;
};

void collect(View& v, Plan& plan) {
  plan.index[&v] = plan.views.size();
  plan.views.push_back(&v);
  for (const auto& s : v.subviews()) collect(*s, plan);
}

bool usable(const LayoutAnchor& anchor, const Plan& plan) {
  if (anchor.terms().empty()) return false;
  for (const auto& t : anchor.terms()) {
    View* item = t.item.get();
    if (!item || !plan.index.count(item)) return false;
  }
  return true;
}

Plan makePlan(View& root) {
  Plan plan;
  collect(root, plan);
  for (View* v : plan.views) v->updateConstraints();
  plan.included.assign(plan.views.size(), false);
  plan.usesSafeArea.assign(plan.views.size(), false);
  auto include = [&](View* v) {
    for (; v; v = v->superviewPointer()) {
      auto it = plan.index.find(v);
      if (it == plan.index.end() || plan.included[it->second]) break;
      plan.included[it->second] = true;
      if (v == &root) break;
    }
  };
  for (View* v : plan.views) {
    for (const auto& c : v->constraints()) {
      if (!c->isActive()) continue;
      if (!usable(c->firstAnchor(), plan)) continue;
      if (c->secondAnchor() && !usable(*c->secondAnchor(), plan)) continue;
      plan.constraints.push_back(c.get());
      auto mark = [&](const LayoutAnchor& a) {
        for (const auto& t : a.terms()) {
          include(t.item.get());
          if (t.safeArea) plan.usesSafeArea[plan.index.at(t.item.get())] = true;
        }
      };
      mark(c->firstAnchor());
      if (c->secondAnchor()) mark(*c->secondAnchor());
    }
  }
  plan.included[0] = true;
  std::stable_sort(plan.constraints.begin(), plan.constraints.end(),
                   [](const LayoutConstraint* a, const LayoutConstraint* b) {
                     bool ra = a->priority() >= kLayoutPriorityRequired, rb = b->priority() >= kLayoutPriorityRequired;
                     if (ra != rb) return ra;
                     if (!ra && a->priority() != b->priority()) return a->priority() > b->priority();
                     return a->activationSequence() < b->activationSequence();
                   });
  return plan;
}

// Frames in the root's bounds coordinates.
struct AbsRect {
  double x = 0, y = 0, w = 0, h = 0;
};

class Solve {
 public:
  Solve(View& root, Plan& plan, bool pinRootSize, gfx::Size target, LayoutSolutionMemo* memo)
      : root_(root), plan_(plan), pinRootSize_(pinRootSize), target_(target), memo_(memo) {
    insets_.assign(plan.views.size(), gfx::EdgeInsets{});
    widthForHeight_.assign(plan.views.size(), -1.0);
    current_.resize(plan.views.size());
    for (std::size_t i = 0; i < plan.views.size(); ++i) {
      View* v = plan.views[i];
      gfx::Rect f = v->frame();
      if (i == 0) {
        current_[i] = {0, 0, f.size.width, f.size.height};
      } else {
        const AbsRect& p = current_[plan.index.at(v->superviewPointer())];
        gfx::Rect pb = v->superviewPointer()->bounds();
        current_[i] = {p.x + f.origin.x - pb.origin.x, p.y + f.origin.y - pb.origin.y, f.size.width, f.size.height};
      }
    }
    computeInsets(current_);
  }

  bool run() {
    for (int round = 0; round < kMaxSolveRounds; ++round) {
      solveOnce();
      std::vector<AbsRect> solved = read();
      bool again = false;
      // Text that wraps needs its height for the width it was given.
      for (std::size_t i = 0; i < plan_.views.size(); ++i) {
        if (!plan_.included[i] || !isLaidOut(i) || !plan_.views[i]->hasHeightForWidth()) continue;
        if (std::fabs(solved[i].w - widthForHeight_[i]) > 1.0e-6) {
          widthForHeight_[i] = solved[i].w;
          again = true;
        }
      }
      std::vector<gfx::EdgeInsets> before = insets_;
      computeInsets(solved);
      if (!(before == insets_)) again = true;
      result_ = std::move(solved);
      if (!again) return true;
    }
    return true;
  }

  const std::vector<AbsRect>& result() const { return result_; }
  std::size_t constraintCount() const { return count_; }

  void apply() {
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || !isLaidOut(i)) continue;
      View* v = plan_.views[i];
      // What the view's content asked for, so that a change that keeps it needs no new solve.
      v->noteLaidOutContentSize(contentSize(i), v->hasHeightForWidth() ? widthForHeight_[i] : -1.0);
      const AbsRect& r = result_[i];
      const AbsRect& p = result_[plan_.index.at(v->superviewPointer())];
      gfx::Rect pb = v->superviewPointer()->bounds();
      v->setFrameFromLayout({snap(r.x - p.x + pb.origin.x), snap(r.y - p.y + pb.origin.y), snap(std::max(0.0, r.w)),
                             snap(std::max(0.0, r.h))});
    }
  }

 private:
  bool isLaidOut(std::size_t i) const { return i != 0 && !plan_.views[i]->translatesAutoresizingMaskIntoConstraints(); }

  // The content size a view is given: wrapping text at the width the last round gave it.
  gfx::Size contentSize(std::size_t i) const {
    View* v = plan_.views[i];
    gfx::Size size = v->intrinsicContentSize();
    if (v->hasHeightForWidth() && widthForHeight_[i] >= 0.0)
      size.height = v->intrinsicHeightForWidth(widthForHeight_[i]);
    return size;
  }

  void computeInsets(const std::vector<AbsRect>& frames) {
    auto* window = dynamic_cast<Window*>(&root_);
    if (!window) return;
    gfx::Rect safe = root_.bounds().insetBy(window->windowSafeAreaInsets());
    if (safe.isNull()) return;
    gfx::Rect rootBounds = root_.bounds();
    for (std::size_t i = 0; i < plan_.views.size(); ++i) {
      if (!plan_.usesSafeArea[i]) continue;
      const AbsRect& r = frames[i];
      double minX = r.x + rootBounds.origin.x, minY = r.y + rootBounds.origin.y;
      gfx::EdgeInsets in;
      in.left = std::clamp(safe.minX() - minX, 0.0, std::max(0.0, r.w));
      in.top = std::clamp(safe.minY() - minY, 0.0, std::max(0.0, r.h));
      in.right = std::clamp(minX + r.w - safe.maxX(), 0.0, std::max(0.0, r.w));
      in.bottom = std::clamp(minY + r.h - safe.maxY(), 0.0, std::max(0.0, r.h));
      insets_[i] = in;
    }
  }

  // Variables are numbered four per view: x, y, width, height.
  static std::uint32_t var(std::size_t view, int which) { return static_cast<std::uint32_t>(view * 4 + which); }
  enum { kX = 0, kY = 1, kW = 2, kH = 3 };

  // Adds one anchor term's edge, scaled by factor (the multiplier of a second anchor), and
  // returns its constant (a safe-area inset), unscaled by factor.
  double addTerm(LayoutProblem& problem, const LayoutAnchor::Term& t, double factor) const {
    std::size_t i = plan_.index.at(t.item.get());
    gfx::EdgeInsets in = t.safeArea ? insets_[i] : gfx::EdgeInsets{};
    auto edge = [&](int which, double weight) { problem.addTerm(var(i, which), weight * t.coefficient * factor); };
    double constant = 0.0;
    switch (t.attribute) {
      case LayoutAttribute::Left:
      case LayoutAttribute::Leading:
        edge(kX, 1.0);
        constant = in.left;
        break;
      case LayoutAttribute::Right:
      case LayoutAttribute::Trailing:
        edge(kX, 1.0);
        edge(kW, 1.0);
        constant = -in.right;
        break;
      case LayoutAttribute::Top:
        edge(kY, 1.0);
        constant = in.top;
        break;
      case LayoutAttribute::Bottom:
        edge(kY, 1.0);
        edge(kH, 1.0);
        constant = -in.bottom;
        break;
      case LayoutAttribute::CenterX:
        edge(kX, 1.0);
        edge(kW, 0.5);
        constant = (in.left - in.right) / 2.0;
        break;
      case LayoutAttribute::CenterY:
        edge(kY, 1.0);
        edge(kH, 0.5);
        constant = (in.top - in.bottom) / 2.0;
        break;
      case LayoutAttribute::Width:
        edge(kW, 1.0);
        constant = -(in.left + in.right);
        break;
      case LayoutAttribute::Height:
        edge(kH, 1.0);
        constant = -(in.top + in.bottom);
        break;
    }
    return constant * t.coefficient;
  }

  double addAnchor(LayoutProblem& problem, const LayoutAnchor& a, double factor) const {
    double constant = 0.0;
    for (const auto& t : a.terms()) constant += addTerm(problem, t, factor);
    return constant;
  }

  static solver::Relation relationOf(LayoutRelation r) {
    switch (r) {
      case LayoutRelation::LessThanOrEqual:
        return solver::Relation::LessOrEqual;
      case LayoutRelation::GreaterThanOrEqual:
        return solver::Relation::GreaterOrEqual;
      case LayoutRelation::Equal:
        break;
    }
    return solver::Relation::Equal;
  }

  static void pinTo(LayoutProblem& problem, std::uint32_t v, double value) {
    problem.begin(solver::Relation::Equal, solver::kRequired, LayoutProblem::Origin::Engine);
    problem.addTerm(v, 1.0);
    problem.addConstant(-value);
  }

  static void soft(LayoutProblem& problem, std::uint32_t v, solver::Relation r, double value, LayoutPriority p) {
    problem.begin(r, LayoutEngine::strengthForPriority(p), LayoutProblem::Origin::Engine);
    problem.addTerm(v, 1.0);
    problem.addConstant(-value);
  }

  LayoutProblem makeProblem() const {
    LayoutProblem problem(plan_.views.size() * 4);
    // The root stays where it is; frame-placed views stay where their frames put them.
    pinTo(problem, var(0, kX), 0.0);
    pinTo(problem, var(0, kY), 0.0);
    if (pinRootSize_) {
      pinTo(problem, var(0, kW), current_[0].w);
      pinTo(problem, var(0, kH), current_[0].h);
    } else {
      soft(problem, var(0, kW), solver::Relation::Equal, target_.width, kLayoutPriorityFittingSizeLevel);
      soft(problem, var(0, kH), solver::Relation::Equal, target_.height, kLayoutPriorityFittingSizeLevel);
      for (int which : {kW, kH}) {
        problem.begin(solver::Relation::GreaterOrEqual, solver::kRequired, LayoutProblem::Origin::Engine);
        problem.addTerm(var(0, which), 1.0);
      }
    }
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || isLaidOut(i)) continue;
      View* v = plan_.views[i];
      std::size_t p = plan_.index.at(v->superviewPointer());
      gfx::Rect f = v->frame();
      gfx::Rect pb = v->superviewPointer()->bounds();
      problem.begin(solver::Relation::Equal, solver::kRequired, LayoutProblem::Origin::Engine);
      problem.addTerm(var(i, kX), 1.0);
      problem.addTerm(var(p, kX), -1.0);
      problem.addConstant(-(f.origin.x - pb.origin.x));
      problem.begin(solver::Relation::Equal, solver::kRequired, LayoutProblem::Origin::Engine);
      problem.addTerm(var(i, kY), 1.0);
      problem.addTerm(var(p, kY), -1.0);
      problem.addConstant(-(f.origin.y - pb.origin.y));
      pinTo(problem, var(i, kW), f.size.width);
      pinTo(problem, var(i, kH), f.size.height);
    }
    // The constraints, required ones first in activation order, then by priority.
    for (LayoutConstraint* c : plan_.constraints) {
      problem.begin(relationOf(c->relation()), LayoutEngine::strengthForPriority(c->priority()),
                    LayoutProblem::Origin::Caller, c);
      problem.addConstant(addAnchor(problem, c->firstAnchor(), 1.0));
      if (c->secondAnchor())
        problem.addConstant(addAnchor(problem, *c->secondAnchor(), -c->multiplier()) * -c->multiplier());
      problem.addConstant(-c->constant());
    }
    // Content sizes of constraint-laid views.
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || !isLaidOut(i)) continue;
      View* v = plan_.views[i];
      const gfx::Size size = contentSize(i);
      if (size.width >= 0.0) {
        soft(problem, var(i, kW), solver::Relation::GreaterOrEqual, size.width,
             v->contentCompressionResistancePriority(LayoutAxis::Horizontal));
        soft(problem, var(i, kW), solver::Relation::LessOrEqual, size.width,
             v->contentHuggingPriority(LayoutAxis::Horizontal));
      }
      if (size.height >= 0.0) {
        soft(problem, var(i, kH), solver::Relation::GreaterOrEqual, size.height,
             v->contentCompressionResistancePriority(LayoutAxis::Vertical));
        soft(problem, var(i, kH), solver::Relation::LessOrEqual, size.height,
             v->contentHuggingPriority(LayoutAxis::Vertical));
      }
    }
    // No size below zero. Frames are written with negative sizes clamped to zero, so a solution
    // that paid for a squeezed view with a negative width would show that view's far edge away
    // from where a required constraint put it. Added last, a floor that the required constraints
    // themselves push below zero is the one refused (silently: it is ours, not the caller's), and
    // the size is then clamped when written.
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || !isLaidOut(i)) continue;
      for (int which : {kW, kH}) {
        problem.begin(solver::Relation::GreaterOrEqual, solver::kRequired, LayoutProblem::Origin::Floor);
        problem.addTerm(var(i, which), 1.0);
      }
    }
    // Nothing else is added: a view whose place the constraints leave open (an ambiguous
    // layout) gets whatever the solver settles on, as on the platform.
    return problem;
  }

  // Logs what the solver refused, as often as a new solve would.
  static void reportRefused(const LayoutProblem& problem, const LayoutProblem::Solution& solution) {
    for (std::size_t index : solution.refused) {
      const LayoutProblem::Constraint& c = problem.constraints()[index];
      switch (c.origin) {
        case LayoutProblem::Origin::Caller: {
          auto* source = const_cast<LayoutConstraint*>(c.source);
          if (source->markDroppedAsUnsatisfiable())
            fnd::log("Layout: unable to satisfy constraints together; dropping %s", source->description().c_str());
          break;
        }
        case LayoutProblem::Origin::Engine:
          fnd::log("Layout: a required content size or frame pin could not hold and was dropped");
          break;
        case LayoutProblem::Origin::Floor:
          break;
      }
    }
  }

  void solveOnce() {
    LayoutProblem problem = makeProblem();
    count_ = problem.constraintCount();
    const LayoutProblem::Solution* known = memo_ ? memo_->find(problem) : nullptr;
    LayoutProblem::Solution solved;
    if (!known) {
      solved = problem.solve();
      known = &solved;
    }
    reportRefused(problem, *known);
    values_ = known->values;
    if (memo_ && known == &solved) memo_->keep(std::move(problem), std::move(solved));
  }

  std::vector<AbsRect> read() const {
    std::vector<AbsRect> out = current_;
    for (std::size_t i = 0; i < plan_.views.size(); ++i) {
      if (!plan_.included[i]) continue;
      out[i] = {values_[var(i, kX)], values_[var(i, kY)], values_[var(i, kW)], values_[var(i, kH)]};
    }
    return out;
  }

  View& root_;
  Plan& plan_;
  bool pinRootSize_;
  gfx::Size target_;
  LayoutSolutionMemo* memo_;
  std::vector<double> values_;
  std::vector<gfx::EdgeInsets> insets_;
  std::vector<double> widthForHeight_;
  std::vector<AbsRect> current_;
  std::vector<AbsRect> result_;
  std::size_t count_ = 0;
};

bool solveTree(View& root, LayoutSolutionMemo& memo) {
  Plan plan = makePlan(root);
  if (plan.constraints.empty()) {
    // No constraints: content sizes alone still place nothing; frames stay as set.
    return false;
  }
  Solve solve(root, plan, true, {}, &memo);
  solve.run();
  solve.apply();
  lastCount = solve.constraintCount();
  ++solves;
  return true;
}

bool anyNeedsLayout(const View& v) {
  if (v.needsLayout()) return true;
  for (const auto& s : v.subviews())
    if (anyNeedsLayout(*s)) return true;
  return false;
}

bool runLayoutSubviews(View& v) {
  // A settled tree is only read: a pass with nothing to do allocates nothing.
  if (!anyNeedsLayout(v)) return false;
  if (v.needsLayout()) {
    v.clearNeedsLayout();
    v.layoutSubviews();
  }
  auto subviews = v.subviews();  // layoutSubviews may add or remove views
  for (const auto& s : subviews) runLayoutSubviews(*s);
  return true;
}

// Whether the tree must be solved: something marked it, or (for a window) the safe area moved.
bool needsSolve(View& root) {
  if (root.layoutChanged()) return true;
  auto* window = dynamic_cast<Window*>(&root);
  return window && window->safeAreaInsetsMovedSinceLayout();
}

}  // namespace

double LayoutEngine::strengthForPriority(LayoutPriority priority) {
  if (!(priority < kLayoutPriorityRequired)) return solver::kRequired;
  double p = std::clamp(static_cast<double>(priority), 1.0, 999.0);
  return std::pow(10.0, p / 125.0);
}

std::size_t LayoutEngine::lastConstraintCount() { return lastCount; }

std::size_t LayoutEngine::solveCount() { return solves; }

void LayoutEngine::layoutTree(View& root) {
  // A pass is running; it repeats until the tree is settled.
  if (layoutDepth > 0) return;
  // A settled tree: nothing marked it changed and no view asked to lay its subviews out.
  if (!needsSolve(root) && !anyNeedsLayout(root)) return;
  ++layoutDepth;
  auto keep = root.weak_from_this().lock();
  std::optional<LayoutSolutionMemo> solutions;  // for this call only: later calls solve afresh
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    if (needsSolve(root)) {
      if (!solutions) solutions.emplace();
      solveTree(root, *solutions);
      // What the solve itself set off (a stack view making its constraints) is in this solve.
      root.clearLayoutChanged();
      if (auto* window = dynamic_cast<Window*>(&root)) window->noteSafeAreaInsetsLaidOut();
    }
    bool ran = runLayoutSubviews(root);
    if (!ran && !needsSolve(root)) break;
  }
  --layoutDepth;
}

gfx::Size LayoutEngine::fittingSize(const View& view, gfx::Size target) {
  gfx::Size intrinsic = view.intrinsicContentSize();
  auto& v = const_cast<View&>(view);
  Plan plan = makePlan(v);
  if (plan.constraints.empty()) {
    gfx::Size current = view.bounds().size;
    return {intrinsic.width >= 0 ? intrinsic.width : current.width,
            intrinsic.height >= 0 ? intrinsic.height : current.height};
  }
  LayoutSolutionMemo memo;
  Solve solve(v, plan, false, target, &memo);
  solve.run();
  const auto& r = solve.result();
  return {snap(r[0].w), snap(r[0].h)};
}

}  // namespace ui
