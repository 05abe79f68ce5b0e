// Layout pass of a screen-sized tree: 40 views tied by about 150 constraints, re-solved from
// scratch at every pass (the root's width changes between passes).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/view.h"

namespace {

// views starts at 1 to count the root, and buildTree adds one for each container and each child.
struct Tree {
  std::shared_ptr<ui::View> root;
  std::size_t views = 1;
};

Tree buildTree() {
  Tree t;
  t.root = std::make_shared<ui::View>(gfx::Rect{0, 0, 375, 812});
  std::vector<ui::LayoutConstraintPtr> constraints;
  std::shared_ptr<ui::View> previous;
  // Eight rows, each a container with four children, give 1 + 8 × 5 = 41 views; each row adds 3
  // container constraints, 4 per child and 1 bottom tie, so 8 × 20 = 160 constraints are
  // activated.
  for (int row = 0; row < 8; ++row) {
    auto container = std::make_shared<ui::View>();
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    t.root->addSubview(container);
    ++t.views;
    // The first row sits 44 below the root's top and each later row sits 8 below the previous one,
    // so all rows form a single vertical chain.
    constraints.push_back(previous ? container->topAnchor().constraintEqualToAnchor(previous->bottomAnchor(), 8)
                                   : container->topAnchor().constraintEqualToAnchor(t.root->topAnchor(), 44));
    constraints.push_back(container->leftAnchor().constraintEqualToAnchor(t.root->leftAnchor(), 12));
    constraints.push_back(container->rightAnchor().constraintEqualToAnchor(t.root->rightAnchor(), -12));
    std::shared_ptr<ui::View> left;
    for (int i = 0; i < 4; ++i) {
      std::shared_ptr<ui::View> child;
      if (i == 3) {
        auto label = std::make_shared<ui::Label>();
        label->setText("Tip");
        child = label;
      } else {
        child = std::make_shared<ui::View>();
      }
      child->setTranslatesAutoresizingMaskIntoConstraints(false);
      container->addSubview(child);
      ++t.views;
      // Children are chained left to right: the first is 4 from the container's left edge and each
      // later one is 6 after its neighbour.
      constraints.push_back(left ? child->leftAnchor().constraintEqualToAnchor(left->rightAnchor(), 6)
                                 : child->leftAnchor().constraintEqualToAnchor(container->leftAnchor(), 4));
      constraints.push_back(child->topAnchor().constraintEqualToAnchor(container->topAnchor(), 4));
      if (i == 3) {
        // The label's right edge only has an upper bound, so its width comes from its text, while
        // the three plain views each take 0.22 of the container's width.
        constraints.push_back(child->rightAnchor().constraintLessThanOrEqualToAnchor(container->rightAnchor(), -4));
      } else {
        constraints.push_back(child->widthAnchor().constraintEqualToAnchor(container->widthAnchor(), 0.22, 0));
      }
      // Every child's height is 0.1 of the container's width, so a change in width also changes
      // heights and row positions.
      constraints.push_back(child->heightAnchor().constraintEqualToAnchor(container->widthAnchor(), 0.1, 0));
      // Tying the container's bottom to the first child's bottom plus 4 is what gives the
      // container its height.
      if (i == 0) constraints.push_back(container->bottomAnchor().constraintEqualToAnchor(child->bottomAnchor(), 4));
      left = child;
    }
    previous = container;
  }
  ui::LayoutConstraint::activateConstraints(constraints);
  return t;
}

void BM_LayoutPass(benchmark::State& state) {
  Tree t = buildTree();
  t.root->layoutIfNeeded();
  double width = 375;
  for (auto _ : state) {
    // Alternating between 375 and 376 changes the frame on every pass, so layoutIfNeeded must
    // solve again instead of returning early.
    width = width == 375 ? 376 : 375;
    t.root->setFrame({0, 0, width, 812});
    t.root->layoutIfNeeded();
    benchmark::DoNotOptimize(t.root->subviews().back()->frame());
  }
  state.counters["views"] = static_cast<double>(t.views);
  // This reads the layout engine's own count from its last solve, not the size of buildTree's
  // vector.
  state.counters["constraints"] = static_cast<double>(ui::LayoutEngine::lastConstraintCount());
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

}  // namespace
