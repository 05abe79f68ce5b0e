// The camera component's writes into the running session's event log: its creation, workflow
// events, page-state timings and the statistics added when the session ends.
#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "camera/VEKOXUMilliseconds.h"
#include "camera/VEKOXUSessionEndLog.h"
#include "camera/VEKOXUWorkflowNames.h"
#include "platform/foundation/clock.h"
#include "platform/ui/screen.h"
#include "service/VEKOXUEventLogManager.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKTrelisResult.h"

// The log is created and filled with config info, the view life id and the stage start time before
// eLogId_ is set. Until then, addWorkFlowEvent and logEvent write nothing.
void VEKOXUCameraWrapperView::generateEventLog() {
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  auto manager = VEKOXUEventLogManager::shared();
  manager->addConfigInfoToLog(logId);
  manager->addEvent(eViewLifeId_, logId, "sdk_view_start_transaction_id");
  manager->recordStageStartTimeToLog(logId);
  // This is wall-clock time in seconds with a fractional part. writeSessionEndToLog subtracts it
  // from its own end time to get the session length.
  eStartTime_ = fnd::millisecondsSince1970() / 1000.0;
  eLogId_ = logId;
  std::string screenSize;
  // Without a main screen the size stays empty, and that empty text is still logged under
  // screen_size.
  if (auto screen = ui::Screen::mainScreen()) {
    const gfx::Rect native = screen->nativeBounds();
    screenSize = VEKOXUWorkflowNames::size(native.width(), native.height());
  }
  logEvent(screenSize, "screen_size");
}

void VEKOXUCameraWrapperView::addWorkFlowEvent(const std::string& name, const json11::Json& additionalInfo) {
  // Before the first start the id names no log, and the event goes nowhere.
  if (eLogId_.empty()) return;
  VEKOXUEventLogManager::shared()->addStageEvent(name, additionalInfo, eLogId_);
}

void VEKOXUCameraWrapperView::logEvent(const json11::Json& value, const std::string& key) {
  if (eLogId_.empty()) return;
  VEKOXUEventLogManager::shared()->addEvent(value, eLogId_, key);
}

// Scanning and take-photo record a begin time. Time-out and finish close the matching duration at
// now. On finish the view model's current mode decides which, so a finished scan writes
// scan_mode_duration.
void VEKOXUCameraWrapperView::sdkStateDidChanged(long state) {
  auto manager = VEKOXUEventLogManager::shared();
  const double now = fnd::absoluteTime();
  switch (state) {
    case VEKOXUSDKStateScanning:
      manager->recordBeginTimeOfLog(eLogId_, VEKOXUEventLog::kScanBeginTime);
      logEvent("scan", "mode_type");
      break;
    case VEKOXUSDKStateScanTimeout:
      manager->calculDurationOfLog(eLogId_, VEKOXUEventLog::kScanBeginTime, "scan_mode_duration", now);
      break;
    case VEKOXUSDKStateTakePhoto:
      manager->recordBeginTimeOfLog(eLogId_, VEKOXUEventLog::kTakePhotoBeginTime);
      logEvent("take_photo", "mode_type");
      break;
    case VEKOXUSDKStateFinished:
      if (viewModel_->isScanMode()) {
        manager->calculDurationOfLog(eLogId_, VEKOXUEventLog::kScanBeginTime, "scan_mode_duration", now);
      } else {
        manager->calculDurationOfLog(eLogId_, VEKOXUEventLog::kTakePhotoBeginTime, "take_photo_mode_duration", now);
      }
      break;
    default:
      break;
  }
}

void VEKOXUCameraWrapperView::writeSessionEndToLog() {
  auto manager = VEKOXUEventLogManager::shared();
  // Any opMode_ other than 3 counts as scan here. For example, 2 gives scan = true and ends with
  // oxuOnScanComplete.
  const bool scan = opMode_ != 3;
  // The end time is passed along so that a mode whose duration was never closed gets one now.
  manager->calculModeDurationWhenNotExistsForLog(eLogId_, scan, fnd::absoluteTime());
  const double nowSec = fnd::millisecondsSince1970() / 1000.0;
  addSessionEndBatchToLog(eLogId_, oxuView_->timeCostInfo());
  manager->addEventStartTime(wholeMillisecondsOfSeconds(eStartTime_), wholeMillisecondsOfSeconds(nowSec - eStartTime_),
                             eLogId_);
  addWorkFlowEvent(scan ? "oxuOnScanComplete" : "oxuOnPhotoComplete");
  // Saving and upload come after every write above, so the stored log holds the whole session.
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(eLogId_);
}
