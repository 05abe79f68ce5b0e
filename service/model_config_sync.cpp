#include "service/model_config_sync.h"

#include "service/VEKOXUNetworkClient.h"
#include "service/json_reads.h"

VEKTrelisInternalConfig::TuningValues tuningValuesFromServiceClient(const HttpClientSettings& client) {
  VEKTrelisInternalConfig::TuningValues values;
  values.modelMinSize = static_cast<double>(client.compressSize);
  values.outputMinSize = static_cast<double>(client.outputPictureMinSize);
  values.edgeLRPaddingRatio = client.edgeLRPaddingRatio;
  values.edgeTBPaddingRatio = client.edgeTBPaddingRatio;
  values.blurScoreThreshold = clampedFloat(client.blurScoreThreshold);
  values.dimScoreThreshold = clampedFloat(client.dimScoreThreshold);
  values.exposureScoreThreshold = clampedFloat(client.exposureScoreThreshold);
  values.edgeMinGapRatioThreshold = client.edgeMinGapRatioThreshold;
  values.cardMinAreaThreshold = clampedFloat(client.cardMinAreaThreshold);
  const int quality = client.compressQuality;
  values.compressQuality = static_cast<float>((quality >= 1 && quality <= 100 ? quality : 100) / 100.0);
  values.continuousWarnCodeCount = client.continuousWarnCodeCount;
  values.holdStillTimeMills = static_cast<double>(client.holdStillTimeMills);
  values.autoFocusInterval = client.autoFocusInterval;
  return values;
}

void syncModelConfig(VEKTrelisInternalConfig& config) {
  // A copy of the service client, dropped at the end: the values come from one moment.
  const HttpClient copy(VEKOXUNetworkClient::shared()->httpClient());
  config.setTuningValues(tuningValuesFromServiceClient(copy.settings()));
}
