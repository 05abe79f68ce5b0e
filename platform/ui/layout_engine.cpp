#include "platform/ui/layout_engine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/log.h"
#include "platform/ui/solver.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

constexpr int kMaxPasses = 12;
constexpr int kMaxSolveRounds = 4;

std::size_t lastCount = 0;
thread_local int layoutDepth = 0;

double snap(double v) {
  double r = std::round(v * 1.0e6) / 1.0e6;
  return r == 0.0 ? 0.0 : r;
}

struct Vars {
  solver::Variable x, y, w, h;
};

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
  Solve(View& root, Plan& plan, bool pinRootSize, gfx::Size target)
      : root_(root), plan_(plan), pinRootSize_(pinRootSize), target_(target) {
    vars_.resize(plan.views.size());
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
      const AbsRect& r = result_[i];
      const AbsRect& p = result_[plan_.index.at(v->superviewPointer())];
      gfx::Rect pb = v->superviewPointer()->bounds();
      v->setFrameFromLayout({snap(r.x - p.x + pb.origin.x), snap(r.y - p.y + pb.origin.y), snap(std::max(0.0, r.w)),
                             snap(std::max(0.0, r.h))});
    }
  }

 private:
  bool isLaidOut(std::size_t i) const { return i != 0 && !plan_.views[i]->translatesAutoresizingMaskIntoConstraints(); }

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

  solver::Expression termExpression(const LayoutAnchor::Term& t) const {
    std::size_t i = plan_.index.at(t.item.get());
    const Vars& v = vars_[i];
    gfx::EdgeInsets in = t.safeArea ? insets_[i] : gfx::EdgeInsets{};
    solver::Expression e;
    switch (t.attribute) {
      case LayoutAttribute::Left:
      case LayoutAttribute::Leading:
        e.add(v.x, 1.0);
        e.constant = in.left;
        break;
      case LayoutAttribute::Right:
      case LayoutAttribute::Trailing:
        e.add(v.x, 1.0).add(v.w, 1.0);
        e.constant = -in.right;
        break;
      case LayoutAttribute::Top:
        e.add(v.y, 1.0);
        e.constant = in.top;
        break;
      case LayoutAttribute::Bottom:
        e.add(v.y, 1.0).add(v.h, 1.0);
        e.constant = -in.bottom;
        break;
      case LayoutAttribute::CenterX:
        e.add(v.x, 1.0).add(v.w, 0.5);
        e.constant = (in.left - in.right) / 2.0;
        break;
      case LayoutAttribute::CenterY:
        e.add(v.y, 1.0).add(v.h, 0.5);
        e.constant = (in.top - in.bottom) / 2.0;
        break;
      case LayoutAttribute::Width:
        e.add(v.w, 1.0);
        e.constant = -(in.left + in.right);
        break;
      case LayoutAttribute::Height:
        e.add(v.h, 1.0);
        e.constant = -(in.top + in.bottom);
        break;
    }
    solver::Expression scaled;
    scaled.add(e, t.coefficient);
    return scaled;
  }

  solver::Expression anchorExpression(const LayoutAnchor& a) const {
    solver::Expression e;
    for (const auto& t : a.terms()) e.add(termExpression(t));
    return e;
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

  void add(solver::Solver& s, const solver::Constraint& c, LayoutConstraint* source) {
    ++count_;
    if (s.addConstraint(c) != solver::AddResult::Unsatisfiable) return;
    if (source) {
      if (source->markDroppedAsUnsatisfiable())
        fnd::log("Layout: unable to satisfy constraints together; dropping %s", source->description().c_str());
    } else {
      fnd::log("Layout: a required content size or frame pin could not hold and was dropped");
    }
  }

  void pinTo(solver::Solver& s, const solver::Variable& v, double value) {
    solver::Expression e(v);
    e.constant = -value;
    add(s, solver::Constraint(e, solver::Relation::Equal), nullptr);
  }

  void soft(solver::Solver& s, const solver::Variable& v, solver::Relation r, double value, LayoutPriority p) {
    solver::Expression e(v);
    e.constant = -value;
    add(s, solver::Constraint(e, r, LayoutEngine::strengthForPriority(p)), nullptr);
  }

  void solveOnce() {
    count_ = 0;
    solver::Solver s;
    for (std::size_t i = 0; i < plan_.views.size(); ++i) {
      if (plan_.included[i]) vars_[i] = Vars{};
    }
    // The root stays where it is; frame-placed views stay where their frames put them.
    pinTo(s, vars_[0].x, 0.0);
    pinTo(s, vars_[0].y, 0.0);
    if (pinRootSize_) {
      pinTo(s, vars_[0].w, current_[0].w);
      pinTo(s, vars_[0].h, current_[0].h);
    } else {
      soft(s, vars_[0].w, solver::Relation::Equal, target_.width, kLayoutPriorityFittingSizeLevel);
      soft(s, vars_[0].h, solver::Relation::Equal, target_.height, kLayoutPriorityFittingSizeLevel);
      solver::Expression w(vars_[0].w), h(vars_[0].h);
      add(s, solver::Constraint(w, solver::Relation::GreaterOrEqual), nullptr);
      add(s, solver::Constraint(h, solver::Relation::GreaterOrEqual), nullptr);
    }
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || isLaidOut(i)) continue;
      View* v = plan_.views[i];
      std::size_t p = plan_.index.at(v->superviewPointer());
      gfx::Rect f = v->frame();
      gfx::Rect pb = v->superviewPointer()->bounds();
      solver::Expression ex(vars_[i].x);
      ex.add(vars_[p].x, -1.0);
      ex.constant = -(f.origin.x - pb.origin.x);
      add(s, solver::Constraint(ex, solver::Relation::Equal), nullptr);
      solver::Expression ey(vars_[i].y);
      ey.add(vars_[p].y, -1.0);
      ey.constant = -(f.origin.y - pb.origin.y);
      add(s, solver::Constraint(ey, solver::Relation::Equal), nullptr);
      pinTo(s, vars_[i].w, f.size.width);
      pinTo(s, vars_[i].h, f.size.height);
    }
    // The constraints, required ones first in activation order, then by priority.
    for (LayoutConstraint* c : plan_.constraints) {
      solver::Expression e = anchorExpression(c->firstAnchor());
      if (c->secondAnchor()) e.add(anchorExpression(*c->secondAnchor()), -c->multiplier());
      e.constant -= c->constant();
      double strength = LayoutEngine::strengthForPriority(c->priority());
      add(s, solver::Constraint(e, relationOf(c->relation()), strength), c);
    }
    // Content sizes of constraint-laid views.
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || !isLaidOut(i)) continue;
      View* v = plan_.views[i];
      gfx::Size size = v->intrinsicContentSize();
      if (v->hasHeightForWidth() && widthForHeight_[i] >= 0.0)
        size.height = v->intrinsicHeightForWidth(widthForHeight_[i]);
      if (size.width >= 0.0) {
        soft(s, vars_[i].w, solver::Relation::GreaterOrEqual, size.width,
             v->contentCompressionResistancePriority(LayoutAxis::Horizontal));
        soft(s, vars_[i].w, solver::Relation::LessOrEqual, size.width,
             v->contentHuggingPriority(LayoutAxis::Horizontal));
      }
      if (size.height >= 0.0) {
        soft(s, vars_[i].h, solver::Relation::GreaterOrEqual, size.height,
             v->contentCompressionResistancePriority(LayoutAxis::Vertical));
        soft(s, vars_[i].h, solver::Relation::LessOrEqual, size.height,
             v->contentHuggingPriority(LayoutAxis::Vertical));
      }
    }
    // No size below zero. Frames are written with negative sizes clamped to zero, so a solution
    // that paid for a squeezed view with a negative width would show that view's far edge away
    // from where a required constraint put it. Added last, a floor that the required constraints
    // themselves push below zero is the one refused (silently: it is ours, not the caller's).
    for (std::size_t i = 1; i < plan_.views.size(); ++i) {
      if (!plan_.included[i] || !isLaidOut(i)) continue;
      for (const solver::Variable* size : {&vars_[i].w, &vars_[i].h}) {
        ++count_;
        // A refused floor leaves the solver as it was; the size is clamped when written.
        static_cast<void>(
            s.addConstraint(solver::Constraint(solver::Expression(*size), solver::Relation::GreaterOrEqual)));
      }
    }
    // Nothing else is added: a view whose place the constraints leave open (an ambiguous
    // layout) gets whatever the solver settles on, as on the platform.
    s.updateVariables();
  }

  std::vector<AbsRect> read() const {
    std::vector<AbsRect> out = current_;
    for (std::size_t i = 0; i < plan_.views.size(); ++i) {
      if (!plan_.included[i]) continue;
      out[i] = {vars_[i].x.value(), vars_[i].y.value(), vars_[i].w.value(), vars_[i].h.value()};
    }
    return out;
  }

  View& root_;
  Plan& plan_;
  bool pinRootSize_;
  gfx::Size target_;
  std::vector<Vars> vars_;
  std::vector<gfx::EdgeInsets> insets_;
  std::vector<double> widthForHeight_;
  std::vector<AbsRect> current_;
  std::vector<AbsRect> result_;
  std::size_t count_ = 0;
};

bool solveTree(View& root) {
  Plan plan = makePlan(root);
  if (plan.constraints.empty()) {
    // No constraints: content sizes alone still place nothing; frames stay as set.
    return false;
  }
  Solve solve(root, plan, true, {});
  solve.run();
  solve.apply();
  lastCount = solve.constraintCount();
  return true;
}

bool runLayoutSubviews(View& v) {
  bool ran = false;
  if (v.needsLayout()) {
    v.clearNeedsLayout();
    v.layoutSubviews();
    ran = true;
  }
  auto subviews = v.subviews();
  for (const auto& s : subviews) ran = runLayoutSubviews(*s) || ran;
  return ran;
}

std::unordered_map<const View*, std::uint64_t>& solvedGenerations() {
  static std::unordered_map<const View*, std::uint64_t> map;
  return map;
}

}  // namespace

double LayoutEngine::strengthForPriority(LayoutPriority priority) {
  if (!(priority < kLayoutPriorityRequired)) return solver::kRequired;
  double p = std::clamp(static_cast<double>(priority), 1.0, 999.0);
  return std::pow(10.0, p / 125.0);
}

std::size_t LayoutEngine::lastConstraintCount() { return lastCount; }

void LayoutEngine::layoutTree(View& root) {
  if (layoutDepth > 0) return;  // a pass is running; it repeats until the tree is settled
  ++layoutDepth;
  auto keep = root.weak_from_this().lock();
  auto& memo = solvedGenerations();
  if (memo.size() > 4096) memo.clear();
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::uint64_t before = layoutGeneration();
    auto it = memo.find(&root);
    if (it == memo.end() || it->second != before) {
      solveTree(root);
      memo[&root] = layoutGeneration();
    }
    bool ran = runLayoutSubviews(root);
    if (!ran && layoutGeneration() == memo[&root]) break;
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
  Solve solve(v, plan, false, target);
  solve.run();
  const auto& r = solve.result();
  return {snap(r[0].w), snap(r[0].h)};
}

}  // namespace ui
