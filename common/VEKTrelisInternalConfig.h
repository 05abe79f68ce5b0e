#pragma once

#include "trelis/VEKTrelisConfig.h"

#include "platform/foundation/thread_annotations.h"
#include "platform/graphics/geometry.h"

#include <memory>
#include <optional>
#include <string>

// How a picture is scaled: for the engine (shorter side to the model input size) or for upload
// (shorter side to the upload picture size). Every non-zero value acts as upload.
enum VEKOXUScaleType : long {
  VEKOXUScaleTypeModel = 0,
  VEKOXUScaleTypeUpload = 1,
};

// The one process-wide configuration that every part of the component reads while a capture runs:
// the host's configuration and the per-capture copies of its document fields, the bound user, the
// camera tuning values from the service configuration, and the geometry built on them.
//
// Created on first use with every field zero or empty, except the tuning values, which hold the
// built-in tuning until syncModelConfig() (service/model_config_sync.h) copies them from the
// service client: a capture started before that still judges its frames. Fields are written on
// the main thread and read from the camera's frame queue and the request queues, so every access
// goes through one lock.
class VEKTrelisInternalConfig {
 public:
  // The camera tuning values, as syncModelConfig() copies them from the service client.
  struct TuningValues {
    double modelMinSize = 0;   // model input size, pixels
    double outputMinSize = 0;  // upload picture size, pixels
    float edgeLRPaddingRatio = 0;
    float edgeTBPaddingRatio = 0;
    float blurScoreThreshold = 0;
    float dimScoreThreshold = 0;
    float exposureScoreThreshold = 0;
    float edgeMinGapRatioThreshold = 0;
    float cardMinAreaThreshold = 0;
    float compressQuality = 0;  // JPEG quality 0.01 to 1.0
    long continuousWarnCodeCount = 0;
    double holdStillTimeMills = 0;
    long autoFocusInterval = 0;  // milliseconds
  };

  // The service's usual tuning: what the component uses until it is told otherwise, and in place
  // of a value the service hands out that cannot work (syncModelConfig() says which).
  static TuningValues builtInTuningValues();

  static std::shared_ptr<VEKTrelisInternalConfig> shareConfig();
  // Tests start from a fresh instance; holders of the old one keep it.
  static void resetShareConfigForTesting();

  // The main application's bundle identifier, sent as the application id.
  static std::string appId();
  static std::string sdkVersion() { return "1.2.2"; }
  // Saved event logs carry their model logs and pictures.
  int uploadSwitch() const { return 1; }

  // Installs a whole set of tuning values at once: what syncModelConfig() does with the values it
  // read, and how tests set them.
  void setTuningValues(const TuningValues& values);
  TuningValues tuningValues() const;

  // The rectangle inset by edgeLRPaddingRatio x width left and right and edgeTBPaddingRatio x
  // height top and bottom; the null rectangle when that leaves nothing.
  gfx::Rect viewfinderRectOfPreviewRect(const gfx::Rect& previewRect) const;
  // The size whose shorter side is the model input size (type 0) or the upload picture size
  // (other types), keeping the aspect ratio; (0, 0) for a size with no area.
  gfx::Size scaledSizeOfRawSize(const gfx::Size& rawSize, long scaleType) const;
  // The camera view's side margin as a ratio of the main screen's shorter side when the host set
  // one in points, else edgeLRPaddingRatio.
  float finalLRPaddingRatio() const;
  // The host's orientation setting as the pages, the camera preview and the layout all read it:
  // 1 landscape, 2 portrait, 0 follow the device, also for any other value (the default stands in
  // for a value the setting does not have) and when there are no UI settings.
  long orientationSetting() const;

  std::string cardTypeString() const;
  std::string cardSideString() const;

  std::shared_ptr<VEKTrelisConfig> originConfig() const;
  void setOriginConfig(std::shared_ptr<VEKTrelisConfig> config);
  std::string region() const;
  void setRegion(std::string region);
  long cardType() const;
  void setCardType(long cardType);
  long cardSide() const;
  void setCardSide(long cardSide);
  unsigned long detectionTimeoutInterval() const;
  void setDetectionTimeoutInterval(unsigned long seconds);
  bool returnEmptyOfOCR() const;
  void setReturnEmptyOfOCR(bool returnEmptyOfOCR);
  std::optional<std::string> userId() const;
  void setUserId(std::optional<std::string> userId);

  double holdStillTimeMills() const;
  void setHoldStillTimeMills(double mills);
  long continuousWarnCodeCount() const;
  void setContinuousWarnCodeCount(long count);
  float edgeLRPaddingRatio() const;
  float edgeTBPaddingRatio() const;
  float blurScoreThreshold() const;
  float dimScoreThreshold() const;
  float exposureScoreThreshold() const;
  float edgeMinGapRatioThreshold() const;
  float cardMinAreaThreshold() const;
  float compressQuality() const;
  long autoFocusInterval() const;

 private:
  template <class T>
  T read(T TuningValues::*field) const EXCLUDES(mutex_) {
    fnd::MutexLock lock(mutex_);
    return tuning_.*field;
  }

  // Guarded by mutex_: every field, since all are written on the main thread and read on the
  // frame queue and the request queues.
  mutable fnd::Mutex mutex_;
  TuningValues tuning_ GUARDED_BY(mutex_) = builtInTuningValues();
  std::shared_ptr<VEKTrelisConfig> originConfig_ GUARDED_BY(mutex_);
  std::string region_ GUARDED_BY(mutex_);
  long cardType_ GUARDED_BY(mutex_) = 0;
  long cardSide_ GUARDED_BY(mutex_) = 0;
  unsigned long detectionTimeoutInterval_ GUARDED_BY(mutex_) = 0;
  bool returnEmptyOfOCR_ GUARDED_BY(mutex_) = false;
  std::optional<std::string> userId_ GUARDED_BY(mutex_);
};
