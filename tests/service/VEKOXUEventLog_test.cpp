/*
 * Tests the event log that gathers per-frame model verdicts, counters and configuration into one
 * detail document for a scan session. Verdicts come from the verdict helper and go through
 * p_addFrame and the counter calls in playSession. The tests then read the counts, the cost
 * statistics, the best frame of each dimension, the model and picture lists and the detail JSON.
 * Around each test the fixture installs fixed app info and resets the shared runtime
 * configuration, so values set by one test do not reach the next. The log is built with a
 * single-start and a cold-start transaction id, and both come back in the statistics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "trelis/VEKTrelisConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKTrelisResult.h"
#include "platform/foundation/app_info.h"
#include "platform/graphics/base64.h"
#include "platform/graphics/jpeg_codec.h"
#include "service/VEKOXUEventLog.h"

namespace {

using json11::Json;

// Base absolute time. Each verdict begins at this value plus its secondsIntoScan, and playSession
// stores it as the scan begin so the lists report relative times such as 1.5 and 2.0.
constexpr double kScanBegin = 800000000.0;

// Adds a quality score, the model values (area, min gap ratio and a fixed blur score) and a fixed
// bbox to the flags, then wraps them with a begin time and a model cost. The flags are taken by
// value, so the shared constants below stay unchanged.
std::shared_ptr<const VEKOXUModelResult> verdict(Json::object flags, double area, double gap, double quality,
                                                 double secondsIntoScan, double cost) {
  flags["quality_score"] = quality;
  flags["model_values"] = Json::object{{"area", area}, {"min_gap_ratio", gap}, {"blur_score", 0.1}};
  flags["bbox"] = Json::array{1, 2, 3, 4};
  return std::make_shared<VEKOXUModelResult>(Json(flags), kScanBegin + secondsIntoScan, cost);
}

// Each flag picks the counter a frame raises. kGood carries no flag and is counted as good.
const Json::object kNoCard{{"card_not_exists", true}};
const Json::object kTooSmall{{"is_area_too_small", true}};
const Json::object kEdgeCross{{"is_edge_cross", true}};
const Json::object kPoorQuality{{"is_poor_quality", true}};
const Json::object kGood{};

// Solid 32x20 image at scale 1.0. Each frame gets its own colour.
gfx::ImagePtr frame(std::uint32_t colour) { return gfx::Image::filled({32, 20}, 1.0, colour); }

class EventLogRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the shared runtime configuration so the region, user or origin config of an earlier
    // test cannot show up in this log's detail.
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    // The app info is global state, so it is saved here and restored in TearDown.
    savedInfo = fnd::appInfo();
    fnd::AppInfo info = savedInfo;
    info.name = "Host App";
    info.deviceModel = "x86_64";
    info.systemVersion = "6.1.0";
    fnd::setAppInfo(info);
    // The device id is set before resetEventValues; ResetsKeepIdsAndRetries shows that it survives
    // that reset.
    log.setDeId("0A1B2C3D-0000-4000-8000-000000000001");
    log.resetEventValues();
  }
  void TearDown() override {
    fnd::setAppInfo(savedInfo);
    VEKTrelisInternalConfig::resetShareConfigForTesting();
  }

  // The scripted session: six analysed frames, two dropped ones, one shutter press.
  void playSession() {
    // With the scan begin stored, list times become offsets from it;
    // BestFrameTimesWithoutScanBeginAndOddTimesStillSort runs without it.
    log.helpInfo()[VEKOXUEventLog::kScanBeginTime] = kScanBegin;
    log.p_addFrame(frame(0xFF000001u), verdict(kNoCard, 0, 0, 0, 0.5, 0));
    log.p_addFrame(frame(0xFF000002u), verdict(kTooSmall, 0.1, 0.05, 0.3, 1.0, 12));
    log.p_addFrame(frame(0xFF000003u), verdict(kEdgeCross, 0.1, 0.2, 0.2, 1.5, 30));
    log.p_addFrame(frame(0xFF000004u), verdict(kGood, 0.9, 0.9, 0.9, 1.8, 20));
    // A frame without an image is still counted and can still become a best frame. It then appears
    // in the model list only, never in the picture list.
    log.p_addFrame(nullptr, verdict(kPoorQuality, 0.3, 0.01, 0.5, 2.0, 40));
    log.p_addFrame(frame(0xFF000006u), verdict(kNoCard, 0, 0, 0, 2.5, 8));
    // Dropped frames raise totalFrameCount but not detectionFrameCount, so the session has 6 + 2 =
    // 8 frames.
    log.increaseDroppedFrameCount();
    log.increaseDroppedFrameCount();
    log.recordTakePhotoClick();
    log.increaseAutoFocusCount();
    // The retry count is kept through resetEventValues, unlike the other counters.
    log.setRetryTimes(2);
  }

  VEKOXUEventLog log{"1765000000000_abc_ios_3", "1765000000000_cold_ios_7"};
  fnd::AppInfo savedInfo;
};

TEST_F(EventLogRecord, ScriptedSessionCountsAndStatistics) {
  playSession();
  EXPECT_EQ(log.detectionFrameCount(), 6);
  EXPECT_EQ(log.totalFrameCount(), 8);
  EXPECT_EQ(log.droppedFrameCount(), 2);
  EXPECT_EQ(log.noCardCount(), 2);
  EXPECT_EQ(log.smallCardCount(), 1);
  EXPECT_EQ(log.edgeCrossCount(), 1);
  EXPECT_EQ(log.poorQualityCount(), 1);
  EXPECT_EQ(log.goodCount(), 1);
  // The first frame cost 0 ms, which leaves the minimum unset for the next frame's 12 ms.
  EXPECT_EQ(log.modelMinCost(), 8);
  // The average takes in the 0 ms frame that the minimum skips: (0 + 12 + 30 + 20 + 40 + 8) / 6 =
  // 110 / 6, about 18.33.
  EXPECT_EQ(log.modelMaxCost(), 40);
  EXPECT_DOUBLE_EQ(log.modelAvgCost(), 110.0 / 6);

  // The good frame is nobody's best; equal area kept the earlier "AREA" frame until a larger one.
  const auto& best = log.modelLogs();
  // There are four dimensions. AREA takes the largest area, 0.3 at 2.0 over two frames of 0.1.
  // EDGE_CROSS takes the largest gap, 0.2 at 1.5 over 0.05 and 0.01. QUALITY takes the highest
  // score, 0.5 at 2.0. NO_CARD holds the later of the two equal no-card frames.
  ASSERT_EQ(best.size(), 4u);
  EXPECT_DOUBLE_EQ(best.at("NO_CARD").result->beginAbsTime(), kScanBegin + 2.5);
  EXPECT_DOUBLE_EQ(best.at("EDGE_CROSS").result->beginAbsTime(), kScanBegin + 1.5);
  EXPECT_DOUBLE_EQ(best.at("AREA").result->beginAbsTime(), kScanBegin + 2.0);
  EXPECT_DOUBLE_EQ(best.at("QUALITY").result->beginAbsTime(), kScanBegin + 2.0);
  // The AREA best came from the frame added without an image, so its img stays null.
  EXPECT_EQ(best.at("AREA").img, nullptr);
}

TEST_F(EventLogRecord, ScriptedSessionDocument) {
  auto config = VEKTrelisConfig::defaultConfig();
  config->setSoundPlayEnable(true);
  config->setDetectionTimeoutInterval(20);
  config->setMaxRetryTimes(3);
  config->setOperatingMode(VEKTrelisOperatingModeScan);
  const auto shared = VEKTrelisInternalConfig::shareConfig();
  shared->setOriginConfig(config);
  shared->setRegion("ID");
  shared->setCardType(0);
  shared->setCardSide(1);
  shared->setUserId("user-7");

  // addConfigInfo runs before the frames and links the live workflow list into the detail.
  log.addConfigInfo();
  playSession();
  // Stage events get "r", their time relative to this start: 1765000000250 minus 1765000000000
  // gives 250.
  log.recordStageStartTime(1765000000000);
  log.addStageEvent("warn", 1765000000250, Json::object{{"value", "no_card"}});
  // addGeneralInfo writes the counters and cost statistics into the detail; the keys checked below
  // come from here.
  log.addGeneralInfo();

  const Json detail = log.detail();
  EXPECT_EQ(detail["sound_play_enable"], Json(true));
  EXPECT_EQ(detail["timeout_seconds"], Json(20));
  EXPECT_EQ(detail["input_region"], Json("ID"));
  EXPECT_EQ(detail["input_mode"], Json("SCAN"));
  EXPECT_TRUE(detail["input_card_type"].is_string());
  EXPECT_TRUE(detail["input_card_side"].is_string());
  // The stage event came after addConfigInfo() and still shows: the list is live.
  EXPECT_EQ(detail["workflow"].dump(), R"([{"n": "warn", "r": 250, "t": 1765000000250, "value": "no_card"}])");

  // Derived values: lost rate 2 / 8 = 0.25, and average cost 110 / 6, about 18.33, stored as 18.
  // With a click recorded, retake_click shows 0 instead of null.
  const Json expectedStatistics = Json::object{
      {"appName", "Host App"},
      {"customer_user_id", "user-7"},
      {"native_model_version", "1.0.0"},
      {"max_retry_times", 3},
      {"retry_times", 2},
      {"model_min_cost", 8},
      {"model_max_cost", 40},
      {"model_avg_cost", 18},
      {"camera_frame_count", 8},
      {"detection_frame_count", 6},
      {"camera_discard_frame_count", 2},
      {"camera_frame_lost_rate", 0.25},
      {"no_card_count", 2},
      {"edge_cross_count", 1},
      {"too_small_card_count", 1},
      {"card_poor_quality_count", 1},
      {"good_count", 1},
      {"retake_click", 0},
      {"capture_btn_click_times", 1},
      {"camera_auto_focus_times", 1},
      {"camera_click_focus_times", 0},
      {"sdk_single_start_transaction_id", "1765000000000_abc_ios_3"},
      {"sdk_cold_start_transaction_id", "1765000000000_cold_ios_7"},
  };
  // Only the listed keys are checked, so the detail may hold more.
  for (const auto& [key, value] : expectedStatistics.object_items()) {
    EXPECT_EQ(detail[key], value) << key;
  }
  // The network status depends on the machine, so it is read back from the map itself. Keys print
  // in sorted order because json11 objects are ordered maps.
  EXPECT_EQ(Json(log.mobileInfo()).dump(),
            R"({"deviceId": "0A1B2C3D-0000-4000-8000-000000000001", "iOSVersion": "6.1.0", "model": "x86_64", )"
            R"("networkStatus": ")" +
                log.mobileInfo().at("networkStatus").string_value() + R"("})");
}

TEST_F(EventLogRecord, BestFrameAndPictureLists) {
  playSession();
  // The result holds two arrays: the best-frame model logs first, then the pictures.
  const auto lists = log.createModelAndImgLogList();
  ASSERT_EQ(lists.size(), 2u);
  const auto& models = lists[0];
  // Entries are sorted by relative time. EDGE_CROSS at 1.5 comes first, then AREA and QUALITY,
  // both at 2.0, then NO_CARD at 2.5.
  ASSERT_EQ(models.size(), 4u);
  EXPECT_EQ(models[0]["bestDimension"], Json("edge_cross"));
  EXPECT_EQ(models[0]["errorReason"], Json("edge_cross"));
  EXPECT_DOUBLE_EQ(models[0]["time"].number_value(), 1.5);
  EXPECT_EQ(models[0]["modelInfo"]["bbox"], Json(Json::array{1, 2, 3, 4}));
  // The model info keeps the verdict's full JSON, including nested values.
  EXPECT_DOUBLE_EQ(models[0]["modelInfo"]["model_values"]["min_gap_ratio"].number_value(), 0.2);
  EXPECT_DOUBLE_EQ(models[1]["time"].number_value(), 2.0);
  EXPECT_DOUBLE_EQ(models[2]["time"].number_value(), 2.0);
  EXPECT_EQ(models[3]["bestDimension"], Json("no_card"));

  // Frames without an image are listed in the model logs only.
  const auto& pictures = lists[1];
  // Only NO_CARD and EDGE_CROSS have images. AREA and QUALITY both point at the frame added with
  // nullptr.
  ASSERT_EQ(pictures.size(), 2u);
  std::vector<std::string> codes;
  for (const auto& picture : pictures) {
    codes.push_back(picture["warnCode"].string_value());
    // Each picture must survive base64 decoding and then JPEG decoding.
    const auto bytes = gfx::base64Decode(picture["base64FileString"].string_value());
    ASSERT_TRUE(bytes);
    const auto decoded = gfx::decodeJPEG(*bytes);
    ASSERT_TRUE(decoded.ok());
  }
  // The picture order is not asserted, so the warn codes are sorted before the comparison. Each
  // code reads "<DIMENSION>_<reason>".
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"EDGE_CROSS_edge_cross", "NO_CARD_no_card"}));
}

TEST_F(EventLogRecord, BestFrameTimesWithoutScanBeginAndOddTimesStillSort) {
  // No playSession here, so helpInfo has no scan begin. A single too-small frame fills AREA,
  // EDGE_CROSS and QUALITY.
  log.p_addFrame(nullptr, verdict(kTooSmall, 0.2, 0.2, 0.2, 3.0, 5));
  // updateDim installs a NO_CARD best directly, with a NaN begin time.
  log.updateDim("NO_CARD", std::make_shared<VEKOXUModelResult>(Json(kNoCard), std::nan(""), 1), nullptr);
  const auto models = log.createModelAndImgLogList()[0];
  ASSERT_EQ(models.size(), 4u);
  // No "scanBeginTime": the frame's own begin time stands; a time that is not a number reads 0.
  EXPECT_EQ(models[0]["bestDimension"], Json("no_card"));
  EXPECT_EQ(models[0]["time"], Json(0));
  // Without a scan begin, the time is the frame's absolute begin time.
  EXPECT_DOUBLE_EQ(models[3]["time"].number_value(), kScanBegin + 3.0);
}

TEST_F(EventLogRecord, SessionWithoutFramesAndClicks) {
  // A drop on its own counts as a camera frame but as no detection frame.
  log.increaseDroppedFrameCount();
  log.addGeneralInfo();
  const Json detail = log.detail();
  EXPECT_EQ(detail["model_min_cost"], Json(0));
  EXPECT_EQ(detail["model_max_cost"], Json(0));
  EXPECT_EQ(detail["model_avg_cost"], Json(0));
  EXPECT_EQ(detail["detection_frame_count"], Json(0));
  EXPECT_EQ(detail["camera_frame_count"], Json(1));
  // In this session, with no analysed frames and no clicks, the lost rate and both click members
  // stay null.
  EXPECT_TRUE(detail["camera_frame_lost_rate"].is_null());
  EXPECT_TRUE(detail["retake_click"].is_null());
  EXPECT_TRUE(detail["capture_btn_click_times"].is_null());
  // With no origin config installed, the maximum retry count reads 0.
  EXPECT_TRUE(detail["max_retry_times"] == Json(0));
  EXPECT_TRUE(detail["workflow"].is_null());  // only addConfigInfo() links it
  // No frames means no pictures.
  EXPECT_TRUE(log.createModelAndImgLogList()[1].empty());
}

TEST_F(EventLogRecord, OperatingModeTexts) {
  // Only modes 1 to 3 have texts; 0 and an out-of-range 9 give an empty string.
  const std::vector<std::pair<long, std::string>> modes{
      {0, ""}, {1, "DEFAULT"}, {2, "SCAN"}, {3, "TAKE_PHOTO"}, {9, ""}};
  for (const auto& [mode, text] : modes) {
    auto config = VEKTrelisConfig::defaultConfig();
    config->setOperatingMode(mode);
    VEKTrelisInternalConfig::shareConfig()->setOriginConfig(config);
    // Each round installs a new origin config and reruns addConfigInfo, which overwrites
    // input_mode.
    log.addConfigInfo();
    EXPECT_EQ(log.detail()["input_mode"], Json(text)) << mode;
  }
}

TEST_F(EventLogRecord, OutcomeMembers) {
  VEKTrelisResult success(Json::object{{"code", "SUCCESS"}, {"data", Json::object{{"IDVID", "id-9"}}}});
  // The extra object is merged into the detail, so its failed_reason stays even on success. The
  // IDVID comes from the result's data.
  log.addEndEvent(success, Json::object{{"failed_reason", "edge_cross"}});
  Json detail = log.detail();
  EXPECT_EQ(detail["final_success"], Json(true));
  EXPECT_EQ(detail["server_detection_success"], Json(true));
  EXPECT_EQ(detail["IDVID"], Json("id-9"));
  EXPECT_EQ(detail["failed_reason"], Json("edge_cross"));

  VEKTrelisResult gaveUp;
  // A user give-up sets failed_reason from the code's name. Members it does not cover keep their
  // earlier values.
  gaveUp.setErrorCodeEnumValue(VEKTrelisErrorCodeUserGiveUp);
  log.addEndEvent(gaveUp, Json());
  detail = log.detail();
  EXPECT_EQ(detail["final_success"], Json(false));
  EXPECT_EQ(detail["failed_reason"], Json("USER_GIVE_UP"));
  EXPECT_EQ(detail["server_detection_success"], Json(true));  // left as it was
  EXPECT_EQ(detail["IDVID"], Json("id-9"));

  VEKTrelisResult noAnswer;
  // A failed network request maps to picture_upload_failed and clears server_detection_success.
  noAnswer.setErrorCodeEnumValue(VEKTrelisErrorCodeNetworkRequestFailed);
  log.addEndEvent(noAnswer, Json());
  EXPECT_EQ(log.detail()["failed_reason"], Json("picture_upload_failed"));
  EXPECT_EQ(log.detail()["server_detection_success"], Json(false));

  VEKTrelisResult refused(Json::object{{"code", "CARD_FORGED"}});
  // For a service failure the reason is the result's error code. The "code" given to the
  // constructor is not used, so the text stays empty until setErrorCode is called.
  refused.setErrorCodeEnumValue(VEKTrelisErrorCodeServiceFailure);
  log.addEndEvent(refused, Json());
  EXPECT_EQ(log.detail()["failed_reason"], Json(""));
  refused.setErrorCode("CARD_FORGED");
  log.addEndEvent(refused, Json());
  EXPECT_EQ(log.detail()["failed_reason"], Json("CARD_FORGED"));
}

TEST_F(EventLogRecord, ResetsKeepIdsAndRetries) {
  playSession();
  // A stage event is added so that workflowInfo is not empty before the full reset.
  log.addStageEvent("capturePhoto", 5, Json());
  log.mutableDetail()["screen_size"] = "1080*1920";
  // The model reset clears the frame counters and the best frames only. Click counts and the
  // detail stay.
  log.resetModelEventValues();
  EXPECT_EQ(log.detectionFrameCount(), 0);
  EXPECT_EQ(log.totalFrameCount(), 0);
  EXPECT_TRUE(log.modelLogs().empty());
  EXPECT_EQ(log.takePhotoCount(), 1);
  EXPECT_EQ(log.detail()["screen_size"], Json("1080*1920"));

  // The next bad frame is again the best of all three dimensions.
  log.p_addFrame(nullptr, verdict(kTooSmall, 0.01, 0.01, 0.01, 1, 1));
  EXPECT_EQ(log.modelLogs().size(), 3u);

  // The full reset clears the clicks, the detail, the workflow and helpInfo. The retry count and
  // both ids stay.
  log.resetEventValues();
  EXPECT_EQ(log.takePhotoCount(), 0);
  EXPECT_EQ(log.autoFocusCount(), 0);
  EXPECT_TRUE(log.detail().empty());
  EXPECT_TRUE(log.workflowInfo().empty());
  EXPECT_TRUE(log.helpInfo().empty());
  EXPECT_EQ(log.retryTimes(), 2);
  EXPECT_EQ(log.logId(), "1765000000000_abc_ios_3");
  EXPECT_EQ(log.deId(), "0A1B2C3D-0000-4000-8000-000000000001");
}

}  // namespace
