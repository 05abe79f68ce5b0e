/*
 * Extends the shared document entries with the detection timeout, stored as a double.
 */
#include "trelis/VEKOXUCameraWrapperViewScanConfig.h"

json11::Json VEKOXUCameraWrapperViewScanConfig::toDict() const {
  auto entries = documentEntries();
  entries["detectionTimeoutInterval"] = static_cast<double>(detectionTimeoutInterval_);
  return entries;
}
