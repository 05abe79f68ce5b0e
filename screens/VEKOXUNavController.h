#pragma once

// The navigation stack of the capture flow: the page on top decides status bar and rotation.

#include "platform/ui/navigation_controller.h"

class VEKOXUNavController : public ui::NavigationController {
 public:
  using ui::NavigationController::NavigationController;

  // Each answer is the top page's; with an empty stack, the platform's.
  long preferredStatusBarStyle() const override;
  bool shouldAutorotate() const override;
  unsigned long supportedInterfaceOrientations() const override;
  long preferredInterfaceOrientationForPresentation() const override;
};
