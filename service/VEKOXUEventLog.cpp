/*
 * Gathers one capture session's event log into JSON pieces. Stage events become the workflow
 * array, and each judged frame updates counters, cost statistics and the best model result per
 * dimension. Device, configuration and outcome fields fill the detail object. addConfigInfo copies
 * the workflow into detail_ and marks it linked; after that, detail() replaces that copy with the
 * current workflow, so later stage events still appear. createModelAndImgLogList turns the best
 * results into a time-ordered model list and a picture list. resetModelEventValues clears only
 * frame statistics, while resetEventValues clears everything, including the link.
 */
#include "service/VEKOXUEventLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/VEKOXUImgUtil.h"
#include "trelis/VEKTrelisConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKTrelisResult.h"
#include "platform/foundation/app_info.h"
#include "service/VEKNetworkReachabilityUtil.h"

using json11::Json;

namespace {

std::string inputModeText(long operatingMode) {
  switch (operatingMode) {
    case VEKTrelisOperatingModeDefault:
      return "DEFAULT";
    case VEKTrelisOperatingModeScan:
      return "SCAN";
    case VEKTrelisOperatingModeTakePhoto:
      return "TAKE_PHOTO";
    default:
      // Any other value gives an empty string.
      return {};
  }
}

// Milliseconds as the document stores them: truncated toward zero into 32 bits; values out of
// that range (or not numbers) are clamped rather than left to undefined conversion.
int truncatedMilliseconds(double value) {
  // Examples: 12.9 gives 12, -3.7 gives -3, NaN gives 0, and 3e10 gives the int maximum.
  if (!std::isfinite(value)) {
    return 0;
  }
  const double truncated = std::trunc(value);
  if (truncated >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (truncated <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(truncated);
}

std::string lowerCase(std::string text) {
  // Each byte goes through unsigned char so std::tolower gets a value it accepts, including for
  // bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// json11 stores numbers as double, so counts are converted explicitly.
Json number(long value) { return Json(static_cast<double>(value)); }

}  // namespace

VEKOXUEventLog::VEKOXUEventLog(std::string logId, std::string coldStartTid)
    : coldStartTid_(std::move(coldStartTid)), logId_(std::move(logId)) {}

void VEKOXUEventLog::addStageEvent(const std::string& name, std::int64_t eventTime, const Json& additionalInfo) {
  // t is the absolute time and r its offset from stageStartTime_. That field is 0 after a reset,
  // so r then equals t.
  Json::object event{
      {"t", Json(static_cast<double>(eventTime))},
      {"r", Json(static_cast<double>(eventTime - stageStartTime_))},
      {"n", name},
  };
  // Extra keys overwrite t, r or n when they share a name. A non-object additionalInfo has no
  // items and adds nothing.
  for (const auto& [key, value] : additionalInfo.object_items()) {
    event[key] = value;
  }
  workflowInfo_.emplace_back(std::move(event));
}

void VEKOXUEventLog::addGeneralInfo() {
  const fnd::AppInfo info = fnd::appInfo();
  mobileInfo_["iOSVersion"] = info.systemVersion;
  if (!info.deviceModel.empty()) {
    mobileInfo_["model"] = info.deviceModel;
  }
  mobileInfo_["deviceId"] = deId_;
  // The shared instance's current status, which reads "Unknown" until a reachability read has
  // reached the main queue.
  mobileInfo_["networkStatus"] = VEKNetworkReachabilityUtil::sharedUtil()->networkStatusString();

  const auto config = VEKTrelisInternalConfig::shareConfig();
  const auto origin = config->originConfig();
  if (!info.name.empty()) {
    detail_["appName"] = info.name;
  }
  if (const auto userId = config->userId()) {
    detail_["customer_user_id"] = *userId;
  }
  detail_["native_model_version"] = "1.0.0";
  // Without an origin configuration, the maximum is recorded as 0.
  detail_["max_retry_times"] = number(origin ? origin->maxRetryTimes() : 0);
  detail_["retry_times"] = number(retryTimes_);
  detail_["model_min_cost"] = truncatedMilliseconds(eModelMinCost_);
  detail_["model_max_cost"] = truncatedMilliseconds(eModelMaxCost_);
  detail_["model_avg_cost"] = truncatedMilliseconds(eModelAvgCost_);
  detail_["camera_frame_count"] = number(eTotalFrameCount_);
  detail_["detection_frame_count"] = number(eDetectionFrameCount_);
  detail_["camera_discard_frame_count"] = number(eDroppedFrameCount_);
  // Guarded on the detection count but divided by the total. Each judged frame raises both, so the
  // total is positive here. For example, 10 frames with 3 dropped give 0.3.
  if (eDetectionFrameCount_ > 0) {
    detail_["camera_frame_lost_rate"] =
        static_cast<double>(eDroppedFrameCount_) / static_cast<double>(eTotalFrameCount_);
  }
  detail_["no_card_count"] = number(noCardCount_);
  detail_["edge_cross_count"] = number(edgeCrossCount_);
  detail_["too_small_card_count"] = number(smallCardCount_);
  detail_["card_poor_quality_count"] = number(poorQualityCount_);
  detail_["good_count"] = number(goodCount_);
  // The button counts are written only once the user has retaken or captured.
  if (retakeClickCount_ > 0 || takePhotoCount_ >= 1) {
    detail_["retake_click"] = number(retakeClickCount_);
    detail_["capture_btn_click_times"] = number(takePhotoCount_);
  }
  detail_["camera_auto_focus_times"] = number(autoFocusCount_);
  detail_["camera_click_focus_times"] = number(clickFocusCount_);
  detail_["sdk_single_start_transaction_id"] = logId_;
  detail_["sdk_cold_start_transaction_id"] = coldStartTid_;
}

void VEKOXUEventLog::increaseDroppedFrameCount() {
  // Dropped frames count toward the total but not toward detection, so the lost rate is dropped
  // frames over all frames.
  ++eTotalFrameCount_;
  ++eDroppedFrameCount_;
}

void VEKOXUEventLog::p_addFrame(const gfx::ImagePtr& frame, const std::shared_ptr<const VEKOXUModelResult>& result) {
  // A frame without a result changes no counter.
  if (!result) {
    return;  // nothing was judged
  }
  ++eDetectionFrameCount_;
  ++eTotalFrameCount_;
  const long warnCode = result->warnCode();
  switch (warnCode) {
    case VEKOXUWarnCodeNoCard:
      ++noCardCount_;
      break;
    case VEKOXUWarnCodeTooSmallCard:
      ++smallCardCount_;
      break;
    case VEKOXUWarnCodeEdgeCross:
      ++edgeCrossCount_;
      break;
    case VEKOXUWarnCodeCardPoorQuality:
      ++poorQualityCount_;
      break;
    default:
      break;
  }

  const double cost = result->detectionCostTime();
  // Zero stands for "no value yet", so the first judged frame sets both bounds before the
  // comparisons run.
  if (eModelMinCost_ == 0) {
    eModelMinCost_ = cost;
  }
  if (eModelMaxCost_ == 0) {
    eModelMaxCost_ = cost;
  }
  if (eModelMinCost_ > cost) {
    eModelMinCost_ = cost;
  }
  if (cost > eModelMaxCost_) {
    eModelMaxCost_ = cost;
  }
  ++frameCount_;
  eModelSumCost_ += cost;
  // frameCount_ is at least 1 here, so this averages all judged frames so far: costs 4, 6 and 11
  // give 7.
  eModelAvgCost_ = eModelSumCost_ / static_cast<double>(frameCount_);

  // No-card frames always replace the no-card entry, so it holds the latest. Good frames store
  // nothing, and the rest compete on three measures.
  if (warnCode == VEKOXUWarnCodeNoCard) {
    updateDim(kDimNoCard, result, frame);
    return;
  }
  if (warnCode == VEKOXUWarnCodeGood) {
    ++goodCount_;
    return;
  }
  // A measure's entry is replaced only on a strictly larger value, so ties keep the earlier frame.
  // One frame can win several measures.
  const auto takeIfLarger = [&](std::optional<float>& best, float value, const char* dimension) {
    if (!best || value > *best) {
      best = value;
      updateDim(dimension, result, frame);
    }
  };
  takeIfLarger(eMaxMinGapRatio_, result->minGapRatio(), kDimEdgeCross);
  takeIfLarger(eMaxArea_, result->area(), kDimArea);
  takeIfLarger(eMaxQualityScore_, result->qualityScore(), kDimQuality);
}

void VEKOXUEventLog::updateDim(const std::string& dimension, const std::shared_ptr<const VEKOXUModelResult>& result,
                               const gfx::ImagePtr& img) {
  // operator[] creates the entry on first use; a later call replaces both result and image.
  ModelLog& entry = eModelLogs_[dimension];
  entry.result = result;
  entry.img = img;
}

void VEKOXUEventLog::addConfigInfo() {
  const auto config = VEKTrelisInternalConfig::shareConfig();
  const auto origin = config->originConfig();
  if (origin) {
    detail_["sound_play_enable"] = origin->soundPlayEnable();
    detail_["timeout_seconds"] = Json(static_cast<double>(origin->detectionTimeoutInterval()));
  }
  if (const std::string region = config->region(); !region.empty()) {
    detail_["input_region"] = region;
  }
  if (const std::string cardType = config->cardTypeString(); !cardType.empty()) {
    detail_["input_card_type"] = cardType;
  }
  if (const std::string cardSide = config->cardSideString(); !cardSide.empty()) {
    detail_["input_card_side"] = cardSide;
  }
  // Without an origin configuration, 0 is passed in.
  detail_["input_mode"] = inputModeText(origin ? origin->operatingMode() : 0);
  // This is a snapshot; once workflowLinked_ is set, detail() overwrites it with the current list.
  detail_["workflow"] = Json(workflowInfo_);
  workflowLinked_ = true;
}

void VEKOXUEventLog::addEndEvent(const VEKTrelisResult& result, const Json& additionalInfo) {
  // On success, failed_reason is copied from additionalInfo when present. json11 yields null for a
  // missing key or a non-object, and null is skipped.
  if (result.success()) {
    detail_["final_success"] = true;
    detail_["server_detection_success"] = true;
    if (const auto idvid = result.IDVID()) {
      detail_["IDVID"] = *idvid;
    }
    if (const Json& reason = additionalInfo["failed_reason"]; !reason.is_null()) {
      detail_["failed_reason"] = reason;
    }
    return;
  }
  detail_["final_success"] = false;
  // Only service and network failures set server_detection_success; other errors leave that key as
  // detail_ already held it.
  switch (result.errorCodeEnumValue()) {
    case VEKTrelisErrorCodeServiceFailure:
      detail_["server_detection_success"] = false;
      // An absent error code is recorded as an empty string.
      detail_["failed_reason"] = result.errorCode().value_or("");
      break;
    case VEKTrelisErrorCodeNetworkRequestFailed:
      detail_["server_detection_success"] = false;
      detail_["failed_reason"] = "picture_upload_failed";
      break;
    default:
      detail_["failed_reason"] = result.errorCode().value_or("");
      break;
  }
}

std::vector<Json::array> VEKOXUEventLog::createModelAndImgLogList() const {
  struct Timed {
    double time;
    Json object;
  };
  std::vector<Timed> models;
  Json::array pictures;
  const auto scanBegin = helpInfo_.find(kScanBeginTime);
  // Without a scan-begin entry, times stay absolute.
  const double scanBeginTime = scanBegin != helpInfo_.end() ? scanBegin->second : 0.0;
  for (const auto& [dimension, entry] : eModelLogs_) {
    if (!entry.result) {
      continue;
    }
    const Json& info = entry.result->modelResultInfo();
    Json::object modelInfo;
    // Only these two keys are copied, and only when present.
    for (const char* key : {"bbox", "model_values"}) {
      if (!info[key].is_null()) {
        modelInfo[key] = info[key];
      }
    }
    double time = entry.result->beginAbsTime() - scanBeginTime;
    if (!std::isfinite(time)) {
      time = 0;  // JSON cannot carry it, and it must not break the order below
    }
    models.push_back(Timed{time, Json::object{
                                     {"modelInfo", modelInfo},
                                     {"bestDimension", lowerCase(dimension)},
                                     {"errorReason", entry.result->warnCodeStr()},
                                     {"time", time},
                                 }});
    if (entry.img) {
      // A picture is added only when encoding succeeds. Pictures keep the map's dimension order,
      // not the time order of the models.
      if (auto base64 = VEKOXUImgUtil::base64FromImg(entry.img, kPictureQuality)) {
        pictures.push_back(Json::object{
            {"warnCode", dimension + "_" + entry.result->warnCodeStr()},
            {"base64FileString", std::move(*base64)},
        });
      }
    }
  }
  // Times are finite here, so "<" is a strict weak ordering; equal times keep map order.
  std::stable_sort(models.begin(), models.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
  Json::array sorted;
  sorted.reserve(models.size());
  for (auto& model : models) {
    sorted.push_back(std::move(model.object));
  }
  // First the time-sorted model objects, then the pictures.
  return {std::move(sorted), std::move(pictures)};
}

// Retake, capture and focus counts survive, along with all detail, device and workflow data; only
// per-frame statistics and best results are cleared.
void VEKOXUEventLog::resetModelEventValues() {
  eDetectionFrameCount_ = 0;
  eTotalFrameCount_ = 0;
  eDroppedFrameCount_ = 0;
  noCardCount_ = 0;
  edgeCrossCount_ = 0;
  smallCardCount_ = 0;
  poorQualityCount_ = 0;
  goodCount_ = 0;
  eModelMinCost_ = 0;
  eModelMaxCost_ = 0;
  eModelAvgCost_ = 0;
  eModelSumCost_ = 0;
  frameCount_ = 0;
  eMaxMinGapRatio_.reset();
  eMaxArea_.reset();
  eMaxQualityScore_.reset();
  eModelLogs_.clear();
}

void VEKOXUEventLog::resetEventValues() {
  retakeClickCount_ = 0;
  takePhotoCount_ = 0;
  resetModelEventValues();
  eventMap_.clear();
  detail_.clear();
  mobileInfo_.clear();
  helpInfo_.clear();
  stageStartTime_ = 0;
  autoFocusCount_ = 0;
  clickFocusCount_ = 0;
  workflowInfo_.clear();
  // Unlinks the workflow, so detail() no longer adds it until addConfigInfo runs again.
  workflowLinked_ = false;
}

Json::object VEKOXUEventLog::detail() const {
  // The copy gets the current workflow, while detail_ keeps the snapshot taken by addConfigInfo.
  Json::object detail = detail_;
  if (workflowLinked_) {
    detail["workflow"] = Json(workflowInfo_);
  }
  return detail;
}
