/*
 * Forwards each status-bar and rotation query to the page on top of the stack, and falls back to
 * the base navigation controller's own answer only when the stack is empty.
 */
#include "screens/VEKOXUNavController.h"

// The top page is asked again on every query, so a push or pop changes the answer without any
// state kept here.
long VEKOXUNavController::preferredStatusBarStyle() const {
  auto top = topViewController();
  return top ? top->preferredStatusBarStyle() : ui::NavigationController::preferredStatusBarStyle();
}

bool VEKOXUNavController::shouldAutorotate() const {
  auto top = topViewController();
  return top ? top->shouldAutorotate() : ui::NavigationController::shouldAutorotate();
}

unsigned long VEKOXUNavController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : ui::NavigationController::supportedInterfaceOrientations();
}

long VEKOXUNavController::preferredInterfaceOrientationForPresentation() const {
  auto top = topViewController();
  return top ? top->preferredInterfaceOrientationForPresentation()
             : ui::NavigationController::preferredInterfaceOrientationForPresentation();
}
