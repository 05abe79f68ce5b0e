/*
 * Holds the service client's settings behind one mutex, with setters that replace their members
 * under the lock and a getter that hands out whole copies. The configuration step reads both
 * documents into the settings in one locked pass. When the host's extra settings carry
 * "hostPrefix", it rewrites the three endpoints through addPrefix, which moves each to the
 * alternate domain and inserts the prefix at the start of the host name. Integer and float tuning
 * values go through the clamping helpers, so an out-of-range number lands on the type's limit.
 */
#include "service/client.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "service/json_reads.h"
#include "service/service_domains.h"

namespace {

// A URL shorter than this cannot hold "https://", where the prefix goes.
constexpr size_t kPrefixPosition = 8;
constexpr std::string_view kPlainScheme = "http://";

// The prefix belongs to the host name, right after the scheme's "://". Counting 8 bytes is right
// for "https://" only: on an "http://" URL it would split the host's first letter off.
size_t prefixPosition(const std::string& url) {
  const bool plain = url.size() >= kPlainScheme.size() &&
                     std::equal(kPlainScheme.begin(), kPlainScheme.end(), url.begin(),
                                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  return plain ? kPlainScheme.size() : kPrefixPosition;
}

}  // namespace

HttpClient::HttpClient() {
  settings_.extra.max_load_factor(1.0f);
  // With "oxu" the three request tags become "oxu_upload_log", "oxu_upload_images" and
  // "oxu_detection"; the plain tag member is left empty.
  setTag("oxu");
}

// The other client's settings are read under its lock; the new client starts with its own,
// unlocked mutex.
HttpClient::HttpClient(const HttpClient& other) : settings_(other.settings()) {}

HttpClient& HttpClient::operator=(const HttpClient& other) {
  if (this != &other) {
    // The copy is taken before this client's lock, so the two mutexes are never held together, and
    // two threads assigning two clients to each other cannot wait on each other.
    HttpClientSettings copy = other.settings();
    fnd::MutexLock lock(mutex_);
    settings_ = std::move(copy);
  }
  return *this;
}

// Returned by value, so a caller works on one consistent snapshot after the lock is released.
HttpClientSettings HttpClient::settings() const {
  fnd::MutexLock lock(mutex_);
  return settings_;
}

void HttpClient::setTag(const std::string& tag) {
  fnd::MutexLock lock(mutex_);
  settings_.uploadLogTag = tag + "_upload_log";
  settings_.uploadImagesTag = tag + "_upload_images";
  settings_.detectionTag = tag + "_detection";
}

void HttpClient::setApplicationId(const std::string& applicationId) {
  fnd::MutexLock lock(mutex_);
  settings_.applicationId = applicationId;
}

void HttpClient::setSdkVersion(const std::string& sdkVersion) {
  fnd::MutexLock lock(mutex_);
  settings_.sdkVersion = sdkVersion;
}

void HttpClient::setModelVersion(const std::string& modelVersion) {
  fnd::MutexLock lock(mutex_);
  settings_.modelVersion = modelVersion;
}

void HttpClient::setOnPremise(bool onPremise) {
  fnd::MutexLock lock(mutex_);
  settings_.isOnPremise = onPremise;
}

void HttpClient::setExtra(ExtraSettings extra) {
  // Set on the passed map before it replaces the stored one, so the stored map keeps the load
  // factor the constructor gave it.
  extra.max_load_factor(1.0f);
  fnd::MutexLock lock(mutex_);
  settings_.extra = std::move(extra);
}

std::string HttpClient::getModelVersion() const {
  fnd::MutexLock lock(mutex_);
  return settings_.modelVersion;
}

bool HttpClient::isConfigured() const {
  fnd::MutexLock lock(mutex_);
  return settings_.bConfigured;
}

void HttpClient::setTimeoutForTesting(std::chrono::milliseconds timeout) {
  fnd::MutexLock lock(mutex_);
  settings_.timeoutOverride = timeout;
}

void HttpClient::parseExtra(const ExtraSettings& extra, const std::string& key,
                            const std::function<void(const std::string&)>& handler) {
  auto found = extra.find(key);
  // The handler runs at once, and only when the key is present; an absent key changes nothing.
  if (found != extra.end()) {
    handler(found->second);
  }
}

std::string HttpClient::addPrefix(std::string& url, const std::string& prefix) {
  // Shorter text is returned untouched, without the domain swap either.
  if (url.size() < kPrefixPosition) {
    return url;
  }
  // Only the first occurrence of the primary domain is replaced. The swap leaves the scheme alone,
  // so the insertion point is the same before and after it.
  const size_t domain = url.find(kPrimaryServiceDomain);
  if (domain != std::string::npos) {
    url.replace(domain, kPrimaryServiceDomain.size(), kAlternateServiceDomain);
  }
  url.insert(prefixPosition(url), prefix);
  return url;
}

void HttpClient::initByPlainConfig(const json11::Json& configDocument, const json11::Json& itemParam) {
  const json11::Json& C = configDocument;
  // One lock covers the whole step, so a request starting meanwhile copies either all of the old
  // settings or all of the new ones.
  fnd::MutexLock lock(mutex_);
  HttpClientSettings& s = settings_;

  // Every absent member below reads as empty text, so a client can be configured and still have
  // empty URLs.
  s.bConfigured = true;
  s.accessKey = C["accessKey"].string_value();
  s.paramVersion = itemParam["paramVersion"].string_value();
  s.sdkType = C["sdkType"].string_value();
  s.vekToken = C["vekToken"].string_value();
  s.detectionUrl = C["detectionUrl"].string_value();
  s.eventTrackingUrl = C["eventTrackingUrl"].string_value();
  s.eventTrackingImageUrl = C["eventTrackingImageUrl"].string_value();

  // Runs at once, inside parseExtra, with the lock still held.
  parseExtra(s.extra, "hostPrefix", [&](const std::string& stored) REQUIRES(mutex_) {
    // The setting is stored as JSON text: a text value keeps its quotes, which go.
    std::string prefix = stored;
    // Every quote is removed, not only the outer ones: the stored text "eu", quotes included,
    // becomes eu.
    std::erase(prefix, '"');
    // The URLs are read again from the document rather than from s, so the prefix always goes onto
    // the plain endpoints.
    std::string detection = C["detectionUrl"].string_value();
    std::string tracking = C["eventTrackingUrl"].string_value();
    std::string trackingImage = C["eventTrackingImageUrl"].string_value();
    s.detectionUrl = addPrefix(detection, prefix);
    s.eventTrackingUrl = addPrefix(tracking, prefix);
    s.eventTrackingImageUrl = addPrefix(trackingImage, prefix);
  });

  std::string parseError;
  json11::Json P = json11::Json::parse(itemParam["params"].string_value(), parseError);
  if (!parseError.empty()) {
    // When "params" is absent, not text or not JSON, P is null, so every tuning value below reads
    // as 0 or false, except the two with their own defaults.
    P = json11::Json();
  }

  s.cardMinScore = P["cardMinScore"].number_value();
  s.holdStillTimeMills = clampedIntValue(P["holdStillTimeMills"]);
  s.autoFocusInterval = clampedIntValue(P["autoFocusInterval"]);
  s.continuousWarnCodeCount = clampedIntValue(P["continuousWarnCodeCount"]);
  s.compressQuality = clampedIntValue(P["compressQuality"]);
  s.outputPictureMinSize = clampedIntValue(P["outputPictureMinSize"]);
  s.compressSize = clampedIntValue(P["compressSize"]);
  s.recordModelLog = P["recordModelLog"].bool_value();
  s.testAccount = C["testAccount"].bool_value();
  // An absent, null or empty-text value falls back to 0.35; a text such as "0.5" reads as 0.5.
  s.blurScoreThreshold = static_cast<double>(get_default_value<float>(P["card_blur_threshold"], 0.35f));
  s.dimScoreThreshold = P["dimScoreThresholdV2"].number_value();
  s.exposureScoreThreshold = P["exposureScoreThresholdV2"].number_value();
  s.cardMinAreaThreshold = P["cardMinAreaThreshold"].number_value();
  s.edgeLRPaddingRatio = clampedFloat(P["edgeLRPaddingRatio"].number_value());
  s.edgeTBPaddingRatio = clampedFloat(P["edgeTBPaddingRatio"].number_value());
  const json11::Json& minGap = P["edgeMinGapRatioThresholdV3"];
  // Only an absent or null member gives 0.05; a present non-number reads as 0 through
  // number_value.
  s.edgeMinGapRatioThreshold = minGap == json11::Json() ? 0.05f : clampedFloat(minGap.number_value());
  s.enableCollectionDeviceInfo = C["deviceInfoCollectionSwitch"].bool_value();
  const json11::Json& notUpload = C["oxuNotUploadImage"];
  // An absent member reads as false, and so does any non-bool value.
  s.oxuNotUploadImage = notUpload == json11::Json() ? false : notUpload.bool_value();
}
