// The capture page's last word in the session's event log, written when the page goes away after
// the flow has been dismissed (or removed by the host): mode duration, camera statistics, the
// forced-close mark for a session without outcome, the session's start and cost, then the save.
#include "camera/VEKOXUMilliseconds.h"
#include "camera/VEKOXUSessionEndLog.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "platform/foundation/clock.h"
#include "screens/VEKOXUScanController.h"
#include "service/VEKOXUEventLogManager.h"
#include "screens/VEKOXUScanMainView.h"

VEKOXUScanController::~VEKOXUScanController() {
  if (isViewLoaded()) writeSessionEndToLog();
}

void VEKOXUScanController::writeSessionEndToLog() {
  auto manager = VEKOXUEventLogManager::shared();
  auto main = mainView();
  bool scanMode = false;
  if (eOpMode_ == VEKTrelisOperatingModeScan) {
    scanMode = true;
  } else if (eOpMode_ != VEKTrelisOperatingModeTakePhoto) {
    scanMode = main && main->viewModel() && main->viewModel()->isScanMode();
  }
  manager->calculModeDurationWhenNotExistsForLog(eLogId_, scanMode, fnd::absoluteTime());
  const double nowSec = fnd::millisecondsSince1970() / 1000.0;
  const auto camera = main ? main->oxuView() : nullptr;
  // A page without camera view (a subclass that built its own views) still closes and saves its
  // log; only the camera's statistics are missing from it.
  if (camera) {
    const gfx::Size resolution = camera->cameraResolution();
    addSessionEndBatchToLog(eLogId_, camera->timeCostInfo(),
                            VEKOXUWorkflowNames::size(resolution.width, resolution.height));
  } else {
    addSessionEndBatchToLog(eLogId_, json11::Json());
  }
  manager->addEventStartTime(wholeMillisecondsOfSeconds(eStartTime_), wholeMillisecondsOfSeconds(nowSec - eStartTime_),
                             eLogId_);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(eLogId_);
  if (camera) main->stopRunning();
}
