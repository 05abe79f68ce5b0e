#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json11.hpp>

#include "common/VEKOXUModelResult.h"
#include "platform/graphics/image.h"

class VEKTrelisResult;

// The record of one capture session: frame and verdict counters, analysis-time statistics, the
// best frame seen for each quality dimension, and the members of the event-log document.
//
// Not thread-safe by itself: the event-log manager owns every record and touches it only on its
// serial event queue.
class VEKOXUEventLog {
 public:
  // One best frame: its verdict and the frame image it was judged on (may be absent).
  struct ModelLog {
    std::shared_ptr<const VEKOXUModelResult> result;
    gfx::ImagePtr img;
  };

  // Best-frame dimensions.
  static constexpr const char* kDimNoCard = "NO_CARD";
  static constexpr const char* kDimEdgeCross = "EDGE_CROSS";
  static constexpr const char* kDimArea = "AREA";
  static constexpr const char* kDimQuality = "QUALITY";
  // Phase begin times kept in helpInfo (absolute seconds).
  static constexpr const char* kScanBeginTime = "scanBeginTime";
  static constexpr const char* kTakePhotoBeginTime = "tpBeginTime";
  // JPEG quality of the pictures sent with the log.
  static constexpr double kPictureQuality = 0.8;

  // Stores both ids; the containers stay empty until resetEventValues().
  VEKOXUEventLog(std::string logId, std::string coldStartTid);

  const std::string& logId() const { return logId_; }
  const std::string& coldStartTid() const { return coldStartTid_; }
  const std::string& deId() const { return deId_; }
  void setDeId(std::string deId) { deId_ = std::move(deId); }

  void recordStageStartTime(std::int64_t millisecondsSince1970) { stageStartTime_ = millisecondsSince1970; }
  std::int64_t stageStartTime() const { return stageStartTime_; }
  void addStageEvent(const std::string& name, std::int64_t eventTime, const json11::Json& additionalInfo);

  // Writes "mobileInfo" and the statistics members of "detail" (at save).
  void addGeneralInfo();
  void increaseDroppedFrameCount();
  void increaseAutoFocusCount() { ++autoFocusCount_; }
  void increaseClickFocusCount() { ++clickFocusCount_; }
  void setRetryTimes(long retryTimes) { retryTimes_ = retryTimes; }
  void recordRetakeClick() { ++retakeClickCount_; }
  void recordTakePhotoClick() { ++takePhotoCount_; }
  // Counts one analysed frame and keeps it when it is a new best frame.
  void p_addFrame(const gfx::ImagePtr& frame, const std::shared_ptr<const VEKOXUModelResult>& result);
  void updateDim(const std::string& dimension, const std::shared_ptr<const VEKOXUModelResult>& result,
                 const gfx::ImagePtr& img);
  // Writes the session configuration members of "detail" (at session start).
  void addConfigInfo();
  // Writes the outcome members of "detail".
  void addEndEvent(const VEKTrelisResult& result, const json11::Json& additionalInfo);
  // [best-frame objects sorted by time, picture objects].
  std::vector<json11::Json::array> createModelAndImgLogList() const;
  void resetModelEventValues();
  void resetEventValues();

  // The document's parts as they stand. detail() carries the live "workflow" list once
  // addConfigInfo() has linked it.
  json11::Json::object& eventMap() { return eventMap_; }
  json11::Json::object& mutableDetail() { return detail_; }
  json11::Json::object detail() const;
  const json11::Json::object& mobileInfo() const { return mobileInfo_; }
  std::map<std::string, double>& helpInfo() { return helpInfo_; }
  const std::vector<json11::Json>& workflowInfo() const { return workflowInfo_; }
  const std::map<std::string, ModelLog>& modelLogs() const { return eModelLogs_; }

  long retakeClickCount() const { return retakeClickCount_; }
  long takePhotoCount() const { return takePhotoCount_; }
  long detectionFrameCount() const { return eDetectionFrameCount_; }
  long totalFrameCount() const { return eTotalFrameCount_; }
  long droppedFrameCount() const { return eDroppedFrameCount_; }
  long noCardCount() const { return noCardCount_; }
  long edgeCrossCount() const { return edgeCrossCount_; }
  long smallCardCount() const { return smallCardCount_; }
  long poorQualityCount() const { return poorQualityCount_; }
  long goodCount() const { return goodCount_; }
  double modelMinCost() const { return eModelMinCost_; }
  double modelMaxCost() const { return eModelMaxCost_; }
  double modelAvgCost() const { return eModelAvgCost_; }
  double modelSumCost() const { return eModelSumCost_; }
  long frameCount() const { return frameCount_; }
  long autoFocusCount() const { return autoFocusCount_; }
  long clickFocusCount() const { return clickFocusCount_; }
  long retryTimes() const { return retryTimes_; }

 private:
  long retakeClickCount_ = 0;
  long takePhotoCount_ = 0;
  long eDetectionFrameCount_ = 0;
  long eTotalFrameCount_ = 0;
  long eDroppedFrameCount_ = 0;
  long noCardCount_ = 0;
  long edgeCrossCount_ = 0;
  long smallCardCount_ = 0;
  long poorQualityCount_ = 0;
  long goodCount_ = 0;
  double eModelMinCost_ = 0;
  double eModelMaxCost_ = 0;
  double eModelAvgCost_ = 0;
  double eModelSumCost_ = 0;
  long frameCount_ = 0;
  std::optional<float> eMaxMinGapRatio_;
  std::optional<float> eMaxArea_;
  std::optional<float> eMaxQualityScore_;
  std::map<std::string, ModelLog> eModelLogs_;
  std::string deId_;
  long autoFocusCount_ = 0;
  long clickFocusCount_ = 0;
  long retryTimes_ = 0;
  json11::Json::object eventMap_;
  json11::Json::object detail_;
  json11::Json::object mobileInfo_;
  std::map<std::string, double> helpInfo_;
  std::string coldStartTid_;
  std::int64_t stageStartTime_ = 0;
  std::vector<json11::Json> workflowInfo_;
  // "detail" holds the live workflow list from addConfigInfo() until "detail" is emptied.
  bool workflowLinked_ = false;
  std::string logId_;
};
