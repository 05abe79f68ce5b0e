#pragma once

// The base of the capture flow's pages: applies the host's page background, status-bar style and
// orientation policy, read from the UI settings each time a page is asked.

#include "platform/ui/view_controller.h"

class VEKOXUBaseViewController : public ui::ViewController {
 public:
  void viewDidLoad() override;
  // Portrait policy: portrait only; landscape (or any other non-zero) policy: both landscape
  // directions; follow the device: the platform's answer.
  unsigned long supportedInterfaceOrientations() const override;
  // Portrait policy: portrait; landscape policy: the landscape the interface is in, else home
  // right; follow the device: the platform's answer.
  long preferredInterfaceOrientationForPresentation() const override;
  long preferredStatusBarStyle() const override;
};
