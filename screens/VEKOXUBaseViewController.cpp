/*
 * Answers the platform's page questions from settings read on every call: the background colour
 * when the view loads and the status-bar style from the UI settings, and the orientations from the
 * internal config's orientation policy, which passes the question to the platform when the policy
 * is auto.
 */
#include "screens/VEKOXUBaseViewController.h"

#include "common/VEKTrelisInternalConfig.h"
#include "screens/VEKOXUScreenSettings.h"

#include "platform/ui/application.h"
#include "platform/ui/orientation.h"

void VEKOXUBaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(VEKOXUScreenSettings::uiConfig()->pageBackgroundColor());
}

unsigned long VEKOXUBaseViewController::supportedInterfaceOrientations() const {
  const long policy = VEKTrelisInternalConfig::shareConfig()->orientationSetting();
  if (policy == VEKTrelisOrientationAuto) {
    return ui::ViewController::supportedInterfaceOrientations();
  }
  return policy == VEKTrelisOrientationPortrait ? ui::kOrientationMaskPortrait : ui::kOrientationMaskLandscape;
}

long VEKOXUBaseViewController::preferredInterfaceOrientationForPresentation() const {
  const long policy = VEKTrelisInternalConfig::shareConfig()->orientationSetting();
  if (policy == VEKTrelisOrientationAuto) {
    return ui::ViewController::preferredInterfaceOrientationForPresentation();
  }
  if (policy == VEKTrelisOrientationPortrait) {
    return ui::kOrientationPortrait;
  }
  // When the interface is already in landscape left, presenting keeps it there instead of turning
  // it to home right; from portrait or any other orientation, home right is chosen.
  const long current = ui::Application::shared().statusBarOrientation();
  return ui::isLandscapeOrientation(current) ? current : ui::kOrientationLandscapeHomeRight;
}

long VEKOXUBaseViewController::preferredStatusBarStyle() const {
  return VEKOXUScreenSettings::uiConfig()->statusBarStyle();
}
