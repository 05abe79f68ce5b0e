/*
 * Tests HttpClient on its own, against the fake service. The tests check request bodies byte for
 * byte, JSON escaping, the choice of credential header, and the rule that only HTTP 200 answers
 * are returned. They also cover time-outs, closed ports, behaviour before configuration and in
 * on-premise mode, and concurrent requests while the client is reconfigured. The fixture
 * configures the client from a plain config object, and detect sends one fixed detection request.
 * The FakeService records every request it reads and answers as scripted.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/net/request.h"
#include "service/client.h"
#include "tests/service/fake_service.h"

namespace {

using json11::Json;
using service_test::ClosedPort;
using service_test::FakeService;
using service_test::RecordedRequest;
using service_test::ScriptedAnswer;

Json parsed(const std::string& text) {
  std::string error;
  return Json::parse(text, error);
}

// A client configured against the fake service, as the facade configures it.
class ServiceRequests : public ::testing::Test {
 protected:
  // An empty token makes requests carry the access key header; a token replaces it. Entries in
  // extra override the base config.
  void configure(HttpClient& target, Json::object extra = {}, const std::string& token = "") {
    Json::object config{
        {"accessKey", "key-1"},
        {"sdkType", "oxu-type"},
        {"vekToken", token},
        {"detectionUrl", service.url("/detect")},
        {"eventTrackingUrl", service.url("/log")},
        {"eventTrackingImageUrl", service.url("/images")},
    };
    for (auto& [name, value] : extra) {
      config[name] = value;
    }
    target.setApplicationId("com.example.host");
    target.setSdkVersion("1.2.2");
    target.initByPlainConfig(Json(config), Json::object{});
  }

  // Sends a fixed base64 image and fixed card fields; the region can be changed.
  std::string detect(const HttpClient& target, const std::string& region = "ID") {
    bool returnEmpty = true;
    return target.detection("aGVsbG8=", returnEmpty, region, "FRONT", "ID_CARD", "en", "SCAN");
  }

  // Expects exactly one recorded request. If there is none, it returns an empty record so that the
  // checks that follow fail instead of crashing.
  RecordedRequest only() {
    const auto requests = service.requests();
    EXPECT_EQ(requests.size(), 1U);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  FakeService service;
  HttpClient client;
};

TEST_F(ServiceRequests, DetectionBodyByteForByte) {
  configure(client);
  EXPECT_EQ(detect(client), R"({"code":"SUCCESS"})");
  const RecordedRequest request = only();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/detect");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // The body is json11 output: keys in sorted order, ": " after keys and ", " between members. The
  // client adds modelVersion, and sdkAccessKey comes from accessKey.
  EXPECT_EQ(request.body, R"({"applicationId": "com.example.host", "cardSide": "FRONT", "cardType": "ID_CARD", )"
                          R"("image": "aGVsbG8=", "locale": "en", "modelVersion": "1.0.0", "pictureType": "SCAN", )"
                          R"("region": "ID", "returnEmpty": true, "sdkAccessKey": "key-1", "sdkVersion": "1.2.2"})");
}

TEST_F(ServiceRequests, TextsAreEscapedAsJson) {
  configure(client);
  // The region holds a quote, a backslash, a slash, short-escape controls, other control
  // characters, U+2028, U+2029 and other non-ASCII characters.
  const std::string region = "a\"b\\c/d\b\f\n\r\t\x01\x1f \u2028 \u2029 \u00e9\u6210";
  detect(client, region);
  const std::string body = only().body;
  EXPECT_NE(body.find(R"("region": "a\"b\\c/d\b\f\n\r\t\u0001\u001f \u2028 \u2029 )"
                      "\u00e9\u6210\""),
            std::string::npos)
      << body;
}

TEST_F(ServiceRequests, DetectionLeavesTheImageOutWhenToldNotToUploadIt) {
  configure(client, {{"oxuNotUploadImage", true}});
  detect(client);
  const Json body = parsed(only().body);
  // Without the image, 10 keys remain of the 11 in the full detection body.
  EXPECT_EQ(body.object_items().size(), 10U);
  EXPECT_EQ(body.object_items().count("image"), 0U);
  EXPECT_EQ(body["returnEmpty"], Json(true));
}

TEST_F(ServiceRequests, HeadersCarryTheKeyOrTheTokenNeverBoth) {
  configure(client);
  detect(client);
  // The same client is reconfigured with a token, which replaces the key header.
  configure(client, {}, "tok-9");
  detect(client);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].header("X-KELDO-KEY"), "key-1");
  EXPECT_FALSE(requests[0].hasHeader("X-ACCESS-TOKEN"));
  EXPECT_EQ(requests[0].header("X-KELDO-LOCALE"), "en");
  EXPECT_EQ(requests[1].header("X-ACCESS-TOKEN"), "tok-9");
  EXPECT_FALSE(requests[1].hasHeader("X-KELDO-KEY"));
  EXPECT_EQ(requests[1].header("X-KELDO-LOCALE"), "en");

  // The order on the wire is the order of the request's headers (checked in the network
  // layer's own tests): credential first, then the locale; content type and 30 s time-out.
  for (const std::string& token : {std::string(), std::string("tok-9")}) {
    configure(client, {}, token);
    vek::network::Request prepared;
    // setupHttpClient sets the URL, body, method, content type and time-out; setupHttpHeaders adds
    // the credential and locale headers.
    client.setupHttpClient(prepared, "https://a.example/x", "{}");
    client.setupHttpHeaders(prepared, "key-1", "fr");
    const std::vector<vek::network::Request::Header> expected = {
        token.empty() ? vek::network::Request::Header{"X-KELDO-KEY", "key-1"}
                      : vek::network::Request::Header{"X-ACCESS-TOKEN", token},
        {"X-KELDO-LOCALE", "fr"}};
    EXPECT_EQ(prepared.headers(), expected);
    EXPECT_EQ(prepared.httpMethod(), "POST");
    EXPECT_EQ(prepared.contentType(), "application/json");
    EXPECT_EQ(prepared.timeoutInterval(), std::chrono::seconds(30));
    EXPECT_EQ(prepared.httpBody(), "{}");
  }
}

TEST_F(ServiceRequests, ImageUploadBodyByteForByte) {
  configure(client);
  // The list is parsed and written again: keys are sorted, so "name" comes before "type", and
  // integers keep no fraction.
  EXPECT_EQ(client.uploadImages("en", R"([{"type":1,"name":"best"},{"a":1.5,"b":1234567890}])"),
            R"({"code":"SUCCESS"})");
  // The optional arguments override the access key and the SDK version for this call only.
  EXPECT_EQ(client.uploadImages("de", "[]", "key-2", "9.9"), R"({"code":"SUCCESS"})");
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].path, "/images");
  EXPECT_EQ(requests[0].body, R"({"encodedFileList": [{"name": "best", "type": 1}, {"a": 1.5, "b": 1234567890}], )"
                              R"("locale": "en", "sdkVersion": "1.2.2"})");
  EXPECT_EQ(requests[0].header("X-KELDO-KEY"), "key-1");
  EXPECT_EQ(requests[1].body, R"({"encodedFileList": [], "locale": "de", "sdkVersion": "9.9"})");
  EXPECT_EQ(requests[1].header("X-KELDO-KEY"), "key-2");
  EXPECT_EQ(requests[1].header("X-KELDO-LOCALE"), "de");
}

TEST_F(ServiceRequests, LogUploadBodyByteForByte) {
  configure(client);
  // The document is written again: keys sorted, 1e2 becomes 100, 0.1 is printed to 17 significant
  // digits, and large integers stay exact.
  const std::string document = R"({"z": 1, "a": {"y": 123456789, "x": 1234567890, "w": 0.1, "v": 1e2}})";
  // The timestamp 1765700000123.0 is printed without a fraction, and bizType comes from sdkType.
  EXPECT_EQ(client.uploadLog("en", document, "event", 1765700000123.0, 12.5), R"({"code":"SUCCESS"})");
  const RecordedRequest request = only();
  EXPECT_EQ(request.path, "/log");
  EXPECT_EQ(request.body,
            R"({"applicationId": "com.example.host", "bizType": "oxu-type", "eventCostInMilliSeconds": 12.5, )"
            R"("eventTimestamp": 1765700000123, "eventType": "event", )"
            R"("info": {"a": {"v": 100, "w": 0.10000000000000001, "x": 1234567890, "y": 123456789}, "z": 1}, )"
            R"("locale": "en", "sdkAccessKey": "key-1", "sdkVersion": "1.2.2"})");
}

TEST_F(ServiceRequests, OnlyATwoHundredAnswerIsReturned) {
  struct Case {
    std::string what;
    ScriptedAnswer answer;
    std::string expected;
  };
  // Any 200 body comes back word for word, even if it is not JSON or is empty. Every other status
  // gives an empty text.
  const std::vector<Case> cases = {
      {"success", ScriptedAnswer::json(R"({"code":"SUCCESS","transactionId":"t1"})"),
       R"({"code":"SUCCESS","transactionId":"t1"})"},
      {"failure code", ScriptedAnswer::json(R"({"code":"CARD_NOT_FOUND","message":"no card"})"),
       R"({"code":"CARD_NOT_FOUND","message":"no card"})"},
      {"not JSON", ScriptedAnswer::text("<html>gateway</html>"), "<html>gateway</html>"},
      {"empty", ScriptedAnswer::json(""), ""},
      {"HTTP 500 with JSON", ScriptedAnswer::json(R"({"code":"SUCCESS"})", 500), ""},
      {"HTTP 404", ScriptedAnswer::text("missing", 404), ""},
  };
  configure(client);
  for (const Case& c : cases) {
    service.setDefaultAnswer(c.answer);
    EXPECT_EQ(detect(client), c.expected) << c.what;
    EXPECT_EQ(client.uploadImages("en", "[]"), c.expected) << c.what;
    // All three calls follow the same rule for answers.
    EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), c.expected) << c.what;
  }
}

TEST_F(ServiceRequests, ASilentServiceTimesOutAfterTheShortenedTimeOut) {
  configure(client);
  client.setTimeoutForTesting(std::chrono::milliseconds(100));
  vek::network::Request prepared;
  client.setupHttpClient(prepared, service.url("/detect"), "{}");
  // The shortened time-out is also set on each prepared request.
  EXPECT_EQ(prepared.timeoutInterval(), std::chrono::milliseconds(100));

  // The service holds every answer until it stops, so only the client's time-out can end these calls.
  service.setDefaultAnswer(ScriptedAnswer::held());
  EXPECT_EQ(detect(client), "");
  EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), "");
  // Whether the service has read a request by the time the client gives up depends on how busy
  // the machine is, so only "each sent at most once" holds everywhere.
  EXPECT_LE(service.requestCount(), 2U);
}

TEST_F(ServiceRequests, AClosedPortGivesEmptyText) {
  // Connections to a closed port are refused, so every call returns empty text. No access key is
  // configured.
  ClosedPort closed;
  client.setApplicationId("com.example.host");
  client.initByPlainConfig(Json::object{{"detectionUrl", closed.url("/d")},
                                        {"eventTrackingUrl", closed.url("/l")},
                                        {"eventTrackingImageUrl", closed.url("/i")}},
                           Json::object{});
  EXPECT_EQ(detect(client), "");
  EXPECT_EQ(client.uploadImages("en", "[]"), "");
  EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), "");
}

TEST_F(ServiceRequests, BeforeConfigurationDetectionAndImageUploadSendNothing) {
  // In on-premise mode, detection and image upload still return nothing while the client is
  // unconfigured.
  client.setOnPremise(true);
  EXPECT_EQ(detect(client), "");
  EXPECT_EQ(client.uploadImages("en", "[]"), "");
  // The log upload does not wait for configuration: on-premise it answers...
  EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), HttpClient::kOnPremiseUploadAnswer);
  // ...and otherwise it tries the empty endpoint, which fails.
  client.setOnPremise(false);
  EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), "");
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST_F(ServiceRequests, OnPremiseAnswersWithoutAnyNetwork) {
  configure(client);
  client.setOnPremise(true);
  // The canned detection answer carries a "data" object; the upload answer below has "data" set to
  // null.
  EXPECT_EQ(detect(client),
            "{\"code\":\"SUCCESS\",\"message\":\"\xE6\x88\x90\xE5\x8A\x9F\",\"data\":{\"oxuId\":\"skipNetwork\", "
            "\"IDVID\":\"\"},\"extra\":null,\"transactionId\":\"de16641e49777a64\",\"pricingStrategy\":\"PAY\"}");
  const std::string answerA =
      "{\"code\":\"SUCCESS\",\"message\":\"\xE6\x88\x90\xE5\x8A\x9F\",\"data\":null,\"extra\":null,"
      "\"transactionId\":\"de16641e49777a64\",\"pricingStrategy\":\"PAY\"}";
  // The image list is not even parsed on-premise; the log document is.
  EXPECT_EQ(client.uploadImages("en", "not json"), answerA);
  EXPECT_EQ(client.uploadLog("en", "{}", "event", 0, 0), answerA);
  // A log document that is not JSON gives empty text, even in on-premise mode.
  EXPECT_EQ(client.uploadLog("en", "not json", "event", 0, 0), "");
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST_F(ServiceRequests, InputTextsThatAreNotJsonSendNothing) {
  configure(client);
  // An image list or log document that does not parse is never sent.
  EXPECT_EQ(client.uploadImages("en", "[1, 2"), "");
  EXPECT_EQ(client.uploadImages("en", ""), "");
  EXPECT_EQ(client.uploadLog("en", "{\"a\":}", "event", 0, 0), "");
  EXPECT_EQ(service.requestCount(), 0U);
}

TEST_F(ServiceRequests, ManyMegabytesAndConcurrentRequestsWhileReconfiguring) {
  configure(client);
  // Six 6 MiB detections are all held in flight by the fake service.
  service.setDefaultAnswer(ScriptedAnswer::held());
  const std::string image(6 * 1024 * 1024, 'Q');
  constexpr int kRequests = 6;
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < kRequests; ++i) {
    // The lambda captures by reference; each future is joined below, before image and client go
    // out of scope.
    answers.push_back(std::async(std::launch::async, [&] {
      bool returnEmpty = false;
      return client.detection(image, returnEmpty, "ID", "FRONT", "ID_CARD", "en", "SCAN");
    }));
  }
  // Reconfiguration starts only once all six requests are in flight.
  ASSERT_TRUE(service.waitForInFlight(kRequests));
  // Configuration may change under running requests; each keeps what it started with.
  for (int round = 0; round < 20; ++round) {
    // Even rounds set oxuNotUploadImage, which would drop the image from requests started
    // afterwards.
    configure(client, {{"oxuNotUploadImage", round % 2 == 0}});
    client.setExtra({{"hostPrefix", "\"x\""}});
    client.setOnPremise(false);
  }
  service.releaseHeldAnswers();
  for (auto& answer : answers) {
    EXPECT_EQ(answer.get(), R"({"code":"SUCCESS"})");
  }
  for (const RecordedRequest& request : service.requests()) {
    // Every recorded body still holds the full image, because each request keeps the configuration
    // it started with.
    EXPECT_EQ(parsed(request.body)["image"].string_value(), image);
  }
}

}  // namespace
