#pragma once

#include "trelis/VEKOXUCameraWrapperViewPhotoConfig.h"

// Scan mode takes the same document settings as photo mode, plus the length of the countdown,
// which the component reads at every countdown start.
class VEKOXUCameraWrapperViewScanConfig : public VEKOXUCameraWrapperViewPhotoConfig {
 public:
  unsigned long detectionTimeoutInterval() const { return detectionTimeoutInterval_; }
  void setDetectionTimeoutInterval(unsigned long seconds) { detectionTimeoutInterval_ = seconds; }

  json11::Json toDict() const override;

 private:
  unsigned long detectionTimeoutInterval_ = 20;
};
