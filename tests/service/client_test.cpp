/*
 * Checks how HttpClient::initByPlainConfig turns a config object and an item-param object, whose
 * "params" member holds JSON text, into HttpClientSettings. The read helper builds a client,
 * stores the extra settings, runs the reader and returns the settings it produced. The tests cover
 * defaults, the fallback for each value type, saturation at numeric limits, host-prefix rewriting
 * of the endpoint URLs, and which fields a second run resets. Extra settings must be stored before
 * the reader runs, because the host prefix is applied only during a run.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "service/client.h"
#include "service/json_reads.h"
#include "service/service_domains.h"

namespace {

using json11::Json;

// The reader parses "params" as JSON text, so this helper passes it as a string; a nested object
// in that slot reads as unparsable (see the next test).
Json items(const std::string& params) { return Json::object{{"paramVersion", "v7"}, {"params", params}}; }

// setExtra comes before initByPlainConfig because hostPrefix is applied only while the reader
// runs; stored afterwards, it has no effect until the next run.
HttpClientSettings read(const Json& config, const Json& itemParam, ExtraSettings extra = {}) {
  HttpClient client;
  client.setExtra(std::move(extra));
  client.initByPlainConfig(config, itemParam);
  return client.settings();
}

// These are the constructor's values. blurScoreThreshold is 0 here, but the reader's fallback is
// 0.35f, so an unconfigured client and one configured from empty documents differ.
TEST(HttpClientConfig, StartsUnconfiguredWithItsFixedValues) {
  const HttpClientSettings s = HttpClient().settings();
  EXPECT_FALSE(s.bConfigured);
  EXPECT_EQ(s.timeout, 30);
  EXPECT_EQ(s.logTag, "oxu_http");
  EXPECT_EQ(s.modelVersion, "1.0.0");
  EXPECT_EQ(s.uploadLogTag, "oxu_upload_log");
  EXPECT_EQ(s.uploadImagesTag, "oxu_upload_images");
  EXPECT_EQ(s.detectionTag, "oxu_detection");
  EXPECT_TRUE(s.tag.empty());
  EXPECT_TRUE(s.detectionUrl.empty());
  EXPECT_EQ(s.compressSize, 0);
  EXPECT_EQ(s.blurScoreThreshold, 0.0);
  EXPECT_EQ(s.extra.max_load_factor(), 1.0f);
}

// Each pair is either not an object, has "params" that is not text, or has text that does not
// parse. Each one still sets bConfigured to true and leaves every field at the reader's fallback.
TEST(HttpClientConfig, EmptyOrNonObjectDocumentsGiveTheDefaults) {
  for (const auto& [config, itemParam] : std::vector<std::pair<Json, Json>>{
           {Json::object{}, Json::object{}},
           {Json(), Json()},
           {Json::array{1, 2}, Json("text")},
           // "params" must be JSON text; the object itself reads as unparsable.
           {Json::object{}, Json::object{{"params", Json::object{{"compressSize", 256}}}}},
           {Json::object{}, items("{not json")},
           {Json::object{}, items("")}}) {
    const HttpClientSettings s = read(config, itemParam);
    EXPECT_TRUE(s.bConfigured);
    EXPECT_TRUE(s.accessKey.empty());
    EXPECT_TRUE(s.vekToken.empty());
    EXPECT_TRUE(s.sdkType.empty());
    EXPECT_TRUE(s.detectionUrl.empty());
    EXPECT_TRUE(s.eventTrackingUrl.empty());
    EXPECT_TRUE(s.eventTrackingImageUrl.empty());
    EXPECT_EQ(s.compressSize, 0);
    EXPECT_EQ(s.holdStillTimeMills, 0);
    EXPECT_EQ(s.cardMinScore, 0.0);
    // The fallback is a float widened to double, so the test compares against
    // static_cast<double>(0.35f) and not against 0.35, which differs in its low bits.
    EXPECT_EQ(s.blurScoreThreshold, static_cast<double>(0.35f));
    EXPECT_EQ(s.edgeMinGapRatioThreshold, 0.05f);
    EXPECT_FALSE(s.oxuNotUploadImage);
    EXPECT_FALSE(s.recordModelLog);
  }
}

// Several JSON keys differ from their field names: card_blur_threshold, dimScoreThresholdV2,
// exposureScoreThresholdV2 and edgeMinGapRatioThresholdV3 drop or change their suffix, and
// deviceInfoCollectionSwitch fills enableCollectionDeviceInfo.
TEST(HttpClientConfig, ReadsEveryMemberOfBothDocuments) {
  const Json config = Json::object{
      {"accessKey", "key-1"},
      {"sdkType", "oxu-type"},
      {"vekToken", "tok"},
      {"detectionUrl", "https://a.example/detect"},
      {"eventTrackingUrl", "https://a.example/log"},
      {"eventTrackingImageUrl", "https://a.example/img"},
      {"testAccount", true},
      {"deviceInfoCollectionSwitch", true},
      {"oxuNotUploadImage", true},
  };
  const Json itemParam = items(R"({"cardMinScore": 0.6, "holdStillTimeMills": 1500, "autoFocusInterval": 3000,
        "continuousWarnCodeCount": 3, "compressQuality": 85, "outputPictureMinSize": 1080, "compressSize": 256,
        "recordModelLog": true, "card_blur_threshold": 0.5, "dimScoreThresholdV2": 0.25,
        "exposureScoreThresholdV2": 0.75, "cardMinAreaThreshold": 0.2, "edgeLRPaddingRatio": 0.1,
        "edgeTBPaddingRatio": 0.15, "edgeMinGapRatioThresholdV3": 0.02})");
  const HttpClientSettings s = read(config, itemParam);
  EXPECT_EQ(s.accessKey, "key-1");
  EXPECT_EQ(s.paramVersion, "v7");
  EXPECT_EQ(s.sdkType, "oxu-type");
  EXPECT_EQ(s.vekToken, "tok");
  EXPECT_EQ(s.detectionUrl, "https://a.example/detect");
  EXPECT_EQ(s.eventTrackingUrl, "https://a.example/log");
  EXPECT_EQ(s.eventTrackingImageUrl, "https://a.example/img");
  EXPECT_TRUE(s.testAccount);
  EXPECT_TRUE(s.enableCollectionDeviceInfo);
  EXPECT_TRUE(s.oxuNotUploadImage);
  EXPECT_EQ(s.cardMinScore, 0.6);
  EXPECT_EQ(s.holdStillTimeMills, 1500);
  EXPECT_EQ(s.autoFocusInterval, 3000);
  EXPECT_EQ(s.continuousWarnCodeCount, 3);
  EXPECT_EQ(s.compressQuality, 85);
  EXPECT_EQ(s.outputPictureMinSize, 1080);
  EXPECT_EQ(s.compressSize, 256);
  EXPECT_TRUE(s.recordModelLog);
  EXPECT_EQ(s.blurScoreThreshold, 0.5);
  EXPECT_EQ(s.dimScoreThreshold, 0.25);
  EXPECT_EQ(s.exposureScoreThreshold, 0.75);
  EXPECT_EQ(s.cardMinAreaThreshold, 0.2);
  // The edge ratios are float fields, so they are compared with float literals; 0.1f is not equal
  // to 0.1.
  EXPECT_EQ(s.edgeLRPaddingRatio, 0.1f);
  EXPECT_EQ(s.edgeTBPaddingRatio, 0.15f);
  EXPECT_EQ(s.edgeMinGapRatioThreshold, 0.02f);

  // A copy holds every value as the reader left it.
  HttpClient client;
  client.initByPlainConfig(config, itemParam);
  // The copy constructor must carry over every field the reader set, including the float
  // threshold.
  const HttpClient copy(client);
  EXPECT_EQ(copy.settings().compressQuality, 85);
  EXPECT_EQ(copy.settings().edgeMinGapRatioThreshold, 0.02f);
}

// For int fields, a number is truncated toward zero (1500.9 gives 1500, -1500.9 gives -1500) and a
// string gives 0. For edgeMinGapRatioThresholdV3, null keeps the 0.05f fallback but "0.1" gives
// 0.0f. For the double blur threshold, "0.5" parses, "" and an array keep 0.35f, "sharp" gives 0
// and true gives 1. recordModelLog accepts only JSON true.
TEST(HttpClientConfig, MembersOfTheWrongTypeFollowJsonReads) {
  struct Case {
    std::string params;
    int holdStill;
    float minGap;
    double blur;
    bool recordModelLog;
  };
  const std::vector<Case> cases = {
      {R"({"holdStillTimeMills": 1500.9})", 1500, 0.05f, 0.35f, false},
      {R"({"holdStillTimeMills": -1500.9})", -1500, 0.05f, 0.35f, false},
      {R"({"holdStillTimeMills": "1500"})", 0, 0.05f, 0.35f, false},
      {R"({"edgeMinGapRatioThresholdV3": null})", 0, 0.05f, 0.35f, false},
      {R"({"edgeMinGapRatioThresholdV3": 0})", 0, 0.0f, 0.35f, false},
      {R"({"edgeMinGapRatioThresholdV3": "0.1"})", 0, 0.0f, 0.35f, false},
      {R"({"card_blur_threshold": "0.5"})", 0, 0.05f, 0.5, false},
      {R"({"card_blur_threshold": ""})", 0, 0.05f, 0.35f, false},
      {R"({"card_blur_threshold": "sharp"})", 0, 0.05f, 0.0, false},
      {R"({"card_blur_threshold": true})", 0, 0.05f, 1.0, false},
      {R"({"card_blur_threshold": [0.5]})", 0, 0.05f, 0.35f, false},
      {R"({"recordModelLog": 1})", 0, 0.05f, 0.35f, false},
      {R"({"recordModelLog": "true"})", 0, 0.05f, 0.35f, false},
      {R"({"recordModelLog": true})", 0, 0.05f, 0.35f, true},
  };
  for (const Case& c : cases) {
    const HttpClientSettings s = read(Json::object{}, items(c.params));
    EXPECT_EQ(s.holdStillTimeMills, c.holdStill) << c.params;
    EXPECT_EQ(s.edgeMinGapRatioThreshold, c.minGap) << c.params;
    EXPECT_EQ(s.blurScoreThreshold, c.blur) << c.params;
    EXPECT_EQ(s.recordModelLog, c.recordModelLog) << c.params;
  }
}

// Only a JSON boolean true sets the flag; null, the number 1 and the text "true" all read as
// false.
TEST(HttpClientConfig, NotUploadImageIsTrueOnlyForJsonTrue) {
  const std::vector<std::pair<Json, bool>> cases = {
      {Json::object{}, false},
      {Json::object{{"oxuNotUploadImage", nullptr}}, false},
      {Json::object{{"oxuNotUploadImage", "true"}}, false},
      {Json::object{{"oxuNotUploadImage", 1}}, false},
      {Json::object{{"oxuNotUploadImage", false}}, false},
      {Json::object{{"oxuNotUploadImage", true}}, true},
  };
  for (const auto& [config, expected] : cases) {
    EXPECT_EQ(read(config, Json::object{}).oxuNotUploadImage, expected) << config.dump();
  }
}

// Values outside the target type saturate at its limits. 1e12 becomes INT_MAX, -1e12 becomes
// INT_MIN, and 2147483648 (INT_MAX + 1) becomes INT_MAX. 1e39, just above the largest float,
// becomes FLT_MAX. The text "1e999" in the double blur field also stops at FLT_MAX, so that field
// is clamped to float range.
TEST(HttpClientConfig, NumbersBeyondTheTargetRangeAreClamped) {
  const HttpClientSettings s = read(Json::object{}, items(R"({"holdStillTimeMills": 1e12, "autoFocusInterval": -1e12,
        "compressQuality": 2147483648, "compressSize": 1e999, "edgeLRPaddingRatio": 1e300,
        "edgeTBPaddingRatio": -1e300, "edgeMinGapRatioThresholdV3": 1e39, "card_blur_threshold": "1e999"})"));
  EXPECT_EQ(s.holdStillTimeMills, INT_MAX);
  EXPECT_EQ(s.autoFocusInterval, INT_MIN);
  EXPECT_EQ(s.compressQuality, INT_MAX);
  EXPECT_EQ(s.compressSize, INT_MAX);
  EXPECT_EQ(s.edgeLRPaddingRatio, FLT_MAX);
  EXPECT_EQ(s.edgeTBPaddingRatio, -FLT_MAX);
  EXPECT_EQ(s.edgeMinGapRatioThreshold, FLT_MAX);
  EXPECT_EQ(s.blurScoreThreshold, static_cast<double>(FLT_MAX));
}

// get_default_value<float> converts numbers directly. A string is parsed from its numeric prefix
// after leading spaces, so "12abc" gives 12. A non-numeric string gives 0, but an empty string
// gives the fallback. Booleans give 1 or 0, and null, arrays and objects give the fallback.
TEST(GetDefaultValue, ReadsNumbersTextsAndBools) {
  const std::vector<std::pair<Json, float>> cases = {
      {Json(0.5), 0.5f},       {Json(2), 2.0f},          {Json("0.5"), 0.5f},        {Json("12abc"), 12.0f},
      {Json("  7.25"), 7.25f}, {Json("abc"), 0.0f},      {Json(""), 0.35f},          {Json(true), 1.0f},
      {Json(false), 0.0f},     {Json(), 0.35f},          {Json::array{0.5}, 0.35f},  {Json::object{{"v", 0.5}}, 0.35f},
      {Json(1e300), FLT_MAX},  {Json(-1e300), -FLT_MAX}, {Json("-1e999"), -FLT_MAX},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(get_default_value<float>(value, 0.35f), expected) << value.dump();
  }
}

// The prefix goes right after the scheme's "//". In the host only, the primary service domain is
// replaced by the alternate; the copy in the path stays. A URL without "//", such as "http:/x", is
// left unchanged.
TEST(HttpClientConfig, HostPrefixRewritesTheEndpointsWhileTheReaderRuns) {
  const std::string primary(kPrimaryServiceDomain);
  const std::string alternate(kAlternateServiceDomain);
  const Json config = Json::object{
      {"detectionUrl", "https://" + primary + "/v1/" + primary},
      {"eventTrackingUrl", "https://other.example/log"},
      {"eventTrackingImageUrl", "http:/x"},
  };
  // The hostPrefix value is JSON text, hence the escaped quotes around sg-.
  const HttpClientSettings s = read(config, Json::object{}, {{"hostPrefix", "\"sg-\""}});
  EXPECT_EQ(s.detectionUrl, "https://sg-" + alternate + "/v1/" + primary);
  EXPECT_EQ(s.eventTrackingUrl, "https://sg-other.example/log");
  EXPECT_EQ(s.eventTrackingImageUrl, "http:/x");

  // Extra settings without a hostPrefix key leave every URL as configured.
  const HttpClientSettings untouched = read(config, Json::object{}, {{"other", "1"}});
  EXPECT_EQ(untouched.detectionUrl, config["detectionUrl"].string_value());
  EXPECT_EQ(untouched.eventTrackingUrl, "https://other.example/log");

  // An absent URL stays empty.
  EXPECT_TRUE(read(Json::object{}, Json::object{}, {{"hostPrefix", "\"sg-\""}}).detectionUrl.empty());

  // Settings stored after the reader change nothing until it runs again.
  HttpClient client;
  client.initByPlainConfig(config, Json::object{});
  client.setExtra({{"hostPrefix", "\"eu-\""}});
  EXPECT_EQ(client.settings().eventTrackingUrl, "https://other.example/log");
  client.initByPlainConfig(config, Json::object{});
  EXPECT_EQ(client.settings().eventTrackingUrl, "https://eu-other.example/log");
}

// addPrefix rewrites its argument in place and also returns the result; the test checks both.
TEST(HttpClientConfig, AddPrefixEdgeCases) {
  const std::string primary(kPrimaryServiceDomain);
  const std::string alternate(kAlternateServiceDomain);
  struct Case {
    std::string url;
    std::string prefix;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"https://" + primary + "/a", "", "https://" + alternate + "/a"},
      {"https://x.example/a", "p.", "https://p.x.example/a"},
      {"https://", "p.", "https://p."},
      {"https:/", "p.", "https:/"},
      // A plain-http endpoint gets the prefix on its host, not one byte into it.
      {"http://" + primary + "/a", "sg-", "http://sg-" + alternate + "/a"},
      {"http://x.example/a", "p.", "http://p.x.example/a"},
      {"HTTP://x.example/a", "p.", "HTTP://p.x.example/a"},
      {"", "p.", ""},
  };
  // Each Case is taken by value so the in-place rewrite edits a copy and not the table.
  for (Case c : cases) {
    const std::string copy = HttpClient::addPrefix(c.url, c.prefix);
    EXPECT_EQ(c.url, c.expected);
    EXPECT_EQ(copy, c.expected);
  }
}

// A second run resets the reader's own fields to their fallbacks (accessKey empty, compressSize
// 0). It does not keep the first run's values. The setter-owned applicationId, sdkVersion and
// isOnPremise survive.
TEST(HttpClientConfig, ReadingAgainOverwritesItsFieldsOnly) {
  HttpClient client;
  client.setApplicationId("com.example.host");
  client.setSdkVersion("1.2.2");
  client.setOnPremise(true);
  client.initByPlainConfig(Json::object{{"accessKey", "a"}}, items(R"({"compressSize": 256})"));
  client.initByPlainConfig(Json::object{}, Json::object{});
  const HttpClientSettings s = client.settings();
  EXPECT_TRUE(s.bConfigured);
  EXPECT_TRUE(s.accessKey.empty());
  EXPECT_EQ(s.compressSize, 0);
  EXPECT_EQ(s.applicationId, "com.example.host");
  EXPECT_EQ(s.sdkVersion, "1.2.2");
  EXPECT_TRUE(s.isOnPremise);
}

}  // namespace
