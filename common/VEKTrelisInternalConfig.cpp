/*
 * Holds the process-wide configuration. shareConfig() lazily creates one instance in a
 * function-local slot that has its own mutex, and each instance guards all of its fields with
 * mutex_. Tuning values start as builtInTuningValues() and are replaced whole by
 * setTuningValues(), while the single-field getters read them through read(), taking one lock per
 * call. The geometry helpers copy the tuning values once, so one computation sees one consistent
 * set. orientationSetting() and finalLRPaddingRatio() read the host configuration of the shared
 * instance, not of this object.
 */
#include "common/VEKTrelisInternalConfig.h"

#include "trelis/VEKOXUReqConfig.h"

#include "platform/foundation/app_info.h"
#include "platform/ui/screen.h"

#include <algorithm>
#include <cmath>

namespace {

struct SharedSlot {
  fnd::Mutex mutex;
  std::shared_ptr<VEKTrelisInternalConfig> config GUARDED_BY(mutex);
};

SharedSlot& sharedSlot() {
  // A function-local static is constructed once, on first call, and initialised thread-safely, so
  // the slot does not depend on static initialisation order.
  static SharedSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<VEKTrelisInternalConfig> VEKTrelisInternalConfig::shareConfig() {
  auto& slot = sharedSlot();
  fnd::MutexLock lock(slot.mutex);
  // The instance is created under the lock, so two threads calling at the same time receive the
  // same instance.
  if (!slot.config) {
    slot.config = std::make_shared<VEKTrelisInternalConfig>();
  }
  return slot.config;
}

void VEKTrelisInternalConfig::resetShareConfigForTesting() {
  auto& slot = sharedSlot();
  fnd::MutexLock lock(slot.mutex);
  // Only the slot's reference is dropped. The next shareConfig() makes a new instance with the
  // built-in tuning.
  slot.config.reset();
}

VEKTrelisInternalConfig::TuningValues VEKTrelisInternalConfig::builtInTuningValues() {
  TuningValues values;
  values.modelMinSize = 128;
  values.outputMinSize = 512;
  values.edgeLRPaddingRatio = 0.1f;
  values.edgeTBPaddingRatio = 0.1f;
  values.blurScoreThreshold = 0.35f;
  values.dimScoreThreshold = 0;
  values.exposureScoreThreshold = 0;
  values.edgeMinGapRatioThreshold = 0.05f;
  values.cardMinAreaThreshold = 0.2f;
  values.compressQuality = 0.8f;
  values.continuousWarnCodeCount = 3;
  values.holdStillTimeMills = 1000;
  values.autoFocusInterval = 2000;
  return values;
}

std::string VEKTrelisInternalConfig::appId() { return fnd::appInfo().bundleIdentifier; }

void VEKTrelisInternalConfig::setTuningValues(const TuningValues& values) {
  fnd::MutexLock lock(mutex_);
  tuning_ = values;
}

VEKTrelisInternalConfig::TuningValues VEKTrelisInternalConfig::tuningValues() const {
  fnd::MutexLock lock(mutex_);
  return tuning_;
}

gfx::Rect VEKTrelisInternalConfig::viewfinderRectOfPreviewRect(const gfx::Rect& previewRect) const {
  // A single copy of the tuning values, so both ratios come from the same set.
  const auto values = tuningValues();
  const double dx = static_cast<double>(values.edgeLRPaddingRatio) * previewRect.size.width;
  const double dy = static_cast<double>(values.edgeTBPaddingRatio) * previewRect.size.height;
  // For example, a 400 x 800 preview with both ratios at 0.1 gives dx 40 and dy 80, which leaves a
  // 320 x 640 rectangle.
  return previewRect.insetBy(dx, dy);
}

gfx::Size VEKTrelisInternalConfig::scaledSizeOfRawSize(const gfx::Size& rawSize, long scaleType) const {
  const auto values = tuningValues();
  // Any scaleType other than the model type uses the upload size.
  const float target =
      static_cast<float>(scaleType == VEKOXUScaleTypeModel ? values.modelMinSize : values.outputMinSize);
  const double shorter = std::min(rawSize.width, rawSize.height);
  // A picture with no area (or no finite size) has nothing to scale; dividing by its side would
  // give infinite or undefined sizes.
  if (!(shorter > 0.0) || !std::isfinite(rawSize.width) || !std::isfinite(rawSize.height)) {
    return {0.0, 0.0};
  }
  // Worked example: a 1920 x 1080 raw size with the model type gives target 128, shorter side 1080
  // and scale about 0.1185. The result is width round(227.56) = 228 and height 128.
  const float scale = static_cast<float>(static_cast<double>(target) / shorter);
  const float width = std::round(static_cast<float>(rawSize.width * static_cast<double>(scale)));
  const float height = std::round(static_cast<float>(static_cast<double>(scale) * rawSize.height));
  return {width, height};
}

long VEKTrelisInternalConfig::orientationSetting() const {
  // This reads the shared instance's host configuration, whichever instance the method is called
  // on.
  auto config = shareConfig()->originConfig();
  auto uiConfig = config ? config->uiConfig() : nullptr;
  const long setting = uiConfig ? uiConfig->orientation() : VEKTrelisOrientationAuto;
  // Any other stored value, for example 7, is returned as Auto.
  return setting == VEKTrelisOrientationLandscape || setting == VEKTrelisOrientationPortrait ? setting
                                                                                             : VEKTrelisOrientationAuto;
}

float VEKTrelisInternalConfig::finalLRPaddingRatio() const {
  // Always the shared instance's host configuration, as the screens see it.
  auto config = shareConfig()->originConfig();
  auto uiConfig = config ? config->uiConfig() : nullptr;
  auto screen = ui::Screen::mainScreen();
  // The margin is used only when the host set one and a main screen exists. For example, a margin
  // of 30 on a 390 x 844 screen gives 30 / 390, about 0.077.
  if (uiConfig && uiConfig->cameraViewMarginLRInPortraitMode() && screen) {
    const float margin = static_cast<float>(uiConfig->cameraViewMarginLRInPortraitMode().value());
    const auto bounds = screen->bounds();
    const double shorter = std::min(bounds.width(), bounds.height());
    // Without a screen size there is nothing to take a ratio of.
    if (shorter > 0.0) {
      return static_cast<float>(static_cast<double>(margin) / shorter);
    }
  }
  // Falls back to the tuning ratio, also when the screen reports a zero size.
  return edgeLRPaddingRatio();
}

std::string VEKTrelisInternalConfig::cardTypeString() const {
  // Card type numbers outside the table give empty text.
  return VEKOXUReqConfig::stringValueOfCardType(cardType());
}

std::string VEKTrelisInternalConfig::cardSideString() const {
  return VEKOXUReqConfig::stringValueOfCardSide(cardSide());
}

// Returns the shared pointer itself, so callers share the same host configuration object as this
// instance.
std::shared_ptr<VEKTrelisConfig> VEKTrelisInternalConfig::originConfig() const {
  fnd::MutexLock lock(mutex_);
  return originConfig_;
}

void VEKTrelisInternalConfig::setOriginConfig(std::shared_ptr<VEKTrelisConfig> config) {
  fnd::MutexLock lock(mutex_);
  originConfig_ = std::move(config);
}

std::string VEKTrelisInternalConfig::region() const {
  fnd::MutexLock lock(mutex_);
  return region_;
}

void VEKTrelisInternalConfig::setRegion(std::string region) {
  fnd::MutexLock lock(mutex_);
  region_ = std::move(region);
}

long VEKTrelisInternalConfig::cardType() const {
  fnd::MutexLock lock(mutex_);
  return cardType_;
}

void VEKTrelisInternalConfig::setCardType(long cardType) {
  fnd::MutexLock lock(mutex_);
  cardType_ = cardType;
}

long VEKTrelisInternalConfig::cardSide() const {
  fnd::MutexLock lock(mutex_);
  return cardSide_;
}

void VEKTrelisInternalConfig::setCardSide(long cardSide) {
  fnd::MutexLock lock(mutex_);
  cardSide_ = cardSide;
}

unsigned long VEKTrelisInternalConfig::detectionTimeoutInterval() const {
  fnd::MutexLock lock(mutex_);
  return detectionTimeoutInterval_;
}

void VEKTrelisInternalConfig::setDetectionTimeoutInterval(unsigned long seconds) {
  fnd::MutexLock lock(mutex_);
  detectionTimeoutInterval_ = seconds;
}

bool VEKTrelisInternalConfig::returnEmptyOfOCR() const {
  fnd::MutexLock lock(mutex_);
  return returnEmptyOfOCR_;
}

void VEKTrelisInternalConfig::setReturnEmptyOfOCR(bool returnEmptyOfOCR) {
  fnd::MutexLock lock(mutex_);
  returnEmptyOfOCR_ = returnEmptyOfOCR;
}

std::optional<std::string> VEKTrelisInternalConfig::userId() const {
  fnd::MutexLock lock(mutex_);
  return userId_;
}

void VEKTrelisInternalConfig::setUserId(std::optional<std::string> userId) {
  fnd::MutexLock lock(mutex_);
  userId_ = std::move(userId);
}

double VEKTrelisInternalConfig::holdStillTimeMills() const { return read(&TuningValues::holdStillTimeMills); }

// Changes only this one field under the lock, and leaves the rest of the tuning set as it is.
void VEKTrelisInternalConfig::setHoldStillTimeMills(double mills) {
  fnd::MutexLock lock(mutex_);
  tuning_.holdStillTimeMills = mills;
}

long VEKTrelisInternalConfig::continuousWarnCodeCount() const { return read(&TuningValues::continuousWarnCodeCount); }

void VEKTrelisInternalConfig::setContinuousWarnCodeCount(long count) {
  fnd::MutexLock lock(mutex_);
  tuning_.continuousWarnCodeCount = count;
}

// Each getter takes the lock on its own. Reading several in a row can therefore mix two tuning
// sets if setTuningValues() runs in between; tuningValues() gives one consistent copy.
float VEKTrelisInternalConfig::edgeLRPaddingRatio() const { return read(&TuningValues::edgeLRPaddingRatio); }
float VEKTrelisInternalConfig::edgeTBPaddingRatio() const { return read(&TuningValues::edgeTBPaddingRatio); }
float VEKTrelisInternalConfig::blurScoreThreshold() const { return read(&TuningValues::blurScoreThreshold); }
float VEKTrelisInternalConfig::dimScoreThreshold() const { return read(&TuningValues::dimScoreThreshold); }
float VEKTrelisInternalConfig::exposureScoreThreshold() const { return read(&TuningValues::exposureScoreThreshold); }
float VEKTrelisInternalConfig::edgeMinGapRatioThreshold() const {
  return read(&TuningValues::edgeMinGapRatioThreshold);
}
float VEKTrelisInternalConfig::cardMinAreaThreshold() const { return read(&TuningValues::cardMinAreaThreshold); }
float VEKTrelisInternalConfig::compressQuality() const { return read(&TuningValues::compressQuality); }
long VEKTrelisInternalConfig::autoFocusInterval() const { return read(&TuningValues::autoFocusInterval); }
