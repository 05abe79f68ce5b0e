#include "camera/VEKOXUSessionEndLog.h"

#include "service/VEKOXUEventLogManager.h"
#include "trelis/VEKTrelisResult.h"

#include <utility>

namespace {

// Timing statistics of the camera view, under the names the log document uses.
constexpr std::pair<const char*, const char*> kTimeCostKeys[] = {
    {"avgFrameCost", "frame_avg_cost"},
    {"avgCompressCost", "compress_avg_cost"},
    {"maxCompressCost", "compress_max_cost"},
    {"minCompressCost", "compress_min_cost"},
};

}  // namespace

void addSessionEndBatchToLog(const std::string& logId, const json11::Json& timeCostInfo,
                             const std::optional<std::string>& cameraPreviewSize) {
  VEKOXUEventLogManager::shared()->addBatchEvents(
      [timeCostInfo, cameraPreviewSize](VEKOXUEventLog& log, json11::Json::object& detail) {
        if (cameraPreviewSize) detail["camera_preview_size"] = *cameraPreviewSize;
        for (const auto& [from, to] : kTimeCostKeys) {
          if (const json11::Json& value = timeCostInfo[from]; !value.is_null()) detail[to] = value;
        }
        // No outcome yet: the session was closed before it had one.
        if (detail.count("final_success") == 0) {
          detail["force_closed"] = true;
          VEKTrelisResult gaveUp;
          gaveUp.setErrorCodeEnumValue(VEKTrelisErrorCodeUserGiveUp);
          log.addEndEvent(gaveUp, json11::Json());
        }
      },
      logId);
}
