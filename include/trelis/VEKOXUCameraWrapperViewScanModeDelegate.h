#pragma once

// What a host hears from the camera component in scan mode. Every message is optional: override
// the ones you need; a message you do not override is simply not delivered, and the capture goes
// on. All messages arrive on the main thread, in this order within one session:
//
//   oxuOnScanModeStart
//   oxuOnScanRemainingSecondsChanged (total, total - 1, ... once a second)
//     oxuOnScanWarnCodeChanged      (whenever the frame verdict changes, in between)
//   then either
//     oxuOnScanSuccess, oxuOnUploadDataStart, oxuOnUploadDataFinish, oxuOnScanModeComplete
//   or, when the countdown runs out,
//     oxuOnScanRemainingSecondsChanged(0, total), oxuOnScanModeComplete (code 6, scan time-out).
//
// A session that cannot start the camera sends only oxuOnScanModeComplete (code 2: no camera,
// 3: camera permission refused, 0: the camera did not open).

#include <cstddef>
#include <memory>

#include "platform/foundation/error.h"

class VEKTrelisResult;

class VEKOXUCameraWrapperViewScanModeDelegate {
 public:
  virtual ~VEKOXUCameraWrapperViewScanModeDelegate() = default;

  // The camera runs and frames are being judged.
  virtual void oxuOnScanModeStart() {}
  // The countdown: seconds left of the scan configuration's detection time-out.
  virtual void oxuOnScanRemainingSecondsChanged(unsigned long remainingSeconds, unsigned long totalSeconds) {
    (void)remainingSeconds;
    (void)totalSeconds;
  }
  // The verdict on the camera picture changed (a VEKOXUWarnCode: 0 no card, 1 card too small,
  // 2 card crosses the edge, 3 poor quality, 4 good).
  virtual void oxuOnScanWarnCodeChanged(long warnCode) { (void)warnCode; }
  // A good card was held still and its picture kept; the camera stops. The argument carries
  // nothing (it is always nullptr).
  virtual void oxuOnScanSuccess(std::nullptr_t reserved) { (void)reserved; }
  // The kept picture is being sent to the document-checking service.
  virtual void oxuOnUploadDataStart() {}
  // The service's answer arrived: nullptr on success, else the result's failure form.
  virtual void oxuOnUploadDataFinish(const fnd::ErrorPtr& error) { (void)error; }
  // The session is over; exactly one per session.
  virtual void oxuOnScanModeComplete(const std::shared_ptr<VEKTrelisResult>& result) { (void)result; }
};
