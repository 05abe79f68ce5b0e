// One full layout pass of the scan screen after a rotation: the constraint sets swapped, the top
// labels and tip re-arranged, and the whole tree laid out again at the new size.

#include <benchmark/benchmark.h>

#include <memory>

#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/ui/application.h"
#include "screens/VEKOXUScanMainView.h"
#include "trelis/VEKTrelisConfig.h"

namespace {

void BM_ScanScreenLayoutAfterRotation(benchmark::State& state) {
  fnd::setCurrentClock(std::make_shared<fnd::ManualClock>());
  VEKTrelisInternalConfig::shareConfig()->setOriginConfig(VEKTrelisConfig::defaultConfig());
  ui::Application::shared().setStatusBarOrientation(1);
  auto view = VEKOXUScanMainView::create({0, 0, 375, 812});
  view->loadCameraView();
  view->loadAdditionalUI();
  view->layoutIfNeeded();
  bool portrait = true;
  for (auto _ : state) {
    portrait = !portrait;
    view->willTransitionToOrientation(portrait ? 1 : 3);
    view->setFrame(portrait ? gfx::Rect{0, 0, 375, 812} : gfx::Rect{0, 0, 812, 375});
    view->layoutIfNeeded();
    benchmark::DoNotOptimize(view->oxuView()->frame());
  }
  view.reset();
  VEKTrelisInternalConfig::resetShareConfigForTesting();
  fnd::setCurrentClock(nullptr);
}
BENCHMARK(BM_ScanScreenLayoutAfterRotation)->Unit(benchmark::kMicrosecond);

}  // namespace
