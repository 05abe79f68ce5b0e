/*
 * Builds and sends the service's three requests: detection, picture-list upload and event-log
 * upload. Each request copies the settings once and returns the fixed answers on-premise before
 * building anything. Otherwise it assembles a JSON body from the arguments and that copy and hands
 * it to post. post fills in the endpoint, method, time-out and credential headers, blocks on the
 * default session and returns the answer body, or empty text when the response did not succeed,
 * whatever its body holds.
 */
#include "platform/net/http_session.h"
#include "service/client.h"

namespace {

using json11::Json;

bool parses(const std::string& text, Json& parsed) {
  std::string error;
  parsed = Json::parse(text, error);
  // json11 reports a failed parse through the error text and leaves parsed null.
  return error.empty();
}

std::chrono::milliseconds timeoutOf(const HttpClientSettings& s) {
  // An override of 500 ms gives 500 ms; with none, the default 30 seconds gives 30000 ms.
  return s.timeoutOverride.count() > 0 ? s.timeoutOverride : std::chrono::seconds(s.timeout);
}

void setUp(const HttpClientSettings& s, vek::network::Request& request, const std::string& url,
           const std::string& body) {
  request.setRequestUrl(url);
  request.setHTTPMethod("POST");
  request.setHTTPBody(body);
  request.setContentType("application/json");
  request.setTimeoutIntervalMilliseconds(static_cast<long>(timeoutOf(s).count()));
}

void addHeaders(const HttpClientSettings& s, vek::network::Request& request, const std::string& key,
                const std::string& locale) {
  if (!s.vekToken.empty()) {
    // The token wins: when it is set, the key argument is never sent.
    request.setHTTPHeader("X-ACCESS-TOKEN", s.vekToken);
  } else {
    request.setHTTPHeader("X-KELDO-KEY", key);
  }
  request.setHTTPHeader("X-KELDO-LOCALE", locale);
}

std::string post(const HttpClientSettings& s, const std::string& url, const Json& body, const std::string& key,
                 const std::string& locale) {
  vek::network::Request request;
  setUp(s, request, url, body.dump());
  addHeaders(s, request, key, locale);
  const vek::network::Response response = vek::network::HTTPSession::defaultSession()->sendRequest(request);
  // A body carried by an unsuccessful response is dropped, so the caller sees the same empty text
  // as for a transport failure.
  return response.success() ? response.body() : std::string();
}

}  // namespace

// On-premise there is no service to ask; these stand in for its success answers, byte for
// byte as it writes them (the message is "success" in Chinese, UTF-8).
const std::string& HttpClient::kOnPremiseUploadAnswer = *new std::string(
    R"({"code":"SUCCESS","message":"成功","data":null,"extra":null,"transactionId":"de16641e49777a64","pricingStrategy":"PAY"})");

const std::string& HttpClient::kOnPremiseDetectionAnswer = *new std::string(
    R"({"code":"SUCCESS","message":"成功","data":{"oxuId":"skipNetwork", "IDVID":""},"extra":null,"transactionId":"de16641e49777a64","pricingStrategy":"PAY"})");

void HttpClient::setupHttpClient(vek::network::Request& request, const std::string& url,
                                 const std::string& body) const {
  // Each call takes a fresh copy of the settings, so the time-out follows any change made in
  // between.
  setUp(settings(), request, url, body);
}

void HttpClient::setupHttpHeaders(vek::network::Request& request, const std::string& key,
                                  const std::string& locale) const {
  addHeaders(settings(), request, key, locale);
}

bool HttpClient::httpRequest(vek::network::Request& request) const {
  // Any non-empty body counts as success, whether or not the response itself succeeded, unlike in
  // post.
  return !vek::network::HTTPSession::defaultSession()->sendRequest(request).body().empty();
}

std::string HttpClient::detection(const std::string& image, bool& returnEmpty, const std::string& region,
                                  const std::string& cardSide, const std::string& cardType, const std::string& locale,
                                  const std::string& pictureType) const {
  const HttpClientSettings s = settings();
  // The configured check comes first, so an unconfigured client answers nothing even when
  // on-premise.
  if (!s.bConfigured) {
    return {};
  }
  if (s.isOnPremise) {
    return kOnPremiseDetectionAnswer;
  }
  // Json::object is an ordered map, so the dumped body lists its members alphabetically whatever
  // the insertion order.
  Json::object body{
      {"applicationId", s.applicationId},
      {"cardSide", cardSide},
      {"cardType", cardType},
      {"locale", locale},
      {"modelVersion", s.modelVersion},
      {"pictureType", pictureType},
      {"region", region},
      {"returnEmpty", returnEmpty},
      {"sdkAccessKey", s.accessKey},
      {"sdkVersion", s.sdkVersion},
  };
  if (!s.oxuNotUploadImage) {
    // With oxuNotUploadImage set, the picture is not sent; every other member still is.
    body.emplace("image", image);
  }
  // The access key goes out as X-KELDO-KEY only when no token is configured.
  return post(s, s.detectionUrl, Json(std::move(body)), s.accessKey, locale);
}

std::string HttpClient::uploadImages(const std::string& locale, const std::string& fileList, const std::string& key,
                                     const std::string& sdkVersion) const {
  const HttpClientSettings s = settings();
  if (!s.bConfigured) {
    return {};
  }
  if (s.isOnPremise) {
    return kOnPremiseUploadAnswer;
  }
  Json files;
  // The file list must itself be JSON text; it is embedded as a JSON value, and text that is not
  // JSON sends nothing.
  if (!parses(fileList, files)) {
    return {};
  }
  const Json body = Json::object{{"encodedFileList", files}, {"locale", locale}, {"sdkVersion", sdkVersion}};
  return post(s, s.eventTrackingImageUrl, body, key, locale);
}

std::string HttpClient::uploadImages(const std::string& locale, const std::string& fileList) const {
  const HttpClientSettings s = settings();
  // The key and version come from this snapshot and the rest from the one the four-argument form
  // takes, so a configuration step running between the two can mix them.
  return uploadImages(locale, fileList, s.accessKey, s.sdkVersion);
}

std::string HttpClient::uploadLog(const std::string& locale, const std::string& document, const std::string& eventType,
                                  double eventTimestamp, double eventCostInMilliSeconds) const {
  Json info;
  // The document is parsed before the settings are copied, so text that is not JSON yields empty
  // text even on-premise.
  if (!parses(document, info)) {
    return {};
  }
  const HttpClientSettings s = settings();
  if (s.isOnPremise) {
    return kOnPremiseUploadAnswer;
  }
  const Json body = Json::object{
      {"applicationId", s.applicationId},
      {"bizType", s.sdkType},
      {"eventCostInMilliSeconds", eventCostInMilliSeconds},
      {"eventTimestamp", eventTimestamp},
      {"eventType", eventType},
      {"info", info},
      {"locale", locale},
      {"sdkAccessKey", s.accessKey},
      {"sdkVersion", s.sdkVersion},
  };
  return post(s, s.eventTrackingUrl, body, s.accessKey, locale);
}
