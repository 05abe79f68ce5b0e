/*
 * Turns a snapshot of the service client's settings into the runtime configuration's tuning
 * values. Each member is converted to its target type, and the JPEG quality goes from a percentage
 * to a fraction. Each value listed in keepUsable is then checked against the range in which it
 * works; one outside it is replaced by the built-in value and logged. syncModelConfig takes the
 * snapshot from the shared network client and stores the result.
 */
#include "service/model_config_sync.h"

#include "platform/foundation/log.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/json_reads.h"

namespace {

using TuningValues = VEKTrelisInternalConfig::TuningValues;

// The range in which a value works.
struct UsableRange {
  double min;
  double max;
};
constexpr UsableRange kModelSize{32, 2048};   // the shorter side of a judged frame, pixels
constexpr UsableRange kUploadSize{64, 8192};  // the shorter side of the picture sent, pixels
constexpr UsableRange kMargin{0, 0.45};       // a share of the preview, on each side
constexpr UsableRange kThreshold{0, 1};       // scores and ratios lie in 0..1
constexpr UsableRange kMilliseconds{0, 600000};
constexpr UsableRange kCount{0, 1000};

template <class T>
void keepUsable(T& value, T builtIn, const UsableRange& range, const char* key) {
  // Compared as double whatever T is; a NaN fails both comparisons and so is replaced.
  const double read = static_cast<double>(value);
  if (read >= range.min && read <= range.max) return;  // NaN is never in range
  fnd::log("tuning value %s = %g cannot work (usable: %g to %g); the built-in %g is used", key, read, range.min,
           range.max, static_cast<double>(builtIn));
  // For example, compressSize 0 lies below 32, so the built-in modelMinSize is used and the log
  // line names compressSize.
  value = builtIn;
}

void keepUsable(TuningValues& values) {
  const TuningValues builtIn = VEKTrelisInternalConfig::builtInTuningValues();
  // The names passed are the service's own keys, so a log line points at the member of the
  // service's documents to look at.
  keepUsable(values.modelMinSize, builtIn.modelMinSize, kModelSize, "compressSize");
  keepUsable(values.outputMinSize, builtIn.outputMinSize, kUploadSize, "outputPictureMinSize");
  keepUsable(values.edgeLRPaddingRatio, builtIn.edgeLRPaddingRatio, kMargin, "edgeLRPaddingRatio");
  keepUsable(values.edgeTBPaddingRatio, builtIn.edgeTBPaddingRatio, kMargin, "edgeTBPaddingRatio");
  keepUsable(values.blurScoreThreshold, builtIn.blurScoreThreshold, kThreshold, "card_blur_threshold");
  keepUsable(values.dimScoreThreshold, builtIn.dimScoreThreshold, kThreshold, "dimScoreThresholdV2");
  keepUsable(values.exposureScoreThreshold, builtIn.exposureScoreThreshold, kThreshold, "exposureScoreThresholdV2");
  keepUsable(values.edgeMinGapRatioThreshold, builtIn.edgeMinGapRatioThreshold, kThreshold,
             "edgeMinGapRatioThresholdV3");
  keepUsable(values.cardMinAreaThreshold, builtIn.cardMinAreaThreshold, kThreshold, "cardMinAreaThreshold");
  keepUsable(values.continuousWarnCodeCount, builtIn.continuousWarnCodeCount, kCount, "continuousWarnCodeCount");
  keepUsable(values.holdStillTimeMills, builtIn.holdStillTimeMills, kMilliseconds, "holdStillTimeMills");
  keepUsable(values.autoFocusInterval, builtIn.autoFocusInterval, kMilliseconds, "autoFocusInterval");
}

}  // namespace

VEKTrelisInternalConfig::TuningValues tuningValuesFromServiceClient(const HttpClientSettings& client) {
  VEKTrelisInternalConfig::TuningValues values;
  // Sizes and the hold time widen from int without loss; a missing size arrives here as 0 and is
  // replaced in keepUsable.
  values.modelMinSize = static_cast<double>(client.compressSize);
  values.outputMinSize = static_cast<double>(client.outputPictureMinSize);
  values.edgeLRPaddingRatio = client.edgeLRPaddingRatio;
  values.edgeTBPaddingRatio = client.edgeTBPaddingRatio;
  // Thresholds narrow through clampedFloat, so a value past the float range becomes FLT_MAX and
  // then fails the 0-to-1 check.
  values.blurScoreThreshold = clampedFloat(client.blurScoreThreshold);
  values.dimScoreThreshold = clampedFloat(client.dimScoreThreshold);
  values.exposureScoreThreshold = clampedFloat(client.exposureScoreThreshold);
  values.edgeMinGapRatioThreshold = client.edgeMinGapRatioThreshold;
  values.cardMinAreaThreshold = clampedFloat(client.cardMinAreaThreshold);
  const int quality = client.compressQuality;
  // 85 gives 0.85, while 0 (also a missing value) or 150 gives 1.0. No range check follows, since
  // this already keeps the result between 0.01 and 1.
  values.compressQuality = static_cast<float>((quality >= 1 && quality <= 100 ? quality : 100) / 100.0);
  values.continuousWarnCodeCount = client.continuousWarnCodeCount;
  values.holdStillTimeMills = static_cast<double>(client.holdStillTimeMills);
  values.autoFocusInterval = client.autoFocusInterval;
  keepUsable(values);
  return values;
}

void syncModelConfig(VEKTrelisInternalConfig& config) {
  // A copy of the service client, dropped at the end: the values come from one moment.
  const HttpClient copy(VEKOXUNetworkClient::shared()->httpClient());
  config.setTuningValues(tuningValuesFromServiceClient(copy.settings()));
}
