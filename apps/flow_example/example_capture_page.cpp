/*
 * Holds the host's scan listener, which prints detection callbacks timed from its start and
 * remembers whether a good verdict came, and a capture page subclass registered under the
 * component's scan controller class name. Once its view loads, the page makes the listener its
 * detection delegate, and in portrait it pins the camera view's top 170 points below its
 * container's safe area.
 */
#include "apps/flow_example/example_capture_page.h"

#include <cstdio>

#include "platform/foundation/clock.h"
#include "trelis/VEKTrelisConfig.h"

void ScanListener::print(const std::string& line) const {
  std::printf("[%7.3f s] %s\n", fnd::mediaTime() - startSeconds_, line.c_str());
  std::fflush(stdout);
}

void ScanListener::oxuOnDetectionWarn(long warnCode) {
  // The flag latches: once code 4 arrives it stays true whatever verdicts follow.
  heardGood_ = heardGood_ || warnCode == 4;
  static const char* const kWords[] = {"no card", "card too small", "card crosses the edge", "picture not clear",
                                       "good"};
  // Codes outside 0 to 4 print the number alone, which also keeps kWords from being read past its
  // five entries.
  print("scan: verdict " + std::to_string(warnCode) +
        (warnCode >= 0 && warnCode <= 4 ? std::string(" (") + kWords[warnCode] + ")" : std::string()));
}

void ScanListener::oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr&) {
  print("scan: " + std::to_string(remainTime) + " s left of " + std::to_string(totalTime));
}

void ScanListener::oxuOnDetectionSucceed(const gfx::ImagePtr&) { print("scan: a good card was held still"); }

std::shared_ptr<VEKClassObject> ExampleCapturePage::registerClass(std::shared_ptr<ScanListener> listener) {
  // The factory captures the listener, so every page built from this class object prints through
  // the same listener and its start time.
  return VEKClassObject::registerClass<VEKOXUBaseViewController>(
      "ExampleCapturePage", VEKTrelisConfig::kScanControllerClassName,
      [listener] { return std::make_shared<ExampleCapturePage>(listener); });
}

void ExampleCapturePage::viewDidLoad() {
  VEKOXUScanController::viewDidLoad();
  // The delegate is set only after the base class has loaded its view.
  setDetectionDelegate(listener_);
}

ui::LayoutConstraintPtr ExampleCapturePage::loadCameraViewPortCons(const ui::ViewPtr& cameraView) {
  const auto container = cameraView ? cameraView->superview() : nullptr;
  // Without a camera view or a superview the hook yields no constraint.
  if (!container) return nullptr;
  return cameraView->topAnchor().constraintEqualToAnchor(container->safeAreaLayoutGuide().topAnchor(), 170);
}
