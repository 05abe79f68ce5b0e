/*
 * Runs the shared VEKOXUNetworkClient facade against a local fake service. Configuration comes
 * from a config document and a params text, and the tuning values are then synced into the shared
 * runtime configuration. The tests cover synchronous and asynchronous detection, log and image
 * uploads on the client's operation queue, and the extra settings. Each test starts with a fresh
 * shared client and runtime configuration. TearDown releases held answers and drains both the
 * queue and the main run loop, so no work outlives the test. Asynchronous results are checked by
 * pumping the main run loop, or by waiting on the client's queue and then syncing the dispatch
 * queue that was passed in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "trelis/VEKOXUReqConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/app_info.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/base64.h"
#include "platform/graphics/image.h"
#include "platform/graphics/jpeg_codec.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/model_config_sync.h"
#include "tests/service/fake_service.h"

namespace {

using json11::Json;
using service_test::FakeService;
using service_test::RecordedRequest;
using service_test::ScriptedAnswer;

// Gives a null Json when the text does not parse; the error text is dropped.
Json parsed(const std::string& text) {
  std::string error;
  return Json::parse(text, error);
}

// Pumps the main run loop until the condition holds or 10 s pass. A false result lets an ASSERT
// fail instead of hanging.
bool pumpMainUntil(const std::function<bool()>& condition) { return fnd::RunLoop::main().runUntil(condition, 10.0); }

// The configuration road run against the fake service, with a fresh facade and runtime
// configuration for each test.
class NetworkClientFacade : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both singletons are reset before the shared client is fetched, so it starts unconfigured.
    VEKOXUNetworkClient::resetSharedForTesting();
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    fnd::AppInfo info = fnd::appInfo();
    // The bundle identifier becomes the applicationId in the settings and in the request bodies.
    info.bundleIdentifier = "com.example.host";
    fnd::setAppInfo(info);
    // This locale is sent both as the body's "locale" and as the X-KELDO-LOCALE header.
    fnd::Locale::setCurrentIdentifier("en_US");
    client = VEKOXUNetworkClient::shared();
  }

  void TearDown() override {
    // Held answers are released first; otherwise the waits below would stall on requests the fake
    // service still holds.
    service.releaseHeldAnswers();
    client->queue()->waitUntilAllOperationsAreFinished();
    fnd::RunLoop::main().runUntilIdle();
    fnd::Locale::resetCurrent();
  }

  // The params are a JSON text carried inside the param document. op turns on on-premise mode, and
  // extraConfig entries override the base config entries.
  void configure(const std::string& params = R"({"compressQuality": 85, "compressSize": 256})", bool op = false,
                 Json::object extraConfig = {}) {
    Json::object config{
        {"accessKey", "key-1"},
        {"sdkType", "oxu-type"},
        {"detectionUrl", service.url("/detect")},
        {"eventTrackingUrl", service.url("/log")},
        {"eventTrackingImageUrl", service.url("/images")},
    };
    for (auto& [name, value] : extraConfig) {
      config[name] = value;
    }
    client->initWithConfigDocument(Json(config), Json::object{{"paramVersion", "v1"}, {"params", params}}, op);
    // The tuning values only follow the client after this sync, so every configure ends with it.
    syncModelConfig(*VEKTrelisInternalConfig::shareConfig());
  }

  // A 40x24 picture. The detection test decodes it back at the same size.
  static gfx::ImagePtr picture() { return gfx::Image::filled({40, 24}, 1.0, 0xFF3366CCu); }

  static std::shared_ptr<VEKOXUReqConfig> reqConfig() {
    auto req = std::make_shared<VEKOXUReqConfig>();
    req->setRegion("ID");
    req->setCardType(0);
    req->setCardSide(1);
    return req;
  }

  FakeService service;
  std::shared_ptr<VEKOXUNetworkClient> client;
};

// Passing true for op makes the settings report on-premise mode.
TEST_F(NetworkClientFacade, ConfigurationRoadFillsTheClientAndTheTuningValues) {
  configure(R"({"compressSize": 256, "outputPictureMinSize": 1080, "holdStillTimeMills": 1500,
                  "autoFocusInterval": 3000, "continuousWarnCodeCount": 4, "compressQuality": 85,
                  "card_blur_threshold": 0.5, "dimScoreThresholdV2": 0.25, "exposureScoreThresholdV2": 0.75,
                  "cardMinAreaThreshold": 0.2, "edgeLRPaddingRatio": 0.1, "edgeTBPaddingRatio": 0.15,
                  "edgeMinGapRatioThresholdV3": 0.02, "cardMinScore": 0.9})",
            true);
  const HttpClientSettings s = client->httpClient().settings();
  EXPECT_TRUE(s.bConfigured);
  EXPECT_TRUE(s.isOnPremise);
  EXPECT_EQ(s.applicationId, "com.example.host");
  EXPECT_EQ(s.sdkVersion, "1.2.2");
  EXPECT_EQ(client->modelVersion(), "1.0.0");

  const auto config = VEKTrelisInternalConfig::shareConfig();
  const VEKTrelisInternalConfig::TuningValues t = config->tuningValues();
  EXPECT_EQ(t.modelMinSize, 256.0);
  EXPECT_EQ(t.outputMinSize, 1080.0);
  EXPECT_EQ(t.holdStillTimeMills, 1500.0);
  EXPECT_EQ(t.autoFocusInterval, 3000);
  EXPECT_EQ(t.continuousWarnCodeCount, 4);
  // A compressQuality of 85 percent becomes a JPEG quality of 0.85.
  EXPECT_EQ(t.compressQuality, 0.85f);
  EXPECT_EQ(t.blurScoreThreshold, 0.5f);
  EXPECT_EQ(t.dimScoreThreshold, 0.25f);
  EXPECT_EQ(t.exposureScoreThreshold, 0.75f);
  EXPECT_EQ(t.cardMinAreaThreshold, 0.2f);
  EXPECT_EQ(t.edgeLRPaddingRatio, 0.1f);
  EXPECT_EQ(t.edgeTBPaddingRatio, 0.15f);
  EXPECT_EQ(t.edgeMinGapRatioThreshold, 0.02f);
  // Scaling for the model brings the shorter side to compressSize: 720 becomes 256, and 1280
  // becomes 1280 * 256 / 720, about 455.1, kept as 455.
  const gfx::Size scaled = config->scaledSizeOfRawSize({1280, 720}, VEKOXUScaleTypeModel);
  EXPECT_EQ(scaled.width, 455);
  EXPECT_EQ(scaled.height, 256);
}

TEST_F(NetworkClientFacade, JpegQualityComesFromAPercentage) {
  // Percentages from 1 to 99 are divided by 100; 0, 100, anything over 100 and negatives all give
  // 1.0.
  const std::vector<std::pair<int, float>> cases = {{85, 0.85f}, {0, 1.0f},   {101, 1.0f},
                                                    {-5, 1.0f},  {100, 1.0f}, {1, 0.01f}};
  for (const auto& [percent, quality] : cases) {
    // configure runs again for each case and replaces the earlier configuration.
    configure(R"({"compressQuality": )" + std::to_string(percent) + "}");
    EXPECT_EQ(VEKTrelisInternalConfig::shareConfig()->compressQuality(), quality) << percent;
  }
}

// The client's values are all 0 then: the times and thresholds stay 0, which works; the sizes,
// with which nothing would be judged or sent, are the built-in ones.
TEST_F(NetworkClientFacade, SyncBeforeConfigurationCopiesZerosButTheSizesAndFullQuality) {
  // The sync runs with no configure call, so the client holds only its defaults.
  syncModelConfig(*VEKTrelisInternalConfig::shareConfig());
  const VEKTrelisInternalConfig::TuningValues t = VEKTrelisInternalConfig::shareConfig()->tuningValues();
  EXPECT_EQ(t.modelMinSize, 128.0);
  EXPECT_EQ(t.outputMinSize, 512.0);
  EXPECT_EQ(t.holdStillTimeMills, 0.0);
  EXPECT_EQ(t.blurScoreThreshold, 0.0f);
  EXPECT_EQ(t.compressQuality, 1.0f);
}

TEST_F(NetworkClientFacade, DetectionSendsTheRuntimeSettingsAndReturnsTheAnswer) {
  configure();
  // The runtime configuration says true and the request parameters say false; the body below
  // carries true.
  VEKTrelisInternalConfig::shareConfig()->setReturnEmptyOfOCR(true);
  auto req = reqConfig();
  req->setReturnEmptyOfOCR(false);  // the runtime configuration's flag is the one sent
  service.setAnswer("/detect", ScriptedAnswer::json(R"({"code":"SUCCESS","transactionId":"t-1"})"));

  // true asks for the SCAN picture type and false for TAKE_PHOTO.
  const auto scan = client->detectImg(picture(), true, req);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ((*scan)["transactionId"].string_value(), "t-1");
  // Only the pictureType of this second request is checked; its answer is ignored.
  client->detectImg(picture(), false, req);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  const Json body = parsed(requests[0].body);
  EXPECT_EQ(body["pictureType"].string_value(), "SCAN");
  EXPECT_EQ(parsed(requests[1].body)["pictureType"].string_value(), "TAKE_PHOTO");
  EXPECT_EQ(body["returnEmpty"], Json(true));
  EXPECT_EQ(body["region"].string_value(), "ID");
  // Card type and side are sent as the request parameters' own string forms.
  EXPECT_EQ(body["cardType"].string_value(), req->cardTypeString());
  EXPECT_EQ(body["cardSide"].string_value(), req->cardSideString());
  EXPECT_EQ(body["locale"].string_value(), "en_US");
  EXPECT_EQ(requests[0].header("X-KELDO-LOCALE"), "en_US");
  EXPECT_EQ(body["applicationId"].string_value(), "com.example.host");
  // The image travels as base64 JPEG at the picture's full 40x24, even though compressSize is 256.
  const auto jpeg = gfx::base64Decode(body["image"].string_value());
  ASSERT_TRUE(jpeg.has_value());
  const auto decoded = gfx::decodeJPEG(*jpeg);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded.value()->size().width, 40);
  EXPECT_EQ(decoded.value()->size().height, 24);
}

TEST_F(NetworkClientFacade, DetectionWithoutAUsableAnswerGivesNothing) {
  // Only an HTTP 200 answer that is a JSON object with a string "code" yields a value.
  const std::vector<std::pair<std::string, ScriptedAnswer>> cases = {
      {"not JSON", ScriptedAnswer::text("<html>busy</html>")},
      {"empty", ScriptedAnswer::json("")},
      {"HTTP 500", ScriptedAnswer::json(R"({"code":"SUCCESS"})", 500)},
      {"an array", ScriptedAnswer::json(R"([{"code":"SUCCESS"}])")},
      {"a number", ScriptedAnswer::json("5")},
      {"numeric code", ScriptedAnswer::json(R"({"code":5})")},
      {"object code", ScriptedAnswer::json(R"({"code":{"v":"SUCCESS"}})")},
  };
  configure();
  for (const auto& [what, answer] : cases) {
    service.setDefaultAnswer(answer);
    EXPECT_FALSE(client->detectImg(picture(), true, reqConfig()).has_value()) << what;
  }
  // A failure code is an answer: the result object reads it.
  service.setDefaultAnswer(ScriptedAnswer::json(R"({"code":"NO_CARD"})"));
  // A string failure code still counts as an answer.
  EXPECT_TRUE(client->detectImg(picture(), true, reqConfig()).has_value());
  // No picture or no request parameters: nothing to send.
  EXPECT_FALSE(client->detectImg(nullptr, true, reqConfig()).has_value());
  EXPECT_FALSE(client->detectImg(picture(), true, nullptr).has_value());
  // The null-picture and null-parameter calls send no request, so the count is 7 cases plus 1.
  EXPECT_EQ(service.requestCount(), cases.size() + 1);
}

TEST_F(NetworkClientFacade, DetectionTimesOutAndNeedsConfiguration) {
  // Before configuration, nothing is sent.
  EXPECT_FALSE(client->detectImg(picture(), true, reqConfig()).has_value());
  EXPECT_EQ(service.requestCount(), 0U);
  configure();
  client->httpClient().setTimeoutForTesting(std::chrono::milliseconds(100));
  // The fake service holds the answer, so only the 100 ms time-out ends the call, which then gives
  // nothing. TearDown releases the held answer.
  service.setDefaultAnswer(ScriptedAnswer::held());
  EXPECT_FALSE(client->detectImg(picture(), true, reqConfig()).has_value());
}

TEST_F(NetworkClientFacade, OnPremiseDetectionAnswersWithoutNetwork) {
  // In on-premise mode, detection returns a canned success with "skipNetwork" as the oxuId and
  // sends no request.
  configure(R"({})", true);
  const auto answer = client->detectImg(picture(), true, reqConfig());
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["code"].string_value(), "SUCCESS");
  EXPECT_EQ((*answer)["data"]["oxuId"].string_value(), "skipNetwork");
  EXPECT_EQ((*answer)["data"]["IDVID"], Json(""));
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST_F(NetworkClientFacade, AsyncDetectionCompletesOnTheMainQueue) {
  configure();
  service.setDefaultAnswer(ScriptedAnswer::json(R"({"code":"SUCCESS","transactionId":"t-2"})"));
  bool done = false;
  bool onMain = false;
  std::optional<Json> answer;
  // The completion must run on the main thread, so the main loop is pumped until it has run.
  client->asyncDetectImg(picture(), true, reqConfig(), [&](std::optional<Json> result) {
    onMain = fnd::isMainThread();
    answer = std::move(result);
    done = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  EXPECT_TRUE(onMain);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["transactionId"].string_value(), "t-2");

  // Without a completion the request still goes out. Nothing reports its end, so the test watches
  // the request parameters, which the sending work owns: they are released only once the answer
  // has been read, and the test must not end (and the process exit) while that work still runs.
  std::atomic<bool> released{false};
  // The custom deleter records the release and wakes the main loop, so pumpMainUntil checks its
  // condition again.
  std::shared_ptr<VEKOXUReqConfig> watched(new VEKOXUReqConfig, [&released](VEKOXUReqConfig* config) {
    delete config;
    released = true;
    fnd::RunLoop::main().wake();
  });
  watched->setRegion("ID");
  client->asyncDetectImg(picture(), true, watched, nullptr);
  // Drops the test's reference, so only the sending work keeps the parameters alive.
  watched.reset();
  ASSERT_TRUE(pumpMainUntil([&] { return released.load(); }));
  EXPECT_EQ(service.requestCount(), 2U);
}

TEST_F(NetworkClientFacade, LogUploadCountsAnyObjectAnswerAndCompletesOnTheGivenQueue) {
  // For log uploads, an HTTP 200 JSON object with a string code or no code counts as uploaded. A
  // numeric code, an array, text that is not JSON, an empty body or HTTP 500 do not.
  const std::vector<std::tuple<std::string, ScriptedAnswer, bool>> cases = {
      {"success", ScriptedAnswer::json(R"({"code":"SUCCESS"})"), true},
      {"failure code", ScriptedAnswer::json(R"({"code":"FAIL","message":"no"})"), true},
      {"no code", ScriptedAnswer::json(R"({"ok":1})"), true},
      {"numeric code", ScriptedAnswer::json(R"({"code":0})"), false},
      {"array", ScriptedAnswer::json("[1]"), false},
      {"not JSON", ScriptedAnswer::text("oops"), false},
      {"empty", ScriptedAnswer::json(""), false},
      {"HTTP 500", ScriptedAnswer::json(R"({"code":"SUCCESS"})", 500), false},
  };
  configure();
  const auto events = fnd::DispatchQueue::createSerial("test.events");
  for (const auto& [what, answer, expected] : cases) {
    service.setDefaultAnswer(answer);
    std::atomic<bool> done = false;
    // outcome starts as the opposite of the expected value, so a completion that never writes is
    // caught.
    bool outcome = !expected;
    bool onQueue = false;
    // The cost is sent as a top-level field of the body, and the rest of the object goes under
    // "info".
    client->asyncUploadLog(Json::object{{"eventCostInMilliSeconds", 12.5}, {"k", "v"}}, events, [&](bool ok) {
      onQueue = events->isCurrent();
      outcome = ok;
      done = true;
    });
    // First the queued upload finishes, then an empty sync on the events queue makes sure the
    // completion posted there has run.
    client->queue()->waitUntilAllOperationsAreFinished();
    events->sync([] {});
    ASSERT_TRUE(done) << what;
    EXPECT_EQ(outcome, expected) << what;
    EXPECT_TRUE(onQueue) << what;
  }
  const RecordedRequest first = service.requests().front();
  EXPECT_EQ(first.path, "/log");
  const Json body = parsed(first.body);
  // No timestamp is given here, and the body's eventTimestamp is 0.
  EXPECT_EQ(body["eventTimestamp"], Json(0));
  EXPECT_EQ(body["eventCostInMilliSeconds"], Json(12.5));
  EXPECT_EQ(body["eventType"].string_value(), "event");
  EXPECT_EQ(body["info"]["k"].string_value(), "v");
  EXPECT_EQ(body["locale"].string_value(), "en_US");
}

TEST_F(NetworkClientFacade, ImageUploadGivesTheFileIdOnlyForATextIdOfASuccess) {
  // A file id comes back only for a SUCCESS code whose "data" is an object with a string fileId.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases = {
      {"success", R"({"code":"SUCCESS","data":{"fileId":"f-1"}})", "f-1"},
      {"numeric id", R"({"code":"SUCCESS","data":{"fileId":7}})", std::nullopt},
      {"no code", R"({"data":{"fileId":"f-1"}})", std::nullopt},
      {"failure code", R"({"code":"FAIL","data":{"fileId":"f-1"}})", std::nullopt},
      {"data not an object", R"({"code":"SUCCESS","data":"f-1"})", std::nullopt},
      {"array", R"([{"code":"SUCCESS"}])", std::nullopt},
      {"not JSON", "f-1", std::nullopt},
  };
  configure();
  const auto events = fnd::DispatchQueue::createSerial("test.events");
  const Json list = Json::array{Json::object{{"name", "best"}, {"data", "AAAA"}}};
  for (const auto& [what, answer, expected] : cases) {
    service.setDefaultAnswer(ScriptedAnswer::json(answer));
    bool done = false;
    // fileId starts at "unset", so a completion that never runs is told apart from one that
    // reports nullopt.
    std::optional<std::string> fileId = "unset";
    client->asyncUploadImgs(list, events, [&](std::optional<std::string> id) {
      fileId = std::move(id);
      done = true;
    });
    client->queue()->waitUntilAllOperationsAreFinished();
    events->sync([] {});
    ASSERT_TRUE(done) << what;
    EXPECT_EQ(fileId, expected) << what;
  }
  const RecordedRequest first = service.requests().front();
  EXPECT_EQ(first.path, "/images");
  // The image list is sent unchanged as encodedFileList.
  EXPECT_EQ(parsed(first.body)["encodedFileList"], list);
}

TEST_F(NetworkClientFacade, OnPremiseUploadsAnswerLocally) {
  configure(R"({})", true);
  bool logDone = false;
  bool uploaded = false;
  bool imagesDone = false;
  std::optional<std::string> fileId = "unset";
  // With a null queue, the completions are delivered on the main thread, which the pump below
  // serves.
  client->asyncUploadLog(Json::object{}, nullptr, [&](bool ok) {
    uploaded = ok;
    logDone = true;
  });
  client->asyncUploadImgs(Json::array{}, nullptr, [&](std::optional<std::string> id) {
    fileId = std::move(id);
    imagesDone = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return logDone && imagesDone; }));
  EXPECT_TRUE(uploaded);
  EXPECT_EQ(fileId, std::nullopt);  // the local answer has no "data"
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST_F(NetworkClientFacade, AtMostFiveUploadsRunAtOnce) {
  configure();
  // Held answers keep every started upload in flight, which exposes the queue's limit of five.
  service.setDefaultAnswer(ScriptedAnswer::held());
  constexpr int kUploads = 8;
  std::atomic<int> completed = 0;
  for (int i = 0; i < kUploads; ++i) {
    if (i % 2 == 0) {
      // A log completion adds only when it reports success, so reaching kUploads also means each
      // log upload succeeded.
      client->asyncUploadLog(Json::object{{"n", i}}, nullptr, [&](bool ok) { completed += ok ? 1 : 0; });
    } else {
      client->asyncUploadImgs(Json::array{i}, nullptr, [&](std::optional<std::string>) { ++completed; });
    }
  }
  ASSERT_TRUE(service.waitForInFlight(5));
  EXPECT_EQ(client->queue()->runningOperationCount(), 5U);
  // All eight operations are still on the queue: five running and three waiting.
  EXPECT_EQ(client->queue()->operationCount(), static_cast<size_t>(kUploads));
  EXPECT_EQ(service.inFlight(), 5);
  service.releaseHeldAnswers();
  client->queue()->waitUntilAllOperationsAreFinished();
  ASSERT_TRUE(pumpMainUntil([&] { return completed == kUploads; }));
  // The peak held at five over the whole run, including after the release.
  EXPECT_EQ(service.maxInFlight(), 5);
  EXPECT_EQ(service.requestCount(), static_cast<size_t>(kUploads));
}

TEST_F(NetworkClientFacade, ExtraSettingsAreReplacedWholeAndSecretsStayOutOfTheLog) {
  fnd::LogCapture log;
  // Each configExtra call replaces the whole map, so "old" is gone after the second call.
  client->configExtra(Json::object{{"old", 1}});
  client->configExtra(Json::object{{"hostPrefix", "sg-"}, {"apiSecret", "s3cr3t"}, {"level", 2}});
  const ExtraSettings extra = client->httpClient().settings().extra;
  // Values are stored as JSON texts: a string keeps its quotes and a number becomes "2".
  const ExtraSettings expected = {{"hostPrefix", "\"sg-\""}, {"apiSecret", "\"s3cr3t\""}, {"level", "2"}};
  EXPECT_EQ(extra, expected);
  // Only hostPrefix is logged as it is; every other value is masked.
  EXPECT_TRUE(log.contains("key == hostPrefix, value == \"sg-\""));
  EXPECT_TRUE(log.contains("key == apiSecret, value == <masked>"));
  EXPECT_TRUE(log.contains("key == level, value == <masked>"));
  EXPECT_FALSE(log.contains("s3cr3t"));

  // The prefix applies when the configuration step runs after it.
  configure();
  // The extra hostPrefix is put in front of the host of the configured detection URL.
  EXPECT_EQ(client->httpClient().settings().detectionUrl.rfind("http://sg-127.0.0.1", 0), 0U);

  // A value that is not an object clears the extra settings and logs an error.
  client->configExtra(Json::array{1});
  EXPECT_TRUE(client->httpClient().settings().extra.empty());
  EXPECT_TRUE(log.contains("Error converting extra to JSON data"));
}

}  // namespace
