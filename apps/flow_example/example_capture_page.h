#pragma once

// The example host's own capture page: the component's capture page with the camera placed near
// the top in portrait (the layout hook a host may override), and the host listening to the scan
// (verdicts, countdown, success) as the page's detection delegate. Registered for module type 1,
// the component builds its flow around it.

#include <memory>
#include <string>

#include "screens/VEKOXUScanController.h"
#include "trelis/VEKClassObject.h"
#include "trelis/VEKOXUDetectionDelegate.h"

// Prints what the scan screen tells, stamped with the seconds since the flow started.
class ScanListener final : public VEKOXUDetectionDelegate {
 public:
  explicit ScanListener(double startSeconds) : startSeconds_(startSeconds) {}
  void print(const std::string& line) const;
  // Whether the scan has judged a frame good.
  bool heardGood() const { return heardGood_; }

  void oxuOnDetectionWarn(long warnCode) override;
  void oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr& contentView) override;
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override;

 private:
  double startSeconds_;
  bool heardGood_ = false;
};

class ExampleCapturePage final : public VEKOXUScanController {
 public:
  // The class object the host registers for module type 1; the page prints through `listener`.
  static std::shared_ptr<VEKClassObject> registerClass(std::shared_ptr<ScanListener> listener);

  explicit ExampleCapturePage(std::shared_ptr<ScanListener> listener) : listener_(std::move(listener)) {}

  void viewDidLoad() override;
  // In portrait the camera sits 170 points below the top of the safe area (under the screen's
  // title and texts) instead of in the middle.
  ui::LayoutConstraintPtr loadCameraViewPortCons(const ui::ViewPtr& cameraView) override;

 private:
  std::shared_ptr<ScanListener> listener_;
};
